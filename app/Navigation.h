#pragma once
// The main window's page navigation: the side-bar actions, which side-bar page
// is drawn as selected, the settings page switch, and the list click action.
// It owns the selected page and where the tool pages' Back buttons lead; what
// it asks of other parts goes out by its signals.
//
// Main thread only.
#include <QColor>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "OtherRuns.h"
#include "TitledButton.h"

class QAbstractItemView;
class QPixmap;

namespace ostrelle {

class MainWindow;

class Navigation : public QObject {
    Q_OBJECT

public:
    // What navigation needs of the window and of the other parts.
    struct Needs {
        MainWindow* window = nullptr;
        // The bundle whose images the side bar shows (none: null images).
        std::filesystem::path bundle;
        // Whether a scan or a clean is under way. Must outlive the part.
        const OtherRuns* runs = nullptr;
    };

    // The side-bar pages: none drawn as selected, System Scan, Fast
    // Startups, Tools, Settings.
    static constexpr int kNoPage = -1;

    explicit Navigation(Needs needs);
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Gives the side bar, the tool pages' Back buttons and the lists their
    // actions (window set-up).
    void connectWindow();

    // The side-bar actions. While a scan or a clean runs, System Scan does
    // nothing and the other three show the process-running dialog instead.
    void buttonSystemScanClicked();
    void buttonFastStartupClicked();
    void buttonToolsClicked();
    void buttonMainSettingsClicked();
    // Draws the button of the selected page as not selected.
    void changeUI();
    // `page` becomes the selected page, its button drawn as selected.
    void markSideBarPage(int page);
    // The selected page, as the heading and the side bar know it.
    int selectedPage() const { return selectedPage_; }
    // Records `page` as selected without drawing any button.
    void setSelectedPage(int page) { selectedPage_ = page; }
    // Text in that colour and the system font of that size.
    AttributedString setAttributes(const QColor& color, const QString& text, double fontSize);
    void buttonSettingsClicked();
    void showSettingsView();
    void removeSettingsView();
    // Back to the side-bar page the Settings page was opened from (the System
    // Scan page when there was none).
    void leaveSettingsView();
    // A click in `list`: one outside every row deselects all rows.
    void singleClickAction(QAbstractItemView* list);
    // The extensions or iPhoto page was opened from the warnings (its Back
    // returns there), not from the Tools page.
    void setToolPageFromWarnings(bool fromWarnings) { toolPageFromWarnings_ = fromWarnings; }
    void toolOpenedFromToolsPage() { toolPageFromWarnings_ = false; }
    // The iPhoto cleaner asks for its library or results page (IPhotoPanel's
    // tab identifiers; another does nothing but repaint).
    void showIPhotoTab(const std::string& identifier);

signals:
    // A page was asked for while a scan or a clean runs.
    void processRunningDialogAsked();
    // The system tools' warnings are to be counted now, or on their own thread.
    void warningsScanAsked();
    void warningsScanThreadAsked();
    // The Tools page's last-used texts are to be refreshed.
    void toolUsedTimesAsked();
    // The settings page's own switch (with its General tab).
    void settingsAsked();

private:
    bool runUnderWay() const { return needs_.runs && needs_.runs->scanOrCleanRunning(); }
    const QPixmap& image(const std::string& name) const;
    Needs needs_;
    int selectedPage_ = kNoPage;
    int pageBeforeSettings_ = kNoPage;
    bool toolPageFromWarnings_ = false;
};

}  // namespace ostrelle
