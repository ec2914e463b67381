// The controller's side of the web links, the help menu, the about panel and
// the category descriptions: the part is made at window set-up with what it
// needs, and the window's buttons and menus are wired to it.
#include <QAction>
#include <QMenu>
#include <QUrl>

#include "AppDelegate.h"
#include "ButtonSiteLink.h"
#include "DescriptionButton.h"
#include "MainWindow.h"
#include "UpdateFlow.h"
#include "WebLinks.h"

namespace ostrelle {

// Builds the part on the first call and keeps it in webLinks_, so every later call, and each
// forwarder below, gets the same object. The site link buttons get the host part of the maker's
// site address before the part exists, and this happens only once.
WebLinks& AppDelegate::webLinks() {
    if (webLinks_) return *webLinks_;
    controls::ButtonSiteLink::setSiteAddress(QUrl(QString::fromUtf8(platform::kMakerSite)).host());
    WebLinks::Services s;
    // Overlay requests go back to the delegate's own showOverlayDialog and removeOverlayDialog,
    // and the two popup requests to showQuandrel with no sender and to showBramwickPopUp.
    s.showOverlayDialog = [this](QWidget* view, std::vector<controls::HoverTrackingButton*> buttons) {
        showOverlayDialog(view, buttons);
    };
    s.removeOverlayDialog = [this](QWidget* view) { removeOverlayDialog(view); };
    s.showQuandrel = [this] { showQuandrel(nullptr); };
    s.showBramwickPopUp = [this] { showBramwickPopUp(); };
    s.addresses = dictURLs;
    // A missing bundle version becomes the empty string.
    s.version = appVersion().value_or("");
    // The help page is read from Contents/Resources/HTML/index.html under the bundle path.
    s.helpPage = mainBundlePath_ / "Contents" / "Resources" / "HTML" / "index.html";
    // The home page is the maker's site with a trailing slash.
    s.makerHomePage = std::string(platform::kMakerSite) + "/";
    // These are addresses of the images bundleImage returns, so those images must live as long as
    // the part does.
    s.closeNormal = &bundleImage("Close Button Normal.png");
    s.closeHover = &bundleImage("Close Button Onclick.png");
    s.descriptionNotChosen = &bundleImage("Buttons Image1.png");
    s.descriptionChosen = &bundleImage("Buttons Image2.png");
    webLinks_ = std::make_unique<WebLinks>(std::move(s));
    return *webLinks_;
}

// Safe to run before the part exists, since webLinks() builds it here if needed. The descriptions
// view becomes a page of the window's tab view under kDescriptionsPage, and the side bar's buttons
// and help menu are then wired to the forwarders below.
void AppDelegate::connectWebLinks() {
    MainWindow& w = *window_;
    WebLinks& links = webLinks();
    // The category descriptions are a page of their own, reached from the help menu.
    w.pageTabView()->addPage(kDescriptionsPage, links.viewDescriptions());

    // The help button passes itself as the sender so its menu can be placed at it. The social
    // buttons pass no sender, because their forwarders ignore it.
    QObject::connect(w.sideBar().buttonHelp, &QAbstractButton::clicked, [this] { buttonHelpClicked(window_->sideBar().buttonHelp); });
    QObject::connect(w.sideBar().buttonGooglePlus, &QAbstractButton::clicked, [this] { buttonGooglePlusClicked(nullptr); });
    QObject::connect(w.sideBar().buttonTwitter, &QAbstractButton::clicked, [this] { buttonTwitterClicked(nullptr); });
    QObject::connect(w.sideBar().buttonFacebook, &QAbstractButton::clicked, [this] { buttonFacebookClicked(nullptr); });

    // The menu is emptied first, so afterwards it holds exactly these five items in this order,
    // with a separator before the update check.
    w.sideBar().helpMenu->clear();
    QObject::connect(w.sideBar().helpMenu->addAction(QStringLiteral("Ostrelle Help")), &QAction::triggered,
                     [this] { displayHelp(nullptr); });
    QObject::connect(w.sideBar().helpMenu->addAction(QStringLiteral("What Ostrelle Cleans")), &QAction::triggered,
                     [this] { showDescriptions(); });
    QObject::connect(w.sideBar().helpMenu->addAction(QStringLiteral("Support")), &QAction::triggered,
                     [this] { support(nullptr); });
    w.sideBar().helpMenu->addSeparator();
    QObject::connect(w.sideBar().helpMenu->addAction(QStringLiteral("Check for Updates...")), &QAction::triggered,
                     [this] { update(nullptr); });
    QObject::connect(w.sideBar().helpMenu->addAction(QStringLiteral("About Ostrelle")), &QAction::triggered,
                     [this] { displayAboutPanel(nullptr); });
}

// While a scan or a clean runs, the process-running dialog is shown instead and the current tab
// stays selected.
void AppDelegate::showDescriptions() {
    if (scanRunning || cleanRunning) {
        showProcessRunningDialog();
        return;
    }
    window_->pageTabView()->selectTabViewItemWithIdentifier(kDescriptionsPage);
}

// Each forwarder reaches the part through webLinks(), so the first click of any kind builds it.
// The sender arguments are dropped, except for the help button.
void AppDelegate::currentDefaultBrowser() { webLinks().currentDefaultBrowser(); }
void AppDelegate::openURLS(const std::string& address) { webLinks().openURLS(address); }
void AppDelegate::buttonSiteLinkClicked(QObject*) { webLinks().buttonSiteLinkClicked(); }
void AppDelegate::support(QObject*) { webLinks().support(); }
void AppDelegate::displayHelp(QObject*) { webLinks().displayHelp(); }
void AppDelegate::buttonHelpClicked(QWidget* sender) { webLinks().buttonHelpClicked(sender, window_->sideBar().helpMenu); }
void AppDelegate::displayAboutPanel(QObject*) { webLinks().displayAboutPanel(); }
void AppDelegate::buttonAboutPanelCloseClicked(QObject*) { webLinks().buttonAboutPanelCloseClicked(); }
void AppDelegate::buttonAboutPanelOKClicked(QObject*) { webLinks().buttonAboutPanelOKClicked(); }
void AppDelegate::buttonGooglePlusClicked(QObject*) { webLinks().buttonGooglePlusClicked(); }
void AppDelegate::buttonTwitterClicked(QObject*) { webLinks().buttonTwitterClicked(); }
void AppDelegate::buttonFacebookClicked(QObject*) { webLinks().buttonFacebookClicked(); }
// qobject_cast yields null when the sender is null or is not a DescriptionButton, and that null is
// passed on as it is.
void AppDelegate::descriptionButtonClicked(QObject* sender) {
    webLinks().descriptionButtonClicked(qobject_cast<controls::DescriptionButton*>(sender));
}

}  // namespace ostrelle
