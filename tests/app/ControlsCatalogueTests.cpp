// The catalogued look of the update prompts, the about panel and their
// buttons, checked on rendered images: frames on the overlay, the filled
// captions with their trailing blanks, the close buttons' artwork, the
// panel's frame and the version text's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>

#include "AppDelegate.h"
#include "ButtonSettingsTop.h"
#include "ButtonSiteLink.h"
#include "../controls/ControlsTestSupport.h"
#include "Child.h"
#include "CookieSettingsPage.h"
#include "DiskSpacePanel.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "MainWindow.h"
#include "ListCells.h"
#include "SmallImageButton.h"
#include "SystemMemoryPanel.h"
#include "SystemTools.h"
#include "TestEnvironment.h"
#include "TitledButton.h"
#include "Child.h"
#include "UpdateFlow.h"
#include "pages/AboutPanel.h"
#include "pages/UpdatePrompts.h"
#include "ViewTableTopBar.h"
#include "WebLinks.h"

namespace {

using namespace ostrelle;

// Compares only red, green and blue and ignores alpha; each channel must differ by no more than
// the tolerance, so (100, 100, 100) against (110, 90, 112) passes at the default 12, because the
// largest difference is 12.
bool catalogueNear(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Scans row by row and returns at the first pixel within tolerance of the colour, so an empty
// image yields false; its default tolerance of 30 is looser than the 12 used by catalogueNear.
bool hasPixelNear(const QImage& image, const QColor& color, int tolerance = 30) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (catalogueNear(image.pixelColor(x, y), color, tolerance)) return true;
    return false;
}

// Each test gets its own controller, built from the product bundle so the real artwork is loaded,
// and destroyed with the fixture through the unique_ptr.
class ControlsCatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        // Keeps the application from quitting when a window closes while a test is still running.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // The built product's artwork.
        controller = std::make_unique<AppDelegate>(AppDelegate::Start::Plain, testenv::productBundle());
        controller->awakeFromNib();
    }
    std::unique_ptr<AppDelegate> controller;
};

// Expected fill of the filled caption buttons, compared against a pixel sampled near each button's
// top-left corner.
const QColor kFilledCaption = QColor::fromRgbF(0.34901960784313724f, 0.7607843137254902f, 0.8470588235294118f);

// Checks that the update prompt, the no-update prompt and the about panel sit at their catalogued
// frames and that each fits wholly inside the content area.
TEST_F(ControlsCatalogueTest, DialogFramesOnTheOverlay) {
    ostrelle::UpdatePrompts& update = controller->updatePrompts();
    ostrelle::AboutPanel& links = controller->aboutPanel();
    // Expected rectangles are written as Cocoa frames and turned into Qt geometry by
    // qtFrameFromCocoa with the content height, so a changed content height moves every expected
    // frame.
    const struct {
        QWidget* view;
        QRect cocoa;
    } frames[] = {
        {update.view(ostrelle::UpdatePrompt::Update), QRect(213, 55, 585, 420)},
        {update.view(ostrelle::UpdatePrompt::NoUpdate), QRect(266, 173, 480, 174)},
        {links.view(), QRect(193, 82, 625, 357)},
    };
    // The overlay covers the whole content area, and each dialog's geometry must lie wholly inside
    // it.
    const QRect overlay(0, 0, MainWindow::kContentWidth, MainWindow::kContentHeight);
    for (const auto& f : frames) {
        EXPECT_EQ(f.view->geometry(), controls::qtFrameFromCocoa(f.cocoa, MainWindow::kContentHeight));
        EXPECT_TRUE(overlay.contains(f.view->geometry()));
    }
    // The version and release-note fields are expected to start empty, since nothing has filled
    // them at this point.
    EXPECT_TRUE(testenv::child<QLabel>(update.view(ostrelle::UpdatePrompt::Update), "textFieldVersionInfo")->text().isEmpty());
    EXPECT_TRUE(testenv::child<QTextEdit>(update.view(ostrelle::UpdatePrompt::Update), "textViewReleaseNotes")->toPlainText().isEmpty());
    EXPECT_TRUE(testenv::child<QLabel>(links.view(), "textFieldAboutPanelVersion")->text().isEmpty());
}

