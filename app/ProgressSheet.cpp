/*
 * Shows the progress sheet that is centred over the main window, keeps its bar and status text
 * current, and puts up alert panels for the controller. The sheet is a window-modal child of the
 * main window with its own grey background. The controller places and raises the sheet, passes
 * each progress dictionary to the bar, and hides the sheet when the work ends. Alerts are built
 * from a dictionary of optional string keys, and the button pressed is mapped back to a role code.
 */
#include "ProgressSheet.h"

#include <QPalette>

#include <QLabel>

#include "Alerts.h"
#include "AppDelegate.h"
#include "MainWindow.h"

namespace ostrelle {

using platform::PlistDict;
using platform::PlistValue;

// ---- ProgressSheet

ProgressSheet::ProgressSheet(QWidget* mainWindow) : QWidget(mainWindow, Qt::Sheet) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Ostrelle"));
    // A sheet's own light grey, painted whole whatever the desktop's colours.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    setPalette(palette);
    // Without auto-fill the palette's Window colour would not be painted behind the sheet's
    // children.
    setAutoFillBackground(true);
}

// ---- the controller's side

void AppDelegate::beginProgressWindow() {
    ProgressSheet* sheet = window_->progressSheetViews().windowProgress;
    const QRect main = window_->geometry();
    // Horizontally centred and flush with the main window's top: with the main window at x 100 and
    // width 800, a sheet 400 wide lands at x 300.
    sheet->move(main.x() + (main.width() - sheet->width()) / 2, main.y());
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void AppDelegate::updateProgress(const PlistDict& progress) {
    MainWindow& w = *window_;
    // The dictionary is turned into a progress update first; the bar applies it and may also
    // change the status text field it is given.
    w.progressSheetViews().progressIndicator->apply(controls::ProgressUpdate::fromDictionary(progress), *w.progressSheetViews().textFieldProgress);
}

void AppDelegate::endProgressWindow() { window_->progressSheetViews().windowProgress->hide(); }

int AppDelegate::showAlertPanelInMainThreadWithData(const PlistDict& data) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = data.find(key);
        // A key that is present but not a string counts as absent.
        if (it == data.end() || !it->second.isString()) return std::nullopt;
        return it->second.toString();
    };
    platform::AlertSpec alert;
    alert.title = text(kAlertTitle).value_or("");
    alert.informativeText = text(kAlertBody).value_or("");
    // The panel always has its default button ("OK" when none is named); the
    // answers are numbered by the buttons' roles, not their places.
    alert.buttons.push_back(text(kAlertDefaultButton).value_or("OK"));
    std::vector<int> answers = {kAlertDefaultReturn};
    if (auto alternate = text(kAlertAlternateButton)) {
        alert.buttons.push_back(*alternate);
        answers.push_back(kAlertAlternateReturn);
    }
    if (auto other = text(kAlertOtherButton)) {
        alert.buttons.push_back(*other);
        answers.push_back(kAlertOtherReturn);
    }
    const int code = platform::Alerts::runModal(alert, window_.get());
    const int index = code - platform::AlertFirstButtonReturn;
    // The pressed button's offset picks the role: with a default and an "other" button but no
    // alternate, the second button gives offset 1 and so kAlertOtherReturn. Any code outside the
    // buttons counts as the default.
    return index >= 0 && index < int(answers.size()) ? answers[size_t(index)] : kAlertDefaultReturn;
}

}  // namespace ostrelle
