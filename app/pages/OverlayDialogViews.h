#pragma once
// The main window's in-window dialogs: each view is made once and lies on an
// overlay only while its dialog is shown (OverlayDialogs shows them); a hidden
// one has no parent, so these views are deleted with this owner. Owned by
// MainWindow; main thread only.

namespace controls {
class ButtonSettingsSaved;
class SmallImageButtonLevel2;
class ViewCleanResult;
class ViewSettingsSaved;
}  // namespace controls

namespace ostrelle {

class OverlayDialogViews {
public:
    OverlayDialogViews() = default;
    OverlayDialogViews(const OverlayDialogViews&) = delete;
    OverlayDialogViews& operator=(const OverlayDialogViews&) = delete;
    ~OverlayDialogViews();

    controls::ViewSettingsSaved* viewSettingsSelectDayPrompt = nullptr;
    controls::SmallImageButtonLevel2* buttonCloseSelectDayPrompt = nullptr;
    controls::ButtonSettingsSaved* buttonOKSelectDayPrompt = nullptr;
    controls::ViewSettingsSaved* viewSkipPromptForScan = nullptr;
    controls::SmallImageButtonLevel2* buttonSkipPromptForScanClose = nullptr;
    controls::ButtonSettingsSaved* buttonSkipPromptForScanNo = nullptr;
    controls::ButtonSettingsSaved* buttonSkipPromptForScanYes = nullptr;
    controls::ViewSettingsSaved* viewSkipPromptForClean = nullptr;
    controls::SmallImageButtonLevel2* buttonSkipPromptForCleanClose = nullptr;
    controls::ButtonSettingsSaved* buttonSkipPromptForCleanNo = nullptr;
    controls::ButtonSettingsSaved* buttonSkipPromptForCleanYes = nullptr;
    controls::ViewCleanResult* viewActivatedCleaned = nullptr;
    controls::SmallImageButtonLevel2* buttonActivatedCleanedClose = nullptr;
    controls::ButtonSettingsSaved* buttonActivatedCleanedOK = nullptr;
    controls::ViewSettingsSaved* viewProcessRunningDialog = nullptr;
    controls::SmallImageButtonLevel2* buttonCloseProcessRunningDialog = nullptr;
    controls::ButtonSettingsSaved* buttonOKProcessRunningDialog = nullptr;
    controls::ViewSettingsSaved* viewNothingSelectedForClean = nullptr;
    controls::SmallImageButtonLevel2* buttonNothingSelectedForCleanClose = nullptr;
    controls::ButtonSettingsSaved* buttonNothingSelectedForCleanOK = nullptr;

    void build();
};

}  // namespace ostrelle
