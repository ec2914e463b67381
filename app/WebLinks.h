#pragma once
// The main window's links and panels around the work: the help button's
// menu, the local help page, the maker's support and home pages, the social
// buttons, the about panel with the version, and the category buttons that
// explain each kind of junk. Web pages open in the user's default browser
// through the desktop; when that is Google Chrome and Chrome is not running,
// Chrome is started first and given a moment. The part wires the main
// window's help button, help menu and social buttons to itself, and shows
// the descriptions as a page of the window's issue tabs.
//
// It asks for what others do (dialogs, the main window, the update check) by
// its signals. Main thread only.
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "pages/Page.h"
#include "RunFigures.h"
#include "UpdateCheck.h"

class QLabel;
class QPixmap;
class QWidget;

namespace controls {
class ButtonSiteLink;
class DescriptionButton;
class HoverButtonSettingsApply;
class HoverTrackingButton;
class SmallImageButton;
}  // namespace controls

namespace ostrelle {

class MainWindow;

// The maker's pages on the social networks.
inline constexpr const char* kGooglePlusPage = "https://plus.google.com/+ZelvaneSoftware";
inline constexpr const char* kTwitterPage = "https://twitter.com/ZelvaneSoftware";
inline constexpr const char* kFacebookPage = "https://www.facebook.com/ZelvaneSoftware";

class WebLinks : public QObject {
    Q_OBJECT
public:
    struct Needs {
        // The window whose help button, menu, social buttons and issue tabs
        // connectToWindow wires; none for a part used alone.
        MainWindow* window = nullptr;
        std::shared_ptr<UpdateAddresses> addresses;
        // "CFBundleShortVersionString" of the bundle.
        std::string version;
        // The help page installed with the application.
        std::filesystem::path helpPage;
        // The maker's home page.
        std::string makerHomePage;
        const QPixmap* closeNormal = nullptr;
        const QPixmap* closeHover = nullptr;
        const QPixmap* descriptionNotChosen = nullptr;  // "Buttons Image1.png"
        const QPixmap* descriptionChosen = nullptr;     // "Buttons Image2.png"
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

    // The descriptions' page among the window's pages.
    static constexpr Page kDescriptionsPage = Page::Descriptions;

    explicit WebLinks(Needs needs);
    ~WebLinks() override;
    WebLinks(const WebLinks&) = delete;
    WebLinks& operator=(const WebLinks&) = delete;

    // Starts Chrome when it is the default browser and is not running; says
    // whether it did, so the page waits for it.
    bool currentDefaultBrowser();
    void openURLS(const std::string& address);
    void buttonSiteLinkClicked();
    void support();
    void displayHelp();
    // Pops the help menu up at the lower-left corner of the help button.
    void buttonHelpClicked();
    void displayAboutPanel();
    void buttonAboutPanelCloseClicked();
    void buttonAboutPanelOKClicked();
    void buttonGooglePlusClicked();
    void buttonTwitterClicked();
    void buttonFacebookClicked();
    void descriptionButtonClicked(controls::DescriptionButton* sender);
    // Adds the descriptions' page to the window and wires the window's
    // buttons and help menu (window set-up, once).
    void connectToWindow();
    // The descriptions' page (unless a scan or a clean runs).
    void showDescriptions();

    // The about panel.
    QWidget* viewAboutPanel() const { return aboutPanel_; }
    controls::SmallImageButton* buttonAboutPanelClose = nullptr;
    controls::HoverButtonSettingsApply* buttonAboutPanelOK = nullptr;
    controls::ButtonSiteLink* buttonAboutPanelSiteLink = nullptr;
    QLabel* textFieldAboutPanelVersion = nullptr;

    // The category descriptions: a panel with the eight buttons (tags 1 to
    // 8), the heading and the paragraph; the owner places the panel.
    QWidget* viewDescriptions() const { return descriptions_; }
    std::vector<controls::DescriptionButton*> descriptionButtons;
    controls::DescriptionButton* firstButton = nullptr;
    QLabel* headings = nullptr;
    QLabel* descriptionTex = nullptr;

    // The heading and paragraph of a category tag (nothing outside 1 to 8).
    static std::optional<std::pair<const char*, const char*>> categoryDescription(int tag);

signals:
    // The about panel as an in-window dialog, and its end.
    void dialogShown(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons);
    void dialogRemoved(QWidget* view);
    // The main window brought forward.
    void mainWindowAsked();
    // The scan-done corner popup, with the text it last held.
    void scanDonePopUpAsked();
    // The help menu's update check.
    void updateCheckAsked();
    // The descriptions were asked for while a scan or a clean runs.
    void processRunningDialogAsked();

private:
    // Opens after the given program seconds (two more when Chrome was just
    // started); the window goes on working meanwhile.
    void openAfterBrowserPrepared(const std::string& address, double wait);
    bool open(const std::string& address);

    Needs s_;
    // Pages waiting for their browser; each timer goes as it fires.
    std::map<int, std::unique_ptr<platform::Timer>> waits_;
    int nextWait_ = 0;
    QPointer<QWidget> aboutPanel_;
    QPointer<QWidget> descriptions_;
};

}  // namespace ostrelle
