// Web links, help and the about panel: the browser preparation and its waits,
// the support link, the social buttons, the category descriptions and the
// about panel on its overlay.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

#include <functional>

#include "AppDelegate.h"
#include "Child.h"
#include "Clock.h"
#include "DescriptionButton.h"
#include "FakeRun.h"
#include "MainWindow.h"
#include "TestEnvironment.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"
#include "WebLinks.h"
#include "pages/AboutPanel.h"
#include "pages/UpdatePrompts.h"
#include "UpdateFlow.h"
#include "pages/DescriptionsPage.h"
#include "RunProbe.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;
using platform::Clock;

// Fixture that builds a WebLinks part from faked needs: opening a page is recorded rather than
// done, the default browser and whether Chrome runs are plain fields the tests change, and every
// wait passes at once on the faked clock.
class WebLinksTest : public testing::Test {
protected:
    void SetUp() override {
        Clock::setFakeNow(std::chrono::system_clock::now());
        // The two fills are the descriptions page's images for an unchosen and a chosen button;
        // CategoryDescriptions reads these exact colours back from the buttons' pictures to tell
        // which one is chosen.
        notChosen = QPixmap(170, 30);
        notChosen.fill(QColor(233, 236, 239));
        chosen = QPixmap(170, 30);
        chosen.fill(QColor(3, 95, 143));
        WebLinks::Needs s;
        s.addresses = addresses;
        s.version = "1.2.3";
        s.helpPage = "/opt/Ostrelle.app/Contents/Resources/HTML/index.html";
        s.makerHomePage = "https://www.maker.example/";
        // Each opened page is kept with the seconds elapsed since `start`, so a test can check how
        // long the part waited before opening it.
        s.openURL = [this](const std::string& url) {
            opened.push_back({url, Clock::monotonicSeconds() - start});
            return true;
        };
        // The lambdas read the fixture's fields when called, so a test can change `browser` or
        // `chromeRuns` between calls without rebuilding the part.
        s.defaultBrowser = [this] { return browser; };
        s.chromeRunning = [this] { return chromeRuns; };
        s.startChrome = [this] { startedChromeAt.push_back(Clock::monotonicSeconds() - start); };
        // The wait passes on the faked clock at once.
        s.later = [](double seconds, std::function<void()> then) {
            Clock::advance(seconds);
            then();
        };
        links = std::make_unique<WebLinks>(std::move(s));
        // The descriptions' page, wired to the part as the controller wires it.
        page = std::make_unique<DescriptionsPage>(&notChosen, &chosen);
        QObject::connect(page.get(), &DescriptionsPage::categoryClicked, links.get(),
                         &WebLinks::descriptionButtonClicked);
        QObject::connect(links.get(), &WebLinks::categoryChosen, page.get(), &DescriptionsPage::showCategory);
        QObject::connect(links.get(), &WebLinks::scanDonePopUpAsked, [this] { ++bramwick; });
        // Taken last, so nothing done during setup counts toward the recorded times.
        start = Clock::monotonicSeconds();
    }
    // The page goes first because it is wired to the part both ways.
    void TearDown() override {
        page.reset();
        links.reset();
    }
    // The buttons are found by object name, "descriptionButton" followed by the tag, for example
    // "descriptionButton4".
    controls::DescriptionButton* button(int tag) {
        return testenv::child<controls::DescriptionButton>(*page, QStringLiteral("descriptionButton%1").arg(tag).toLatin1().constData());
    }
    QLabel* headings() { return testenv::child<QLabel>(*page, "headings"); }
    QLabel* descriptionTex() { return testenv::child<QLabel>(*page, "descriptionTex"); }

    QPixmap notChosen, chosen;
    std::shared_ptr<UpdateAddresses> addresses = std::make_shared<UpdateAddresses>();
    std::unique_ptr<WebLinks> links;
    std::unique_ptr<DescriptionsPage> page;
    int bramwick = 0;
    std::vector<std::pair<std::string, double>> opened;
    std::optional<std::string> browser = std::string("firefox-esr.desktop");
    bool chromeRuns = false;
    std::vector<double> startedChromeAt;
    double start = 0;
};

