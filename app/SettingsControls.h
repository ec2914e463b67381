/*
 * Gathers the settings page's controls into one plain aggregate of raw pointers, so they can be
 * handed from the page to the settings window in a single step. Every pointer starts null until
 * the page fills it, and the struct neither owns nor deletes any of them. Some controls are typed
 * as application classes in the controls namespace and others as plain Qt widgets; both are only
 * forward-declared here.
 */
#pragma once
// The Settings page's controls that the settings window loads, reads and
// wires: the page builds them and hands them over once (SettingsPage,
// SettingsWindow). Main thread only.
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QRadioButton;
class QTreeWidget;

namespace controls {
class ButtonAutoMSwitch;
class ButtonSettingsTop;
class HoverButtonSettingsApply;
class SmallImageButton;
class ViewBorderedCookiesTab;
}  // namespace controls

namespace ostrelle {

class PageTabView;
class RadioMatrix;

struct SettingsControls {
    // A null member means the page has not filled that control yet.
    controls::ViewBorderedCookiesTab* viewBorderedCookies = nullptr;
    PageTabView* tabViewSettings = nullptr;
    controls::ButtonSettingsTop* buttonSettingsTabGeneral = nullptr;
    controls::ButtonSettingsTop* buttonSettingsTabAutoM = nullptr;
    controls::ButtonSettingsTop* buttonSettingsTabNotification = nullptr;
    controls::ButtonSettingsTop* buttonSettingsTabCookies = nullptr;
    controls::SmallImageButton* buttonCloseSettings = nullptr;
    QCheckBox* buttonToggleLoginItem = nullptr;
    QCheckBox* buttonMinimizeOnLogin = nullptr;
    QCheckBox* buttonCheckForUpdatesAuto = nullptr;
    RadioMatrix* matrixFileDeletionOptions = nullptr;
    QComboBox* popUpButtonFileDeletionMethod = nullptr;
    controls::ButtonAutoMSwitch* buttonAutoMSwitch = nullptr;
    PageTabView* tabViewAutoM = nullptr;
    QRadioButton* matrixAutoMOnIdle = nullptr;
    QRadioButton* matrixAutoMOnSchedule = nullptr;
    QComboBox* popUpButtonAutoMOnIdle = nullptr;
    // Unlike the other members, the weekday boxes come as a vector, empty until filled.
    std::vector<QCheckBox*> weekdayCheckBoxes;  // Sunday first
    QDateTimeEdit* datePickerAutoMSchedule = nullptr;
    QTreeWidget* outlineViewAutoM = nullptr;
    QCheckBox* checkBoxNoteScanDoneAndMinimized = nullptr;
    QCheckBox* checkBoxNoteAutoMStartAndDone = nullptr;
    QCheckBox* checkBoxNoteEnableAutoScanAndDone = nullptr;
    QCheckBox* checkBoxAutoQuitBrowsers = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsOK = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsCancel = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsApply = nullptr;
};

}  // namespace ostrelle
