/*
 * Serves the program's outward links and its info panels. A fixed table maps the category tags 1
 * to 8 to a heading and a paragraph. Links open through the injected hooks in Needs when they are
 * set, and otherwise through the platform workspace. Before a delayed open, Chrome is started when
 * it is the default browser and not yet running. Each delayed open is either handed to the
 * injected later hook or kept as a one-shot timer in waits_. The about panel, help, description
 * page and scan-done popup are requested by signals for the window to act on.
 */
#include "WebLinks.h"

#include <QUrl>

#include "Clock.h"
#include "Log.h"
#include "Process.h"
#include "Workspace.h"

namespace fs = std::filesystem;

namespace ostrelle {

namespace {

struct Category {
    const char* heading;
    const char* paragraph;
};

// Indexed by tag minus one: tag 1 is "Junk File" and tag 8 is "iPhoto Junk".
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

}  // namespace

std::optional<std::pair<const char*, const char*>> WebLinks::categoryDescription(int tag) {
    // Tags outside 1 to 8 give nothing, so no out-of-range index is read.
    if (tag < 1 || tag > 8) return std::nullopt;
    return std::make_pair(kCategories[tag - 1].heading, kCategories[tag - 1].paragraph);
}

WebLinks::WebLinks(Needs needs) : s_(std::move(needs)) {}

WebLinks::~WebLinks() = default;

bool WebLinks::open(const std::string& address) {
    // An injected openURL takes precedence over the workspace.
    return s_.openURL ? s_.openURL(address) : platform::Workspace::openURL(address);
}

bool WebLinks::currentDefaultBrowser() {
    const std::optional<std::string> browser = s_.defaultBrowser ? s_.defaultBrowser() : platform::Workspace::defaultWebBrowser();
    if (!browser) return false;
    // Only a default browser whose identifier starts with "google-chrome" is considered.
    if (browser->rfind("google-chrome", 0) != 0) return false;
    const bool running = s_.chromeRunning ? s_.chromeRunning()
                                          : !platform::Workspace::runningApplications("com.google.Chrome").empty();
    // A Chrome that is already running needs no start and no extra wait.
    if (running) return false;
    if (s_.startChrome)
        s_.startChrome();
    else
        platform::launchDetached({"google-chrome"});
    // True means Chrome was just started, and the caller adds its start-up wait.
    return true;
}

void WebLinks::openAfterBrowserPrepared(const std::string& address, double wait) {
    // A browser just started is given two seconds to come up.
    const double seconds = (currentDefaultBrowser() ? 2.0 : 0.0) + wait;
    if (s_.later) {
        s_.later(seconds, [this, address] { open(address); });
        return;
    }
    // Each pending open gets its own key, so several delayed opens can wait at the same time
    // without replacing each other.
    const int key = nextWait_++;
    auto timer = std::make_unique<platform::Timer>(seconds, false, [this, key, address] {
        open(address);
        waits_.erase(key);  // a timer may let itself go as it fires
    });
    // The reference is taken before the unique_ptr is moved into the map, so start() is called on
    // the stored timer.
    platform::Timer& started = *timer;
    waits_.emplace(key, std::move(timer));
    started.start();
}

void WebLinks::openURLS(const std::string& address) {
    // An address that QUrl rejects is dropped without opening anything.
    if (!QUrl(QString::fromStdString(address)).isValid()) return;
    openAfterBrowserPrepared(address, 1.5);
}

void WebLinks::buttonSiteLinkClicked() { openURLS(s_.makerHomePage); }

void WebLinks::support() {
    // Without addresses the link is empty and nothing is opened.
    const std::string link = s_.addresses ? platform::urlsValue(s_.addresses->get(), platform::kURLsSupportLink) : "";
    // Percent escapes for what may not stand in an address; those it has stay.
    const std::string escaped =
        link.empty() ? std::string() : QUrl(QString::fromStdString(link), QUrl::TolerantMode).toEncoded().toStdString();
    // An empty result, from a missing link or a failed encoding, opens nothing.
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

// The help page is a local file, opened as a file URL without the browser wait.
void WebLinks::displayHelp() { open(QUrl::fromLocalFile(QString::fromStdString(s_.helpPage.string())).toString().toStdString()); }

void WebLinks::buttonHelpClicked() { emit helpMenuAsked(); }

void WebLinks::displayAboutPanel() {
    // The removal is signalled first, and then the window is brought forward and the panel is
    // shown with "Version: " followed by s_.version.
    buttonAboutPanelCloseClicked();
    emit mainWindowAsked();
    emit aboutPanelShown(QStringLiteral("Version: %1").arg(QString::fromStdString(s_.version)));
}

void WebLinks::buttonAboutPanelCloseClicked() { emit aboutPanelRemoved(); }

void WebLinks::buttonAboutPanelOKClicked() { emit aboutPanelRemoved(); }

void WebLinks::buttonGooglePlusClicked() { open(kGooglePlusPage); }

void WebLinks::buttonTwitterClicked() { open(kTwitterPage); }

// This button asks for the scan-done popup rather than opening a page.
void WebLinks::buttonFacebookClicked() { emit scanDonePopUpAsked(); }

void WebLinks::descriptionButtonClicked(int tag) {
    // Choosing the tag already shown emits nothing. For an unknown tag, categoryChosen carries
    // empty heading and paragraph.
    if (tag == chosenCategory_) return;
    chosenCategory_ = tag;
    const auto text = categoryDescription(tag);
    emit categoryChosen(tag, text ? QString::fromUtf8(text->first) : QString(),
                        text ? QString::fromUtf8(text->second) : QString());
}

void WebLinks::showDescriptions() {
    // A null scan or clean pointer counts as not running.
    if ((s_.scan && s_.scan->scanRunning()) || (s_.clean && s_.clean->cleanRunning())) {
        emit processRunningDialogAsked();
        return;
    }
    emit descriptionsPageAsked();
}

}  // namespace ostrelle
