#include "SideBar.h"

#include <QFrame>
#include <QMenu>

#include "MainWindow.h"
#include "MainWindowBuilding.h"
#include "RoundedImageView.h"
#include "ViewBackground.h"
#include "ViewTopBar.h"

namespace ostrelle {

void SideBar::buildMenus(QWidget* window) {
    statusMenu = new QMenu(window);
    helpMenu = new QMenu(window);
}

void SideBar::build(QWidget* window) {
    using namespace windowbuilding;
    auto* sideBar = new QFrame(window);
    sideBar->setGeometry(0, 0, 200, MainWindow::kContentHeight);
    sideBar->setAutoFillBackground(true);
    QPalette pal = sideBar->palette();
    pal.setColor(QPalette::Window, kSideBarColor);
    sideBar->setPalette(pal);

    imageUserPic = new RoundedImageView(sideBar);
    imageUserPic->setGeometry(75, 18, 50, 50);
    textUserName = makeLabel(sideBar, QRect(10, 74, 180, 20), Qt::AlignCenter);
    QPalette white = textUserName->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    textUserName->setPalette(white);

    TitledButton** sideButtons[] = {&buttonSystemScan, &buttonStartup, &buttonTool, &buttonSetting};
    int y = 120;
    for (TitledButton** button : sideButtons) {
        *button = makeButton(sideBar, QRect(0, y, 200, 44), kSideBarColor);
        (*button)->setTitleAlignment(Qt::AlignLeft);
        y += 44;
    }
    TitledButton** socialButtons[] = {&buttonGooglePlus, &buttonTwitter, &buttonFacebook};
    int x = 20;
    for (TitledButton** button : socialButtons) {
        *button = makeButton(sideBar, QRect(x, 484, 24, 24), QColor(255, 255, 255, 40));
        x += 32;
    }

    // The band across the top of every page, the scanning page included, with
    // the heading band along its lower edge: blue like the band until the
    // user first picks a page, pale yellow after.
    scanningTopView = new controls::ScanningTopView(window);
    scanningTopView->setGeometry(200, 0, 812, 40);
    const QColor band = scanningTopView->fillColor();
    buttonHelp = makeButton(scanningTopView, QRect(650, 8, 70, 24), band);
    buttonSettings = makeButton(scanningTopView, QRect(726, 8, 76, 24), band);
    heading = new controls::Heading(scanningTopView);
    heading->setGeometry(0, 36, 812, 4);

    topBarBottom = new controls::ViewTopBar(window);
    topBarBottom->setGeometry(200, 491, 812, 30);
}

void SideBar::buildCountLines() {
    using namespace windowbuilding;
    QWidget* sideBar = buttonSystemScan->parentWidget();
    textErrorScan = makeLabel(sideBar, QRect(0, 300, 200, 16), Qt::AlignCenter);
    textJunkScan = makeLabel(sideBar, QRect(0, 318, 200, 16), Qt::AlignCenter);
    for (QLabel* line : {textErrorScan, textJunkScan}) {
        QPalette pal = line->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        line->setPalette(pal);
    }
}

}  // namespace ostrelle