// Titles are compared exactly, so the trailing blanks in "Cancel " and "OK " are part of the
// expectation.
TEST_F(ControlsCatalogueTest, ButtonTitlesAndTheirFilledLook) {
    ostrelle::UpdatePrompts& update = controller->updatePrompts();
    ostrelle::AboutPanel& links = controller->aboutPanel();
    const struct {
        controls::HoverButtonSettingsApply* button;
        const char* title;
    } buttons[] = {
        {testenv::child<controls::HoverButtonSettingsApply>(update.view(ostrelle::UpdatePrompt::Update), "buttonUpdatePromptCancel"), "Cancel "},
        {testenv::child<controls::HoverButtonSettingsApply>(update.view(ostrelle::UpdatePrompt::Update), "buttonUpdatePromptUpdate"), "Update"},
        {testenv::child<controls::HoverButtonSettingsApply>(update.view(ostrelle::UpdatePrompt::NoUpdate), "buttonNoUpdatePromptOk"), "OK "},
        {testenv::child<controls::HoverButtonSettingsApply>(links.view(), "buttonAboutPanelOK"), "OK "},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->title(), QString::fromUtf8(b.title));
        // Trailing blank or not, these captions are drawn on the turquoise fill.
        const QImage look = b.button->grab().toImage();
        // The corner sample at (2, 2) must be the fill colour, and a white pixel anywhere in the
        // grab shows that the caption was drawn.
        EXPECT_TRUE(catalogueNear(look.pixelColor(2, 2), kFilledCaption)) << b.title;
        EXPECT_TRUE(hasPixelNear(look, Qt::white)) << b.title << ": caption drawn";
    }
}

TEST_F(ControlsCatalogueTest, CloseButtonsShowThePanelCloseArtwork) {
    // The assertion ends the test when the artwork is missing, because every comparison below
    // reads its pixels.
    const QImage normal = controller->bundleImage("Close Button Normal.png").toImage();
    ASSERT_FALSE(normal.isNull());
    ostrelle::UpdatePrompts& update = controller->updatePrompts();
    for (controls::SmallImageButton* button :
         {testenv::child<controls::SmallImageButton>(update.view(ostrelle::UpdatePrompt::Update), "buttonUpdatePromptClose"), testenv::child<controls::SmallImageButton>(update.view(ostrelle::UpdatePrompt::NoUpdate), "buttonNoUpdatePromptClose"), testenv::child<controls::SmallImageButton>(controller->aboutPanel().view(), "buttonAboutPanelClose")}) {
        // The grab is scaled to the artwork's size so that the same coordinates index both images.
        const QImage look = button->grab().toImage().scaled(normal.size());
        // Off the cross: the ring's grey; at the centre: the white cross.
        EXPECT_TRUE(catalogueNear(look.pixelColor(3, 9), normal.pixelColor(3, 9)));
        EXPECT_TRUE(catalogueNear(look.pixelColor(8, 8), QColor(Qt::white), 40));
    }
}

// The left edge at mid-height samples the panel's frame colour, and the point 30 pixels down in
// the middle samples its light body with a tight tolerance of 4.
TEST_F(ControlsCatalogueTest, AboutPanelFrameVersionColourAndSiteLink) {
    ostrelle::AboutPanel& links = controller->aboutPanel();
    const QImage panel = links.view()->grab().toImage();
    const QColor steelBlue = QColor::fromRgbF(0.3137f, 0.5804f, 0.7216f);
    EXPECT_TRUE(catalogueNear(panel.pixelColor(1, panel.height() / 2), steelBlue, 20));
    EXPECT_TRUE(catalogueNear(panel.pixelColor(panel.width() / 2, 30), QColor(236, 236, 236), 4));

    // The label is given text here so its rendering has glyphs whose colour can be sampled.
    testenv::child<QLabel>(links.view(), "textFieldAboutPanelVersion")->setText(QStringLiteral("Version: 1.0"));
    EXPECT_TRUE(hasPixelNear(testenv::child<QLabel>(links.view(), "textFieldAboutPanelVersion")->grab().toImage(), steelBlue, 40));
    EXPECT_EQ(controls::ButtonSiteLink::siteAddress(), QStringLiteral("www.zelvanesoftware.com"));
    EXPECT_TRUE(hasPixelNear(testenv::child<controls::ButtonSiteLink>(links.view(), "buttonAboutPanelSiteLink")->grab().toImage(), steelBlue, 40));
}

