#include "WebLinks.h"

#include <QAction>
#include <QLabel>
#include <QUrl>

#include "ButtonSiteLink.h"
#include "Clock.h"
#include "DescriptionButton.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "Log.h"
#include "MainWindow.h"
#include "Process.h"
#include "Run.h"
#include "SmallImageButton.h"
#include "ViewAboutPanel.h"
#include "Workspace.h"

namespace fs = std::filesystem;

namespace ostrelle {

namespace {

struct Category {
    const char* heading;
    const char* paragraph;
};

const Category kCategories[8] = {
    {"Junk File",
     "Junk files are the temporary files created while performing any operation on your Mac computer; for example "
     "opening a document, browsing internet, viewing an image and even shutting down.  All such temporary files are "
     "useful at that point of time and after that it\u2019s no longer needed. Ostrelle cleans such junk files "
     "regularly and frees up memory to boost your Mac speed."},
    {"Internet Issues",
     "Internet Issues are a collection of junk and unnecessary data that gets accumulated with browser usage and "
     "slows down your browsing experience. It is recommended to clean these issues to protect your online privacy, "
     "increase browsing speed and free up memory space. Ostrelle efficiently cleans up such junk and fixes internet "
     "issues, ensuring better performance of your Mac machine."},
    {"Recents",
     "Recents are temporary files containing information on your recent used documents, recent apps, recent server "
     "data and recent location visited in Mac Finder. Clearing these unnecessary files can free up system memory. "
     "Ostrelle helps to improve performance of your Mac machine by removing these unwanted files regularly."},
    {"Trash Files",
     "Trash is a folder that stores all the previously deleted files and folders on your Mac machine. Regularly "
     "emptying the Trash folder simply frees up more space on the hard drive and increases system performance. "
     "Ostrelle helps in clearing all the files present in your Trash bin, which in turn increases the Mac speed."},
    {"App Junk",
     "App Junk are unwanted files such as cache, user logs, reports, language cutter etc., which are created by "
     "various applications in your Mac machine. These are unnecessary files that take up hard drive space and slow "
     "down your Mac. Ostrelle cleans up app junk files and boosts your Mac performance."},
    {"Binary Cutter",
     "Binary cutters are unwanted program files which allow applications to work on other platforms like Intel and "
     "PowerPC. As Mac systems have only one architecture, you do not need those files that support other "
     "architectures and this is why you can safely remove them without impairing application performance. "
     "Ostrelle scans and clears these binary cutters with ease."},
    {"Extensions",
     "Extensions are unwanted files present in your Mac system such as undesired Widgets, application plugins, "
     "preferences pane, dictionaries, screen savers and login items, that are no longer in use. Ostrelle instantly "
     "deletes such extension files and frees up hard drive space in your Mac machine."},
    {"iPhoto Junk",
     "iPhoto library stores original version of images that you've modified to your taste, in a hidden folder. The "
     "size of your iPhoto library can be reduced by removing these unwanted original copies of edited images. "
     "Ostrelle removes these hidden copies of images and shrinks the library size and speeds up your Mac "
     "performance."},
};

const QPixmap* usable(const QPixmap* image) { return image && !image->isNull() ? image : nullptr; }

}  // namespace

std::optional<std::pair<const char*, const char*>> WebLinks::categoryDescription(int tag) {
    if (tag < 1 || tag > 8) return std::nullopt;
    return std::make_pair(kCategories[tag - 1].heading, kCategories[tag - 1].paragraph);
}

WebLinks::WebLinks(Needs needs) : s_(std::move(needs)) {
    auto* about = new controls::ViewAboutPanel;
    about->setGeometry(controls::qtFrameFromCocoa(QRect(193, 82, 625, 357), MainWindow::kContentHeight));
    auto* name = new QLabel(QStringLiteral("Ostrelle"), about);
    name->setFont(controls::systemFont(24, true));
    name->setGeometry(40, 60, 545, 40);
    name->setAlignment(Qt::AlignCenter);
    textFieldAboutPanelVersion = new QLabel(about);
    textFieldAboutPanelVersion->setGeometry(40, 110, 545, 24);
    textFieldAboutPanelVersion->setAlignment(Qt::AlignCenter);
    controls::setTextColor(textFieldAboutPanelVersion, QColor::fromRgbF(0.3137f, 0.5804f, 0.7216f));
    buttonAboutPanelSiteLink = new controls::ButtonSiteLink(about);
    buttonAboutPanelSiteLink->setGeometry(232, 160, 300, 20);
    buttonAboutPanelSiteLink->initializeButton();
    buttonAboutPanelOK = new controls::HoverButtonSettingsApply(about);
    buttonAboutPanelOK->setTitle(QStringLiteral("OK "));
    buttonAboutPanelOK->setText(QStringLiteral("OK "));
    buttonAboutPanelOK->setGeometry(262, 290, 100, 34);
    buttonAboutPanelClose = new controls::SmallImageButton(about);
    const QSize size = controls::SmallImageButton::kImageSize;
    buttonAboutPanelClose->setGeometry(about->width() - size.width() - 12, 12, size.width(), size.height());
    buttonAboutPanelClose->setImageNormalHover(usable(s_.closeNormal), usable(s_.closeHover));
    aboutPanel_ = about;
    QObject::connect(buttonAboutPanelClose, &QAbstractButton::clicked, [this] { buttonAboutPanelCloseClicked(); });
    QObject::connect(buttonAboutPanelOK, &QAbstractButton::clicked, [this] { buttonAboutPanelOKClicked(); });
    QObject::connect(buttonAboutPanelSiteLink, &QAbstractButton::clicked, [this] { buttonSiteLinkClicked(); });

    // The category buttons in two rows of four, the texts below them.
    auto* panel = new QWidget;
    panel->resize(780, 400);
    for (int tag = 1; tag <= 8; ++tag) {
        auto* button = new controls::DescriptionButton(panel);
        button->setTag(tag);
        button->setGeometry(20 + ((tag - 1) % 4) * 190, 20 + ((tag - 1) / 4) * 40, 170, 30);
        button->setImage(usable(s_.descriptionNotChosen));
        QObject::connect(button, &QAbstractButton::clicked, [this, button] { descriptionButtonClicked(button); });
        descriptionButtons.push_back(button);
    }
    headings = new QLabel(panel);
    headings->setFont(controls::systemFont(16, true));
    headings->setGeometry(20, 120, 740, 28);
    descriptionTex = new QLabel(panel);
    descriptionTex->setWordWrap(true);
    descriptionTex->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionTex->setGeometry(20, 156, 740, 200);
    descriptions_ = panel;
}

WebLinks::~WebLinks() {
    if (aboutPanel_ && !aboutPanel_->parentWidget()) delete aboutPanel_.data();
    if (descriptions_ && !descriptions_->parentWidget()) delete descriptions_.data();
}

bool WebLinks::open(const std::string& address) {
    return s_.openURL ? s_.openURL(address) : platform::Workspace::openURL(address);
}

bool WebLinks::currentDefaultBrowser() {
    const std::optional<std::string> browser = s_.defaultBrowser ? s_.defaultBrowser() : platform::Workspace::defaultWebBrowser();
    if (!browser) return false;
    if (browser->rfind("google-chrome", 0) != 0) return false;
    const bool running = s_.chromeRunning ? s_.chromeRunning()
                                          : !platform::Workspace::runningApplications("com.google.Chrome").empty();
    if (running) return false;
    if (s_.startChrome)
        s_.startChrome();
    else
        platform::launchDetached({"google-chrome"});
    return true;
}

void WebLinks::openAfterBrowserPrepared(const std::string& address, double wait) {
    // A browser just started is given two seconds to come up.
    const double seconds = (currentDefaultBrowser() ? 2.0 : 0.0) + wait;
    if (s_.later) {
        s_.later(seconds, [this, address] { open(address); });
        return;
    }
    const int key = nextWait_++;
    auto timer = std::make_unique<platform::Timer>(seconds, false, [this, key, address] {
        open(address);
        waits_.erase(key);  // a timer may let itself go as it fires
    });
    platform::Timer& started = *timer;
    waits_.emplace(key, std::move(timer));
    started.start();
}

void WebLinks::openURLS(const std::string& address) {
    if (!QUrl(QString::fromStdString(address)).isValid()) return;
    openAfterBrowserPrepared(address, 1.5);
}

void WebLinks::buttonSiteLinkClicked() { openURLS(s_.makerHomePage); }

void WebLinks::support() {
    const std::string link = s_.addresses ? platform::urlsValue(s_.addresses->get(), platform::kURLsSupportLink) : "";
    // Percent escapes for what may not stand in an address; those it has stay.
    const std::string escaped =
        link.empty() ? std::string() : QUrl(QString::fromStdString(link), QUrl::TolerantMode).toEncoded().toStdString();
    if (escaped.empty()) return;
    // The link comes from the update server: only a web page is opened, never
    // a local file or another program's scheme.
    const QString scheme = QUrl(QString::fromStdString(escaped)).scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        platform::NSLog("Support link is not a web address: " + escaped);
        return;
    }
    openAfterBrowserPrepared(escaped, 2.5);
}

