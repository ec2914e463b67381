/*
 * Builds the sheet as a column of indicator, text and right-aligned abort button, places it over
 * the main window, and hands each progress dictionary to the indicator, which sets both the bar
 * and the text.
 */
#include "ProgressSheetViews.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ProgressUpdate.h"

namespace ostrelle {

ProgressSheetViews::ProgressSheetViews(QWidget* window) : ProgressSheet(window) {
    setObjectName(QStringLiteral("windowProgress"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    progressIndicator = new controls::ProgressIndicator(this);
    progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    textFieldProgress = new QLabel(this);
    textFieldProgress->setObjectName(QStringLiteral("textFieldProgress"));
    textFieldProgress->setMinimumWidth(360);
    layout->addWidget(progressIndicator);
    layout->addWidget(textFieldProgress);
    buttonAbort = new QPushButton(QStringLiteral("Abort"), this);
    buttonAbort->setObjectName(QStringLiteral("buttonAbort"));
    layout->addWidget(buttonAbort, 0, Qt::AlignRight);
    // Sizes the sheet to its layout now, so showOver can centre it by width() before it is first
    // shown.
    adjustSize();
}

void ProgressSheetViews::showOver(const QRect& frame) {
    // For example, a frame 812 wide at x 100 and a sheet 400 wide put the sheet at x 100 + 206 =
    // 306, flush with the frame's top.
    move(frame.x() + (frame.width() - width()) / 2, frame.y());
    show();
    raise();
    activateWindow();
}

void ProgressSheetViews::showProgress(const platform::PlistDict& progress) {
    progressIndicator->apply(controls::ProgressUpdate::fromDictionary(progress), *textFieldProgress);
}

bool ProgressSheetViews::isIdle() const {
    return !progressIndicator->isIndeterminate() && progressIndicator->doubleValue() == 0;
}

void ProgressSheetViews::setAbortAction(const QString& title, std::function<void()> action) {
    buttonAbort->setText(title);
    // Drops every earlier clicked connection first, so a click runs only `action` and never an
    // earlier operation's abort.
    QObject::disconnect(buttonAbort, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(buttonAbort, &QPushButton::clicked, buttonAbort, std::move(action));
}

}  // namespace ostrelle
