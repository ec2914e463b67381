#pragma once
// The controller base every tool application shares: its main window (whose
// closing quits the tool), the Home button that hands over to the main
// application, the About panel, the maker's web pages and cloud-control
// portal link, the interval text and page selection by identifier.
//
// Each tool's AppDelegate derives from ToolShell, builds its window in
// awakeFromNib, hands it over with setWindow(), and wires its buttons to these
// methods under its own action names. Main thread only.
#include <QAction>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "Application.h"
#include "ShellButtons.h"
#include "ShellServices.h"
#include "TabView.h"

namespace toolkit {

// Bundle identifiers by which the tools know the main application.
inline constexpr const char* kQuandrelIdentifier = "com.PradixSoftware.Quandrel";
inline constexpr const char* kOstrelleIdentifier = "com.ZelvaneSoftware.Ostrelle";

class AboutPanel;

class ToolShell : public platform::ApplicationDelegate {
public:
    // The maker's pages by the tag store's index.
    enum class MakerPage : int { Facebook = 0, Twitter = 1, GooglePlus = 2, Help = 4, FAQ = 5, Support = 6 };

    explicit ToolShell(std::string mainApplicationIdentifier, ShellServices services = ShellServices::standard());
    ~ToolShell() override;
    ToolShell(const ToolShell&) = delete;
    ToolShell& operator=(const ToolShell&) = delete;

    // The main window (not owned). Once set, its least size keeps every
    // page whole (LeastSizeKeeper), and closing it asks
    // windowShouldClose() and, when allowed, windowWillClose() quits the tool;
    // the Quit keys (Ctrl+Q) close it the same way from any of the tool's windows.
    QWidget* window() const { return window_.data(); }
    void setWindow(QWidget* window);
    virtual bool windowShouldClose() { return true; }
    virtual void windowWillClose();

    // Launches the main application that holds this tool, activates it when
    // it runs, and quits the tool.
    void home();
    // The tool lives in <main bundle>/Contents/MacOS: its bundle path without
    // the last three components.
    static std::filesystem::path mainApplicationBundle(const std::filesystem::path& toolBundle);
    const std::string& mainApplicationIdentifier() const { return mainApplicationIdentifier_; }

    // Places the main window before it is first shown: centred over the main
    // application's window when it started the tool (it says where in the
    // environment), else centred on the screen; kept on the screen either way.
    void centreWindow();
    // The point of a launch environment value "x,y" (two whole numbers).
    static std::optional<QPoint> openOverPoint(const char* value);
    // Top-left of a window of `frame` size centred on `over` and moved inside
    // `area`; centred on `area` without a point, or where it does not fit.
    static QPoint centredTopLeft(const QSize& frame, std::optional<QPoint> over, const QRect& area);

    QWidget* windowAboutPanel() const { return windowAboutPanel_.data(); }
    void setWindowAboutPanel(QWidget* panel) { windowAboutPanel_ = panel; }
    // Centres the About panel, keeps it above other windows and brings it forward.
    void displayAboutPanel();

    // A row of the shell's buttons in the order of the tool's table, each
    // wired to its method. A table with About gives the tool an About panel
    // from its bundle's Info.plist when it has set none of its own.
    QWidget* shellButtons(std::initializer_list<ShellButton> table, QWidget* parent = nullptr);
    void triggerShellButton(ShellButton button);

    void openMakerPage(MakerPage page);
    void openFacebookPage() { openMakerPage(MakerPage::Facebook); }
    void openTwitterPage() { openMakerPage(MakerPage::Twitter); }
    void openGooglePlusPage() { openMakerPage(MakerPage::GooglePlus); }
    void openHelpPage() { openMakerPage(MakerPage::Help); }
    void openFAQPage() { openMakerPage(MakerPage::FAQ); }
    void displaySupportPage() { openMakerPage(MakerPage::Support); }
    // Opens the portal login page for the identifiers in infoMaster.plist;
    // without them there is no link and nothing opens.
    void cloudControl();

    static std::string getTimeFormStringForInterval(double seconds);

    TabView* tabView() const { return tabView_.data(); }
    void setTabView(TabView* tabView) { tabView_ = tabView; }
    void selectTabViewID(const QString& identifier);

    const ShellServices& services() const { return services_; }

private:
    class CloseWatcher;

    std::string mainApplicationIdentifier_;
    ShellServices services_;
    QPointer<QWidget> window_;
    QPointer<QWidget> windowAboutPanel_;
    std::unique_ptr<AboutPanel> ownAboutPanel_;
    QPointer<TabView> tabView_;
    std::unique_ptr<CloseWatcher> closeWatcher_;
    QPointer<QAction> quitAction_;  // owned by the window
};

}  // namespace toolkit