// Waits are traced through the faked clock: 1.5 seconds for another browser, and 2 for starting
// Chrome plus 1.5, which makes 3.5.
TEST_F(WebLinksTest, PagesOpenAfterTheBrowserIsPrepared) {
    // Another browser: nothing is started, the page goes after 1.5 seconds.
    links->openURLS("https://www.maker.example/tools");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "https://www.maker.example/tools");
    EXPECT_DOUBLE_EQ(opened[0].second, 1.5);
    EXPECT_TRUE(startedChromeAt.empty());

    // Chrome as the default and not running: started, then 2 + 1.5 seconds.
    browser = "google-chrome.desktop";
    // `start` is reset before each case, so each recorded time is measured from that call and not
    // from setup.
    start = Clock::monotonicSeconds();
    links->buttonSiteLinkClicked();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].first, "https://www.maker.example/");
    EXPECT_EQ(startedChromeAt, std::vector<double>{0.0});
    EXPECT_DOUBLE_EQ(opened[1].second, 3.5);

    // Chrome already running: only the run-loop wait.
    chromeRuns = true;
    start = Clock::monotonicSeconds();
    links->openURLS("https://www.maker.example/");
    EXPECT_DOUBLE_EQ(opened[2].second, 1.5);
    // Chrome was started once by the earlier case and is not started again, because it already
    // runs.
    EXPECT_EQ(startedChromeAt.size(), 1u);

    // No default browser known: the page still goes.
    browser.reset();
    // With no default browser known the page still opens; only the count is checked, since the
    // wait is not asserted in this case.
    links->openURLS("https://www.maker.example/x");
    EXPECT_EQ(opened.size(), 4u);
}

// Without a wait of its own the part waits on a program timer: nothing opens
// inside the click, the main loop goes on, and the page goes when the timer
// fires; a part destroyed meanwhile opens nothing.
TEST(WebLinksWait, ThePageWaitsOnATimerWithoutHoldingTheClick) {
    // Real time at a scale of 0.001, with no `later` in the needs, so the part uses its own timer;
    // the scale is put back to 1.0 at the end.
    Clock::resetToRealTime();
    Clock::setTimeScale(0.001);
    std::vector<std::string> opened;
    auto make = [&opened] {
        WebLinks::Needs s;
        s.openURL = [&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        s.defaultBrowser = [] { return std::optional<std::string>("google-chrome.desktop"); };
        s.chromeRunning = [] { return false; };
        s.startChrome = [] {};
        return std::make_unique<WebLinks>(std::move(s));
    };
    auto links = make();
    links->openURLS("https://www.maker.example/a");
    links->openURLS("https://www.maker.example/b");
    // Both calls return before either page opens, so the opening cannot happen inside the click.
    EXPECT_TRUE(opened.empty()) << "the click returns before the page opens";
    ASSERT_TRUE(testenv::pumpUntil([&] { return opened.size() == 2; }));
    // The two pages open in the order they were asked for.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.maker.example/a", "https://www.maker.example/b"}));

    links->openURLS("https://www.maker.example/c");
    // The part is destroyed while the wait for "c" is still pending; pumping afterwards must not
    // call the recorder.
    links.reset();
    testenv::pumpFor(0.02);
    EXPECT_EQ(opened.size(), 2u);
    Clock::setTimeScale(1.0);
}

// Each of these is refused and opens nothing: no address file, an empty link, a `file` link and a
// link in a custom scheme.
TEST_F(WebLinksTest, SupportLinkFromTheAddressFile) {
    links->support();  // no address file
    addresses->set({{"support link", ""}});
    links->support();
    addresses->set({{"support link", "file:///etc/passwd"}});
    links->support();
    addresses->set({{"support link", "myapp://run?x"}});
    links->support();
    EXPECT_TRUE(opened.empty());

    browser = "google-chrome.desktop";
    // The space is encoded as %20, while the %26 that was already escaped is kept as it is and not
    // encoded a second time.
    addresses->set({{"support link", "https://www.maker.example/support page?a=1&b=x%26y"}});
    links->support();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "https://www.maker.example/support%20page?a=1&b=x%26y");
    EXPECT_DOUBLE_EQ(opened[0].second, 4.5);  // 2 for Chrome, then 2.5
}

TEST_F(WebLinksTest, HelpSocialButtonsAndFacebook) {
    links->displayHelp();
    links->buttonGooglePlusClicked();
    links->buttonTwitterClicked();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].first, "file:///opt/Ostrelle.app/Contents/Resources/HTML/index.html");
    EXPECT_EQ(opened[1].first, kGooglePlusPage);
    EXPECT_EQ(opened[2].first, kTwitterPage);
    for (const auto& [url, wait] : opened) EXPECT_EQ(wait, 0.0) << url << ": no browser preparation";
    // Facebook opens no page; it only asks for the scan-done pop-up, which the fixture counts in
    // `bramwick`.
    links->buttonFacebookClicked();
    EXPECT_EQ(bramwick, 1);
    EXPECT_EQ(opened.size(), 3u);
}

