// The catalogued look of the update prompts, the about panel and their
// buttons, checked on rendered images: frames on the overlay, the filled
// captions with their trailing blanks, the close buttons' artwork, the
// panel's frame and the version text's colour.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "AppDelegate.h"
#include "ButtonSiteLink.h"
#include "CookieSettingsPage.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "MainWindow.h"
#include "SmallImageButton.h"
#include "TestEnvironment.h"
#include "UpdateFlow.h"
#include "WebLinks.h"

namespace {

using namespace ostrelle;

bool catalogueNear(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool hasPixelNear(const QImage& image, const QColor& color, int tolerance = 30) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (catalogueNear(image.pixelColor(x, y), color, tolerance)) return true;
    return false;
}

class ControlsCatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        controller = std::make_unique<AppDelegate>();
        // The built product's artwork.
        controller->setMainBundlePath(testenv::productBundle());
        controller->awakeFromNib();
    }
    std::unique_ptr<AppDelegate> controller;
};

const QColor kFilledCaption = QColor::fromRgbF(0.34901960784313724f, 0.7607843137254902f, 0.8470588235294118f);

TEST_F(ControlsCatalogueTest, DialogFramesOnTheOverlay) {
    UpdateFlow& update = controller->updateFlow();
    WebLinks& links = controller->webLinks();
    const struct {
        QWidget* view;
        QRect cocoa;
    } frames[] = {
        {update.viewUpdatePrompt(), QRect(213, 55, 585, 420)},
        {update.viewNoUpdatePrompt(), QRect(266, 173, 480, 174)},
        {links.viewAboutPanel(), QRect(193, 82, 625, 357)},
    };
    const QRect overlay(0, 0, MainWindow::kContentWidth, MainWindow::kContentHeight);
    for (const auto& f : frames) {
        EXPECT_EQ(f.view->geometry(), controls::qtFrameFromCocoa(f.cocoa, MainWindow::kContentHeight));
        EXPECT_TRUE(overlay.contains(f.view->geometry()));
    }
    EXPECT_TRUE(update.textFieldVersionInfo->text().isEmpty());
    EXPECT_TRUE(update.textViewReleaseNotes->toPlainText().isEmpty());
    EXPECT_TRUE(links.textFieldAboutPanelVersion->text().isEmpty());
}

TEST_F(ControlsCatalogueTest, ButtonTitlesAndTheirFilledLook) {
    UpdateFlow& update = controller->updateFlow();
    WebLinks& links = controller->webLinks();
    const struct {
        controls::HoverButtonSettingsApply* button;
        const char* title;
    } buttons[] = {
        {update.buttonUpdatePromptCancel, "Cancel "},
        {update.buttonUpdatePromptUpdate, "Update"},
        {update.buttonNoUpdatePromptOk, "OK "},
        {links.buttonAboutPanelOK, "OK "},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->title(), QString::fromUtf8(b.title));
        // Trailing blank or not, these captions are drawn on the turquoise fill.
        const QImage look = b.button->grab().toImage();
        EXPECT_TRUE(catalogueNear(look.pixelColor(2, 2), kFilledCaption)) << b.title;
        EXPECT_TRUE(hasPixelNear(look, Qt::white)) << b.title << ": caption drawn";
    }
}

TEST_F(ControlsCatalogueTest, CloseButtonsShowThePanelCloseArtwork) {
    const QImage normal = controller->bundleImage("Close Button Normal.png").toImage();
    ASSERT_FALSE(normal.isNull());
    UpdateFlow& update = controller->updateFlow();
    for (controls::SmallImageButton* button :
         {update.buttonUpdatePromptClose, update.buttonNoUpdatePromptClose, controller->webLinks().buttonAboutPanelClose}) {
        const QImage look = button->grab().toImage().scaled(normal.size());
        // Off the cross: the ring's grey; at the centre: the white cross.
        EXPECT_TRUE(catalogueNear(look.pixelColor(3, 9), normal.pixelColor(3, 9)));
        EXPECT_TRUE(catalogueNear(look.pixelColor(8, 8), QColor(Qt::white), 40));
    }
}

TEST_F(ControlsCatalogueTest, AboutPanelFrameVersionColourAndSiteLink) {
    WebLinks& links = controller->webLinks();
    const QImage panel = links.viewAboutPanel()->grab().toImage();
    const QColor steelBlue = QColor::fromRgbF(0.3137f, 0.5804f, 0.7216f);
    EXPECT_TRUE(catalogueNear(panel.pixelColor(1, panel.height() / 2), steelBlue, 20));
    EXPECT_TRUE(catalogueNear(panel.pixelColor(panel.width() / 2, 30), QColor(236, 236, 236), 4));

    links.textFieldAboutPanelVersion->setText(QStringLiteral("Version: 1.0"));
    EXPECT_TRUE(hasPixelNear(links.textFieldAboutPanelVersion->grab().toImage(), steelBlue, 40));
    EXPECT_EQ(controls::ButtonSiteLink::siteAddress(), QStringLiteral("www.zelvanesoftware.com"));
    EXPECT_TRUE(hasPixelNear(links.buttonAboutPanelSiteLink->grab().toImage(), steelBlue, 40));
}

TEST_F(ControlsCatalogueTest, CookieSendButtonsShowTrianglesAndStartDisabled) {
    CookieSettingsPage* page = controller->cookieSettingsPage();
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

}  // namespace
