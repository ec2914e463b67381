#pragma once
// The main window's side bar (the user, the four page buttons, the scan's
// count lines, the social buttons) and the bands across the top and foot of
// every page, with the status and help menus. Built and owned by MainWindow;
// main thread only.

class QLabel;
class QMenu;
class QWidget;

namespace controls {
class Heading;
class ScanningTopView;
class ViewTopBar;
}  // namespace controls

namespace ostrelle {

class RoundedImageView;
class TitledButton;

class SideBar {
public:
    RoundedImageView* imageUserPic = nullptr;
    QLabel* textUserName = nullptr;
    TitledButton* buttonSystemScan = nullptr;
    TitledButton* buttonStartup = nullptr;
    TitledButton* buttonTool = nullptr;
    TitledButton* buttonSetting = nullptr;
    TitledButton* buttonHelp = nullptr;
    TitledButton* buttonSettings = nullptr;
    TitledButton* buttonGooglePlus = nullptr;
    TitledButton* buttonTwitter = nullptr;
    TitledButton* buttonFacebook = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* statusMenu = nullptr;
    controls::ViewTopBar* topBarBottom = nullptr;
    controls::ScanningTopView* scanningTopView = nullptr;
    // Repainted whenever the chosen side-bar page changes.
    controls::Heading* heading = nullptr;
    // The last scan's issue and junk count lines under the page buttons.
    QLabel* textErrorScan = nullptr;
    QLabel* textJunkScan = nullptr;

    void buildMenus(QWidget* window);
    void build(QWidget* window);
    // Made after the pages, as the count lines always were.
    void buildCountLines();
};

}  // namespace ostrelle