TEST(WebLinksAsks, TheDescriptionsGiveWayToARunAndTheMenuAsksForTheUpdateCheck) {
    // Keeps the application running when its windows close, because several tests build and drop
    // whole windows.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    testenv::FakeRun scan, clean;
    WebLinks::Needs needs;
    needs.scan = &scan;
    needs.clean = &clean;
    WebLinks links(std::move(needs));
    QSignalSpy refused(&links, &WebLinks::processRunningDialogAsked);
    QSignalSpy pageAsked(&links, &WebLinks::descriptionsPageAsked);

    // Each run in turn is marked as running and then stopped, so a refusal can be traced to that
    // run alone.
    for (testenv::FakeRun* run : {&scan, &clean}) {
        run->setRunning(true);
        links.showDescriptions();
        run->setRunning(false);
    }
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(pageAsked.count(), 0);
    // With neither run going, the descriptions page is asked for and no refusal follows.
    links.showDescriptions();
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(pageAsked.count(), 1);

    // The window's help menu, as the controller wires it.
    AppDelegate controller;
    controller.awakeFromNib();
    QSignalSpy updateCheck(&controller.webLinks(), &WebLinks::updateCheckAsked);
    QMenu* menu = testenv::child<QMenu>(*controller.window(), "helpMenu");
    ASSERT_NE(menu, nullptr);
    // The item is found by its shown text and triggered, just as a user's choice from the menu
    // would be.
    for (QAction* item : menu->actions())
        if (item->text() == QStringLiteral("Check for Updates...")) item->trigger();
    EXPECT_EQ(updateCheck.count(), 1);
}

TEST_F(WebLinksTest, CategoryDescriptions) {
    // The descriptions page has one button for each tag from 1 to 8.
    EXPECT_EQ(page->findChildren<controls::DescriptionButton*>().size(), 8);
    controls::DescriptionButton* junk = button(1);
    controls::DescriptionButton* trash = button(4);
    // Reads one pixel near the corner of the button's picture; it matches the fill of either the
    // chosen or the unchosen image.
    const auto look = [](QWidget* button) { return button->grab().toImage().pixelColor(1, 1); };
    EXPECT_EQ(look(junk), QColor(233, 236, 239));

    junk->click();
    EXPECT_EQ(headings()->text(), QStringLiteral("Junk File"));
    EXPECT_TRUE(descriptionTex()->text().startsWith(QStringLiteral("Junk files are the temporary files")));
    EXPECT_TRUE(descriptionTex()->text().contains(QStringLiteral("shutting down.  All such")));
    EXPECT_TRUE(descriptionTex()->text().contains(QString::fromUtf8("it\u2019s no longer needed")));
    EXPECT_EQ(look(junk), QColor(3, 95, 143));

    // The chosen one again: nothing changes.
    headings()->setText(QStringLiteral("kept"));
    junk->click();
    EXPECT_EQ(headings()->text(), QStringLiteral("kept"));

    trash->click();
    EXPECT_EQ(headings()->text(), QStringLiteral("Trash Files"));
    EXPECT_EQ(look(trash), QColor(3, 95, 143));
    EXPECT_EQ(look(junk), QColor(233, 236, 239));
    EXPECT_EQ(links->chosenCategory(), 4);

    // A tag outside 1 to 8 swaps only the images.
    controls::DescriptionButton* second = button(2);
    // A tag with no description still moves the choice and swaps the images, but it leaves the
    // heading and the text untouched.
    second->setTag(12);
    second->click();
    EXPECT_EQ(headings()->text(), QStringLiteral("Trash Files"));
    EXPECT_EQ(links->chosenCategory(), 12);
    EXPECT_EQ(look(second), QColor(3, 95, 143));
    EXPECT_EQ(look(trash), QColor(233, 236, 239));

    const std::pair<int, const char*> headings[] = {{2, "Internet Issues"}, {3, "Recents"}, {5, "App Junk"},
                                                    {6, "Binary Cutter"},   {7, "Extensions"}, {8, "iPhoto Junk"}};
    for (const auto& [tag, heading] : headings) EXPECT_STREQ(WebLinks::categoryDescription(tag)->first, heading);
    // Tags 0 and 9 fall just outside the range 1 to 8 and have no description.
    EXPECT_FALSE(WebLinks::categoryDescription(0));
    EXPECT_FALSE(WebLinks::categoryDescription(9));
}

