#pragma once
// The corner popup windows: the scan-done popup, which this is, and the four
// notices (auto maintenance started and completed, automatic scan started,
// scan), tool windows of the same owner. Built, placed and styled here; the
// popups part gives them their texts and tells them what to show, and hears
// their clicks by signals. Owned by MainWindow; main thread only.
#include <array>
#include <functional>
#include <string>

#include "WindowPopup.h"

class QCheckBox;
class QFrame;
class QLabel;
class QRect;

namespace controls {
class ButtonPopupClose;
class ButtonPopupFixNow;
class viewBleed;
}  // namespace controls

namespace ostrelle {

class TitledButton;

class CornerPopupViews : public controls::WindowPopup {
    Q_OBJECT
public:
    enum Notice { AutoMStarted, AutoMCompleted, AutoScanStarted, ScanNotice };
    Q_ENUM(Notice)
    using ImageLookup = std::function<const QPixmap&(const std::string& name)>;

    // The popups are tool windows of `owner`.
    explicit CornerPopupViews(QWidget* owner);

    void applyLook(const ImageLookup& image);

    // ---- the scan-done popup
    // The line over the count ("Ostrelle conducted a scan and").
    void setLead(const QString& text);
    // The number of issues between "found" and "Issues", which give it room.
    void showIssueCount(const QString& count);
    // The line under the count naming what the count leaves out ("Not All
    // Read: Internet Issues"); the popup grows to hold it. Empty: no line.
    void showNotRead(const QString& note);
    QString notRead() const;
    // Unticks "Turn off automatic maintenance".
    void clearTurnOff();

    // ---- the notices
    void closeNotice(Notice notice);
    // Closes the notices that are shown; the scan-done popup stays.
    void closeShownNotices();
    // The look of a notice's "Do not show again" box.
    void showDontShowLook(Notice notice, const QPixmap& look);

signals:
    void reviewClicked();
    void closeClicked();
    // "Turn off automatic maintenance", ticked or not.
    void turnOffClicked(bool ticked);
    void noticeCloseClicked(ostrelle::CornerPopupViews::Notice notice);
    void noticeDontShowClicked(ostrelle::CornerPopupViews::Notice notice);
    void noticeFixNowClicked(ostrelle::CornerPopupViews::Notice notice);

private:
    // Places and sizes the scan-done popup's count line inside its frame.
    void placeBramwickCountLine(const QRect& frame);

    controls::viewBleed* boxBramwick = nullptr;
    QFrame* boxBramwick2 = nullptr;
    QLabel* bramwickLabel = nullptr;
    QLabel* textFoundBramwick = nullptr;
    QLabel* textIssuesBramwick = nullptr;
    QLabel* textIssuestotal = nullptr;
    QLabel* textNotReadBramwick = nullptr;
    // Tag 3: turns auto maintenance off. The close button has tag 4.
    QCheckBox* bramwickCheckButton = nullptr;
    controls::ButtonPopupClose* buttonCloseBramwick = nullptr;
    TitledButton* buttonBramwick = nullptr;

    // Each notice's window, close button, "Do not show again" box (an image
    // only) and, on two of them, Fix Now.
    struct NoticeParts {
        controls::WindowPopup* window = nullptr;
        controls::ButtonPopupClose* close = nullptr;
        TitledButton* checkBox = nullptr;
        controls::ButtonPopupFixNow* fixNow = nullptr;
    };
    std::array<NoticeParts, 4> notices_;
    QLabel* textFieldPopupAutoScanStarted = nullptr;
    QLabel* textFieldPopupAutoScanStartedDesc = nullptr;
    QLabel* textFieldPopupScanDesc = nullptr;
};

}  // namespace ostrelle
