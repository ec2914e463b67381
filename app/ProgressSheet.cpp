#include "ProgressSheet.h"

#include <QPalette>

namespace ostrelle {

// ---- ProgressSheet

ProgressSheet::ProgressSheet(QWidget* mainWindow) : QWidget(mainWindow, Qt::Sheet) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Ostrelle"));
    // A sheet's own light grey, painted whole whatever the desktop's colours.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    setPalette(palette);
    setAutoFillBackground(true);
}

}  // namespace ostrelle