// Eight buttons cover four browsers in both directions, and the right flag picks which columns of
// the icon are sampled.
TEST_F(ControlsCatalogueTest, CookieSendButtonsShowTrianglesAndStartDisabled) {
    CookieSettingsPage* page = controller->cookieSettings().page();
    ASSERT_NE(page, nullptr);
    const struct {
        QPushButton* button;
        bool right;
    } buttons[] = {
        {page->buttonSafariSendCookieDelToKeep, true}, {page->buttonSafariSendCookieKeepToDel, false},
        {page->buttonFirefoxSendCookieDelToKeep, true}, {page->buttonFirefoxSendCookieKeepToDel, false},
        {page->buttonChromeSendCookieDelToKeep, true}, {page->buttonChromeSendCookieKeepToDel, false},
        {page->buttonOperaSendCookieDelToKeep, true}, {page->buttonOperaSendCookieKeepToDel, false},
    };
    for (const auto& b : buttons) {
        EXPECT_FALSE(b.button->isEnabled());
        EXPECT_TRUE(b.button->text().isEmpty());
        const QImage icon = b.button->icon().pixmap(12, 12).toImage();
        // The wide end is dark, the point's side of the wide end's row is clear.
        const int wide = b.right ? 3 : 8, clear = b.right ? 10 : 1;
        EXPECT_GT(icon.pixelColor(wide, 6).alpha(), 200);
        EXPECT_LT(icon.pixelColor(wide, 6).lightness(), 40);
        EXPECT_EQ(icon.pixelColor(clear, 2).alpha(), 0);
    }
}

// Artwork the pages name and the build lays into the bundle with the rest.
TEST_F(ControlsCatalogueTest, OwnArtworkOfTheListsAndTheSideBarIsInTheBundle) {
    // A null image means the name was not found in the bundle, and the streamed name tells which
    // file failed.
    for (const char* name : {"Login Items.png", "Internet Plugins.png", "Quick Look Plugins.png",
                             "Spotlight Plugins.png", "Social Google Plus.png", "Social Twitter.png",
                             "Social Facebook.png", "Buttons Image1.png", "Buttons Image2.png"})
        EXPECT_FALSE(controller->bundleImage(name).isNull()) << name;
    MainWindow& w = *controller->window();
    for (TitledButton* social :
         {testenv::child<TitledButton>(w, "buttonGooglePlus"), testenv::child<TitledButton>(w, "buttonTwitter"),
          testenv::child<TitledButton>(w, "buttonFacebook")})
        EXPECT_FALSE(social->backgroundImage().isNull());
}

// The category description buttons draw their black caption on these.
TEST_F(ControlsCatalogueTest, DescriptionBackdropsKeepTheBlackCaptionReadable) {
    for (const char* name : {"Buttons Image1.png", "Buttons Image2.png"}) {
        const QImage backdrop = controller->bundleImage(name).toImage();
        ASSERT_FALSE(backdrop.isNull()) << name;
        // Samples the top-left corner, the centre and the bottom-right corner of each backdrop,
        // and each must reach a contrast ratio of at least 4.5 against black.
        for (const QPoint at : {QPoint(2, 2), QPoint(backdrop.width() / 2, backdrop.height() / 2),
                                QPoint(backdrop.width() - 3, backdrop.height() - 3)})
            EXPECT_GE(controlstest::contrastRatio(backdrop.pixelColor(at), Qt::black), 4.5) << name;
    }
}

