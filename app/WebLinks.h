#pragma once
// The main window's links and panels around the work: the help button's
// menu, the local help page, the maker's support and home pages, the social
// buttons, the about panel with the version, and the category buttons that
// explain each kind of junk. Web pages open in the user's default browser
// through the desktop; when that is Google Chrome and Chrome is not running,
// Chrome is started first and given a moment. The descriptions are a page of
// the window's issue tabs; which category is chosen is this part's.
//
// It tells what its views show and asks for what others do (the about panel,
// the help menu, the descriptions' page, dialogs, the main window, the update
// check) by its signals, and hears the window's buttons and menu items by
// its slots. Main thread only.
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "RunFigures.h"
#include "UpdateCheck.h"

namespace ostrelle {

// The maker's pages on the social networks.
inline constexpr const char* kGooglePlusPage = "https://plus.google.com/+ZelvaneSoftware";
inline constexpr const char* kTwitterPage = "https://twitter.com/ZelvaneSoftware";
inline constexpr const char* kFacebookPage = "https://www.facebook.com/ZelvaneSoftware";

class WebLinks : public QObject {
    Q_OBJECT
public:
    struct Needs {
        std::shared_ptr<UpdateAddresses> addresses;
        // "CFBundleShortVersionString" of the bundle.
        std::string version;
        // The help page installed with the application.
        std::filesystem::path helpPage;
        // The maker's home page.
        std::string makerHomePage;
        // The desktop: opens an address; empty means the workspace's opener.
        std::function<bool(const std::string&)> openURL;
        // The desktop entry of the default web browser ("google-chrome.desktop");
        // empty means asking the desktop.
        std::function<std::optional<std::string>()> defaultBrowser;
        // Whether Chrome runs, and starting it; empty means the workspace.
        std::function<bool()> chromeRunning;
        std::function<void()> startChrome;
        // Runs `then` after the given program seconds, on the main loop and
        // without holding it; empty means a timer of the program clock.
        std::function<void(double seconds, std::function<void()> then)> later;
        // While either runs the descriptions give way to the process-running dialog.
        const ScanFigures* scan = &ScanFigures::none();
        const CleanFigures* clean = &CleanFigures::none();
    };

    explicit WebLinks(Needs needs);
    ~WebLinks() override;
    WebLinks(const WebLinks&) = delete;
    WebLinks& operator=(const WebLinks&) = delete;

    void openURLS(const std::string& address);
    // The category chosen on the descriptions' page (0: none yet).
    int chosenCategory() const { return chosenCategory_; }

public slots:
    void buttonSiteLinkClicked();
    void support();
    void displayHelp();
    // The help button: its menu pops up at its lower-left corner.
    void buttonHelpClicked();
    void displayAboutPanel();
    void buttonAboutPanelCloseClicked();
    void buttonAboutPanelOKClicked();
    void buttonGooglePlusClicked();
    void buttonTwitterClicked();
    void buttonFacebookClicked();
    // A category button of that tag.
    void descriptionButtonClicked(int tag);
    // The descriptions' page (unless a scan or a clean runs).
    void showDescriptions();

public:
    // The heading and paragraph of a category tag (nothing outside 1 to 8).
    static std::optional<std::pair<const char*, const char*>> categoryDescription(int tag);

signals:
    // The about panel as an in-window dialog, with its version line, and its
    // end.
    void aboutPanelShown(const QString& version);
    void aboutPanelRemoved();
    // The category of that tag is chosen, with its heading and paragraph
    // (empty for a tag outside 1 to 8).
    void categoryChosen(int tag, const QString& heading, const QString& paragraph);
    // The help button's menu, and the descriptions' page.
    void helpMenuAsked();
    void descriptionsPageAsked();
    // The main window brought forward.
    void mainWindowAsked();
    // The scan-done corner popup, with the text it last held.
    void scanDonePopUpAsked();
    // The help menu's update check.
    void updateCheckAsked();
    // The descriptions were asked for while a scan or a clean runs.
    void processRunningDialogAsked();

private:
    // Starts Chrome when it is the default browser and is not running; says
    // whether it did, so the page waits for it.
    bool currentDefaultBrowser();
    // Opens after the given program seconds (two more when Chrome was just
    // started); the window goes on working meanwhile.
    void openAfterBrowserPrepared(const std::string& address, double wait);
    bool open(const std::string& address);

    Needs s_;
    // Pages waiting for their browser; each timer goes as it fires.
    std::map<int, std::unique_ptr<platform::Timer>> waits_;
    int nextWait_ = 0;
    int chosenCategory_ = 0;
};

}  // namespace ostrelle
