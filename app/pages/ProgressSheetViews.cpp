#include "ProgressSheetViews.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ProgressSheet.h"

namespace ostrelle {

void ProgressSheetViews::build(QWidget* window) {
    windowProgress = new ProgressSheet(window);
    auto* layout = new QVBoxLayout(windowProgress);
    layout->setContentsMargins(20, 18, 20, 18);
    progressIndicator = new controls::ProgressIndicator(windowProgress);
    textFieldProgress = new QLabel(windowProgress);
    textFieldProgress->setMinimumWidth(360);
    layout->addWidget(progressIndicator);
    layout->addWidget(textFieldProgress);
    buttonAbort = new QPushButton(QStringLiteral("Abort"), windowProgress);
    layout->addWidget(buttonAbort, 0, Qt::AlignRight);
    windowProgress->adjustSize();
}

}  // namespace ostrelle