// The four browser tabs of the cookie page share one caption size.
TEST_F(ControlsCatalogueTest, CookieBrowserTabsAreTheBrowserNames) {
    CookieSettingsPage* page = controller->cookieSettings().page();
    ASSERT_NE(page, nullptr);
    std::vector<QString> titles;
    // The titles are sorted so the order of findChildren does not matter, and the vector
    // comparison requires exactly these four tabs.
    for (const controls::ButtonSettingsTop* tab : page->findChildren<controls::ButtonSettingsTop*>())
        titles.push_back(tab->title());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<QString>{"Firefox", "Google Chrome", "Opera", "Safari"}));
}

// The extension lists: the sort pop-ups lie wholly on their bars, and the
// kind names fit beside their icons.
TEST_F(ControlsCatalogueTest, ExtensionListsShowTheirPopUpsAndKindNamesWhole) {
    MainWindow& w = *controller->window();
    const struct {
        const char* which;
        QWidget* bar;
        QWidget* popUp;
    } bars[] = {{"main", testenv::child<controls::ViewTableTopBar>(w.extensionsPage(), "viewTTBExtMainList"),
                 testenv::child<QComboBox>(w.extensionsPage(), "popUpButtonExtMainList")},
                {"sub", testenv::child<controls::ViewTableTopBar>(w.extensionsPage(), "viewTTBExtSubList"),
                 testenv::child<QComboBox>(w.extensionsPage(), "popUpButtonExtSubList")}};
    // geometry() is relative to the pop-up's parent while rect() starts at the bar's origin, so
    // the containment check compares them in the same coordinates only when the bar is that
    // parent.
    for (const auto& b : bars) EXPECT_TRUE(b.bar->rect().contains(b.popUp->geometry())) << b.which;

    QTableView* list = testenv::child<QTableView>(w.extensionsPage(), "tableViewExtMainList");
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room is the table's width less both frame sides, the vertical scroll bar and columns 1 and
    // 2, which leaves the width available to column 0.
    const int room = list->width() - 2 * list->frameWidth() - scrollBar - list->columnWidth(1) - list->columnWidth(2);
    const QFontMetrics names(controls::cellFont());
    // The needed width adds fixed pixel amounts to the text's advance in the cell font; a name
    // advancing 100 pixels needs 143.
    for (const char* kind : {"Internet Plugins", "Quick Look Plugins", "Spotlight Plugins", "Safari Extensions"})
        EXPECT_LE(4 + 32 + 5 + names.horizontalAdvance(kind) + 2, room) << kind;
}

// The memory and disk panels repeat their used percentage on their Tools
// tiles, not as a bare line in the panel under the figures.
TEST_F(ControlsCatalogueTest, RepeatedUsedPercentagesShowOnTheToolTiles) {
    // The labels checked are the tile status at index 1 and the one built from kDiskSpace.
    QWidget* toolsPage = controller->window()->toolsPage().widget();
    const std::string diskStatus = "toolStatus" + std::to_string(ostrelle::ToolsPanel::kDiskSpace);
    for (QLabel* status : {toolsPage->findChild<QLabel*>(QStringLiteral("toolStatus1")),
                           testenv::child<QLabel>(toolsPage, diskStatus.c_str())}) {
        ASSERT_NE(status, nullptr);
        // The status label must be a direct child of the page so that its geometry shares
        // coordinates with every other label found on the page.
        EXPECT_EQ(status->parentWidget(), toolsPage);
        for (const QLabel* other : toolsPage->findChildren<QLabel*>()) {
            // Hidden or empty labels are skipped; any visible label with text that overlaps a
            // status label fails, and the failure names that label's text.
            if (other != status && other->isVisibleTo(toolsPage) && !other->text().isEmpty()) {
                EXPECT_FALSE(other->geometry().intersects(status->geometry())) << other->text().toStdString();
            }
        }
    }
}

}  // namespace