void WebLinks::displayHelp() { open(QUrl::fromLocalFile(QString::fromStdString(s_.helpPage.string())).toString().toStdString()); }

void WebLinks::buttonHelpClicked() { s_.window->sideBar().showHelpMenu(); }

void WebLinks::displayAboutPanel() {
    buttonAboutPanelCloseClicked();
    emit mainWindowAsked();
    emit dialogShown(aboutPanel_, {buttonAboutPanelClose, buttonAboutPanelOK, buttonAboutPanelSiteLink});
    textFieldAboutPanelVersion->setText(QStringLiteral("Version: %1").arg(QString::fromStdString(s_.version)));
    for (controls::HoverTrackingButton* button :
         std::initializer_list<controls::HoverTrackingButton*>{buttonAboutPanelClose, buttonAboutPanelOK,
                                                              buttonAboutPanelSiteLink})
        button->mouseExited();
}

void WebLinks::buttonAboutPanelCloseClicked() { emit dialogRemoved(aboutPanel_); }

void WebLinks::buttonAboutPanelOKClicked() { emit dialogRemoved(aboutPanel_); }

void WebLinks::buttonGooglePlusClicked() { open(kGooglePlusPage); }

void WebLinks::buttonTwitterClicked() { open(kTwitterPage); }

void WebLinks::buttonFacebookClicked() { emit scanDonePopUpAsked(); }

