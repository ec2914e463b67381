#pragma once
// The Settings page the window first builds: deletion method, auto
// maintenance and its schedule, notifications. The settings window later puts
// its own page in its place (SettingsWindow). Owned by MainWindow; main thread
// only.
#include <array>

#include "Page.h"
#include "PageTabView.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QWidget;

namespace controls {
class ButtonAutoMSwitch;
}

namespace ostrelle {

class RadioMatrix;

class SettingsPage {
public:
    RadioMatrix* matrixFileDeletionOptions = nullptr;
    QComboBox* popUpButtonFileDeletionMethod = nullptr;
    QComboBox* popUpButtonAutoMOnIdle = nullptr;
    controls::ButtonAutoMSwitch* buttonAutoMSwitch = nullptr;
    QCheckBox* checkBoxSunday = nullptr;
    QCheckBox* checkBoxMonday = nullptr;
    QCheckBox* checkBoxTuesday = nullptr;
    QCheckBox* checkBoxWednesday = nullptr;
    QCheckBox* checkBoxThursday = nullptr;
    QCheckBox* checkBoxFriday = nullptr;
    QCheckBox* checkBoxSaturday = nullptr;
    QDateTimeEdit* datePickerAutoMSchedule = nullptr;
    QCheckBox* checkBoxNoteScanDoneAndMinimized = nullptr;
    QCheckBox* checkBoxNoteAutoMStartAndDone = nullptr;
    QCheckBox* checkBoxNoteEnableAutoScanAndDone = nullptr;
    // The seven weekday boxes, Sunday first.
    std::array<QCheckBox*, 7> weekdayCheckBoxes() const;

    void build(MainPageTabView& pages);
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

}  // namespace ostrelle