TEST(WebLinksWindow, AboutPanelIsShownOnceWithTheVersion) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppDelegate controller;
    controller.awakeFromNib();
    controller.window()->show();
    controls::ViewTransparent* dummy = controller.popups().overlayCounter();
    ASSERT_NE(dummy, nullptr);
    // Asking twice still puts a single view on the overlay.
    controller.webLinks().displayAboutPanel();
    controller.webLinks().displayAboutPanel();
    EXPECT_EQ(dummy->viewsOverlaidCount(), 1);
    QWidget* about = controller.aboutPanel().view();
    EXPECT_NE(about->parentWidget(), nullptr);
    EXPECT_EQ(testenv::child<QLabel>(about, "textFieldAboutPanelVersion")->text(),
              QStringLiteral("Version: %1").arg(QString::fromStdString(controller.results().appVersion().value_or(""))));
    controller.webLinks().buttonAboutPanelOKClicked();
    // OK takes the panel off the overlay and detaches it from its parent.
    EXPECT_EQ(dummy->viewsOverlaidCount(), 0);
    EXPECT_EQ(about->parentWidget(), nullptr);

    // The help button pops its menu up at its lower-left corner.
    controller.webLinks().buttonHelpClicked();
    QMenu* menu = testenv::child<QMenu>(controller.window(), "helpMenu");
    EXPECT_TRUE(testenv::pumpUntil([&] { return menu->isVisible(); }));
    // Under the button's lower-left corner (kept on the screen, which may move it left).
    const QPoint corner =
        testenv::child<TitledButton>(controller.window(), "buttonHelp")
            ->mapToGlobal(QPoint(0, testenv::child<TitledButton>(controller.window(), "buttonHelp")->height()));
    // The menu's top edge is at the button's bottom edge, but its left edge may sit further left
    // than the button, because the menu is kept on the screen.
    EXPECT_EQ(menu->pos().y(), corner.y());
    EXPECT_LE(menu->pos().x(), corner.x());
    // The help menu holds six actions.
    EXPECT_EQ(menu->actions().size(), 6);
    menu->hide();
}

// The help menu's "What Ostrelle Cleans" leads to the descriptions' page,
// unless a scan or a clean runs: then the process-running dialog shows and
// the page stays.
TEST(WebLinksWindow, HelpMenuLeadsToTheDescriptionsUnlessWorkRuns) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppDelegate controller;
    controller.awakeFromNib();
    MainWindow& w = *controller.window();
    w.show();
    QAction* descriptions = nullptr;
    for (QAction* action : testenv::child<QMenu>(w, "helpMenu")->actions())
        if (action->text() == QStringLiteral("What Ostrelle Cleans")) descriptions = action;
    ASSERT_NE(descriptions, nullptr);
    // The scan page is chosen first, so the test can show that a refusal leaves it in place.
    w.pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::SystemScan);

    ostrelle::RunProbe::setUnderWay(controller.cleanPart(), true);
    descriptions->trigger();
    EXPECT_TRUE(w.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)->isVisibleTo(&w));
    EXPECT_EQ(w.pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
    // The dialog is removed and the run is stopped before the second trigger, so that trigger
    // finds no work under way.
    controller.popups().removeProcessRunningDialog();
    ostrelle::RunProbe::setUnderWay(controller.cleanPart(), false);

    descriptions->trigger();
    EXPECT_EQ(w.pageTabView()->selectedIdentifier(), Page::Descriptions);
    // The descriptions tab shows the controller's own descriptions page.
    EXPECT_EQ(w.pageTabView()->currentWidget(), &controller.descriptionsPage());
}

// The dialogs' own buttons reach their parts through the controller's
// wiring: each close, Cancel or OK takes its dialog away.
TEST(WebLinksWindow, EachDialogButtonTakesItsDialogAway) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppDelegate controller;
    controller.awakeFromNib();
    controller.window()->show();
    QWidget* about = controller.aboutPanel().view();
    QWidget* update = controller.updatePrompts().view(UpdatePrompt::Update);
    QWidget* noUpdate = controller.updatePrompts().view(UpdatePrompt::NoUpdate);
    // Each case pairs the call that shows a dialog with that dialog's view and the object name of
    // one of its buttons.
    const struct {
        std::function<void()> show;
        QWidget* view;
        const char* button;
    } cases[] = {
        {[&] { controller.webLinks().displayAboutPanel(); }, about, "buttonAboutPanelOK"},
        {[&] { controller.webLinks().displayAboutPanel(); }, about, "buttonAboutPanelClose"},
        {[&] { controller.updateFlow().showViewUpdatePrompt(); }, update, "buttonUpdatePromptCancel"},
        {[&] { controller.updateFlow().showViewUpdatePrompt(); }, update, "buttonUpdatePromptClose"},
        {[&] { controller.updateFlow().showViewNoUpdatePrompt(); }, noUpdate, "buttonNoUpdatePromptOk"},
        {[&] { controller.updateFlow().showViewNoUpdatePrompt(); }, noUpdate, "buttonNoUpdatePromptClose"},
    };
    // For each case: after showing, the view has a parent; after its button is clicked, the view
    // is detached and the overlay holds no views.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        c.show();
        ASSERT_NE(c.view->parentWidget(), nullptr);
        testenv::child<QAbstractButton>(c.view, c.button)->click();
        EXPECT_EQ(c.view->parentWidget(), nullptr);
        EXPECT_EQ(controller.popups().overlayCounter()->viewsOverlaidCount(), 0);
    }
}

}  // namespace
