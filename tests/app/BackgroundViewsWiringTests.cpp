// The main window's flat grounds and bordered panels: the home screens lie on
// white, the settings page on its pale panel with no border drawn, the
// cookies tab on its framed white ground, and the clean's initialising box is
// white with rounded corners.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <memory>

#include "Child.h"
#include "AppDelegate.h"
#include "MainWindow.h"
#include "Schedule.h"
#include "SettingsWindow.h"
#include "TestEnvironment.h"
#include "ViewBackground.h"
#include "ViewBordered.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;

QImage renderOn(QWidget& widget, const QColor& background) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == b.alpha();
}

class BackgroundViewsWiringTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        QGuiApplication::setQuitOnLastWindowClosed(false);
        fs::create_directories(testenv::scratch() / "Fixture.app" / "Contents" / "Resources");
        controller = std::make_unique<ostrelle::AppDelegate>(ostrelle::AppDelegate::Start::Plain,
                                                             testenv::scratch() / "Fixture.app");
        controller->awakeFromNib();
        controller->setSchedule(std::make_unique<ostrelle::Schedule>());
    }
    void TearDown() override {
        controller.reset();
        platform::Workspace::setProcRoot("/proc");
    }
    ostrelle::MainWindow& w() { return *controller->window(); }
    std::unique_ptr<ostrelle::AppDelegate> controller;
};

TEST_F(BackgroundViewsWiringTest, PanelsPaintTheirGrounds) {
    // Home screens: the white ground lies under everything on the page.
    controls::ViewBackgroundWhite* home = testenv::child<controls::ViewBackgroundWhite>(w(), "viewBackgroundWhiteHomeTab");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->parentWidget()->children().first(), home);
    EXPECT_EQ(home->size(), QSize(812, 451));
    EXPECT_TRUE(near(renderOn(*home, Qt::magenta).pixelColor(400, 440), Qt::white));

    // Settings: pale panel; the border colour and width are kept, no border
    // is drawn.
    ostrelle::SettingsPage& settings = controller->settingsWindow().page();
    EXPECT_EQ(&settings, &w().settingsPage());
    EXPECT_TRUE(near(settings.borderColor(), QColor(3, 95, 143)));
    EXPECT_FLOAT_EQ(settings.borderWidth(), 4.0f);
    settings.resize(812, 451);
    const QImage panel = renderOn(settings, Qt::magenta);
    for (QPoint p : {QPoint(0, 0), QPoint(2, 200), QPoint(811, 450)})
        EXPECT_TRUE(near(panel.pixelColor(p), QColor(238, 253, 255))) << p.x() << "," << p.y();

    // The cookies tab: white, a 1-point frame and a 4-point band at the top.
    controls::ViewBorderedCookiesTab* cookies = testenv::child<controls::ViewBorderedCookiesTab>(settings, "viewBorderedCookies");
    ASSERT_NE(cookies, nullptr);
    cookies->resize(792, 354);
    const QImage tab = renderOn(*cookies, Qt::magenta);
    const QColor blue(22, 151, 223);
    EXPECT_TRUE(near(tab.pixelColor(0, 200), blue));
    EXPECT_TRUE(near(tab.pixelColor(791, 200), blue));
    EXPECT_TRUE(near(tab.pixelColor(3, 353), blue));
    EXPECT_TRUE(near(tab.pixelColor(3, 3), blue));
    EXPECT_TRUE(near(tab.pixelColor(3, 4), Qt::white));
}

TEST_F(BackgroundViewsWiringTest, InitialisingBoxIsWhiteWithRoundedCorners) {
    controls::ViewBorderedInitializingAnim* box = testenv::child<controls::ViewBorderedInitializingAnim>(w(), "viewInitAnimBordered");
    ASSERT_NE(box, nullptr);
    const QImage image = renderOn(*box, Qt::magenta);
    EXPECT_TRUE(near(image.pixelColor(box->width() / 2, 5), Qt::white));
    EXPECT_TRUE(near(image.pixelColor(0, 0), Qt::magenta));
    EXPECT_TRUE(near(image.pixelColor(box->width() - 1, box->height() - 1), Qt::magenta));
}

}  // namespace