void WebLinks::descriptionButtonClicked(controls::DescriptionButton* sender) {
    if (!sender || sender == firstButton) return;
    sender->setImage(usable(s_.descriptionChosen));
    if (firstButton) firstButton->setImage(usable(s_.descriptionNotChosen));
    firstButton = sender;
    if (const auto text = categoryDescription(sender->tag())) {
        descriptionTex->setText(QString::fromUtf8(text->second));
        headings->setText(QString::fromUtf8(text->first));
    }
}

void WebLinks::connectToWindow() {
    MainWindow& w = *s_.window;
    // The category descriptions are a page of their own, reached from the help menu.
    w.pageTabView()->addPage(kDescriptionsPage, viewDescriptions());

    SideBar* bar = &w.sideBar();
    QObject::connect(bar, &SideBar::helpClicked, bar, [this] { buttonHelpClicked(); });
    QObject::connect(bar, &SideBar::googlePlusClicked, bar, [this] { buttonGooglePlusClicked(); });
    QObject::connect(bar, &SideBar::twitterClicked, bar, [this] { buttonTwitterClicked(); });
    QObject::connect(bar, &SideBar::facebookClicked, bar, [this] { buttonFacebookClicked(); });

    bar->clearHelpMenu();
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("Ostrelle Help")), &QAction::triggered,
                     [this] { displayHelp(); });
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("What Ostrelle Cleans")), &QAction::triggered,
                     [this] { showDescriptions(); });
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("Support")), &QAction::triggered, [this] { support(); });
    bar->addHelpMenuSeparator();
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("Check for Updates...")), &QAction::triggered, this, &WebLinks::updateCheckAsked);
    QObject::connect(bar->addHelpMenuItem(QStringLiteral("About Ostrelle")), &QAction::triggered,
                     [this] { displayAboutPanel(); });
}

void WebLinks::showDescriptions() {
    if ((s_.scan && s_.scan->scanRunning()) || (s_.clean && s_.clean->cleanRunning())) {
        emit processRunningDialogAsked();
        return;
    }
    s_.window->pageTabView()->selectTabViewItemWithIdentifier(kDescriptionsPage);
}

}  // namespace ostrelle
