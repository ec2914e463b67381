#pragma once
// The corner popup windows: the scan-done popup and the four others (auto
// maintenance started and completed, automatic scan started, scan). Built and
// placed here; CornerPopups gives them their texts and actions. Owned by
// MainWindow; main thread only.
class QCheckBox;
class QFrame;
class QLabel;
class QRect;
class QWidget;

namespace controls {
class ButtonPopupClose;
class ButtonPopupFixNow;
class WindowPopup;
class viewBleed;
}  // namespace controls

namespace ostrelle {

class TitledButton;

class CornerPopupViews {
public:
    // ---- the scan-done popup
    controls::WindowPopup* bramwick = nullptr;
    controls::viewBleed* boxBramwick = nullptr;
    QFrame* boxBramwick2 = nullptr;
    QLabel* bramwickLabel = nullptr;
    QLabel* textFoundBramwick = nullptr;
    QLabel* textIssuesBramwick = nullptr;
    QLabel* textIssuestotal = nullptr;
    // Tag 3: turns auto maintenance off. The close button has tag 4.
    QCheckBox* bramwickCheckButton = nullptr;
    controls::ButtonPopupClose* buttonCloseBramwick = nullptr;
    TitledButton* buttonBramwick = nullptr;

    // ---- the other corner popups; their check boxes show an image only
    controls::WindowPopup* windowPopupAutoMStarted = nullptr;
    controls::ButtonPopupClose* buttonPopupCloseAutoMStarted = nullptr;
    TitledButton* checkBoxPopupAutoMStarted = nullptr;
    controls::WindowPopup* windowPopupAutoMCompleted = nullptr;
    controls::ButtonPopupClose* buttonPopupCloseAutoMCompleted = nullptr;
    TitledButton* checkBoxPopupAutoMCompleted = nullptr;
    controls::WindowPopup* windowPopupAutoScanStarted = nullptr;
    controls::ButtonPopupClose* buttonPopupCloseAutoScanStarted = nullptr;
    TitledButton* checkBoxPopupAutoScanStarted = nullptr;
    controls::ButtonPopupFixNow* buttonPopupAutoScanStartedFixNow = nullptr;
    QLabel* textFieldPopupAutoScanStarted = nullptr;
    QLabel* textFieldPopupAutoScanStartedDesc = nullptr;
    controls::WindowPopup* windowPopupScan = nullptr;
    controls::ButtonPopupClose* buttonPopupCloseScan = nullptr;
    TitledButton* checkBoxPopupScan = nullptr;
    controls::ButtonPopupFixNow* buttonPopupScanFixNow = nullptr;
    QLabel* textFieldPopupScanDesc = nullptr;

    // The popups are tool windows of `owner`.
    void build(QWidget* owner);

private:
    // Places and sizes the scan-done popup's count line inside its frame.
    void placeBramwickCountLine(const QRect& frame);
};

}  // namespace ostrelle
