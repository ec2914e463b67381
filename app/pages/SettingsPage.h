#pragma once
// The Settings page: its four tabs (general, auto maintenance with its
// schedule, notifications, cookies) with their top buttons, and Cancel, Apply
// and OK. Built once as it shows; the settings window loads, reads and wires
// its controls, which it takes over once (SettingsWindow), and the rest of the
// program asks for what it needs by intent. Owned by MainWindow; main thread
// only.
#include <QStringList>

#include <functional>

#include "ContentSize.h"
#include "Page.h"
#include "PageTabView.h"
#include "SettingsControls.h"
#include "ViewBordered.h"

class QDateTime;
class QPixmap;

namespace ostrelle {

class SettingsWindow;

class SettingsPage : public controls::ViewBordered, private SettingsControls {
    Q_OBJECT
public:
    // The notifications the page offers, in its order.
    enum Notification { ScanDoneAndMinimized, AutoMStartAndDone, EnableAutoScanAndDone };
    using ImageLookup = std::function<const QPixmap&(const char* name)>;
    // The height of the area the page and its dialogs show in (the window's
    // content), against which frames given from the bottom left are turned over.
    static constexpr int kAreaHeight = kContentHeight;

    explicit SettingsPage(MainPageTabView& pages);

    // The close button's and the auto maintenance switch's pictures.
    void applyLook(const ImageLookup& image);
    // The cookie lists, on the cookies tab under its check box.
    void placeCookieList(QWidget* list);
    // Hands the settings window the controls it loads, reads and wires.
    void handOver(SettingsWindow& window);

    // The erase methods, by method number, and the deletion option shown:
    // -1 deletes normally, a method number erases with it (one beyond the
    // methods keeps the method shown).
    void setDeletionMethods(const QStringList& titles);
    void showFileDeletionOption(int option);
    void setOnIdleChoices(const QStringList& titles);
    void setScheduleTime(const QDateTime& time);
    // Auto maintenance shown off: the switch off, the days and time unavailable.
    void showAutoMaintenanceOff();
    void setNotification(Notification notification, bool on);

signals:
    // "Delete them normally" or "Erase them securely with:" clicked.
    void fileDeletionOptionClicked();
};

}  // namespace ostrelle
