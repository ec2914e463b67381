#pragma once
// The main window's side bar (the user, the four page buttons, the scan's
// count lines, the social buttons) and the bands across the top and foot of
// every page, with the Help menu. The bands lie on the window beside the side
// bar; the side bar makes and styles them and tells what is clicked. Built and
// owned by MainWindow; main thread only.
#include <QFrame>
#include <QList>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QMenu;

namespace controls {
class Heading;
class ScanningTopView;
class ViewTopBar;
}  // namespace controls

namespace ostrelle {

struct AttributedString;
class RoundedImageView;
class TitledButton;

class SideBar : public QFrame {
    Q_OBJECT
public:
    // The four pages the side bar chooses, in its buttons' order.
    enum PageButton { SystemScanButton, FastStartupsButton, ToolsButton, SettingsButton };
    using ImageLookup = std::function<const QPixmap&(const std::string& name)>;

    // On the left of `window`, the bands across the window's top and foot.
    explicit SideBar(QWidget* window);

    // Titles, pictures and colours; `image` finds a picture by its file name.
    void applyLook(const ImageLookup& image);
    void showUser(const QPixmap& picture, const QString& name);
    // A page button (PageButton) shown as the chosen page's or as any other.
    void showPageChosen(int page, bool chosen, const ImageLookup& image);
    // The System Scan button's title, which follows the scan.
    void setSystemScanTitle(const AttributedString& title);
    // The last scan's count lines under the page buttons, and under them
    // `notRead`: what the counts do not cover ("Not All Read: Internet
    // Issues"; empty: nothing). Cleared, they show nothing.
    void showScanCounts(std::uint64_t issues, std::uint64_t junk, const QString& notRead = QString());
    void clearScanCounts();
    // The heading band follows the chosen page: repainted when it changes.
    void refreshHeading();
    // Its buttons in the order the keyboard reaches them: the four pages,
    // the top band's Help and Settings, the social buttons.
    QList<QWidget*> keyboardOrder() const;

    // The Help button's menu, filled by its owner and popped up under the button.
    QAction* addHelpMenuItem(const QString& title);
    void addHelpMenuSeparator();
    void clearHelpMenu();
    void showHelpMenu();

signals:
    void systemScanClicked();
    void fastStartupsClicked();
    void toolsClicked();
    // The side bar's Settings and the top band's.
    void settingsClicked();
    void helpClicked();
    void googlePlusClicked();
    void twitterClicked();
    void facebookClicked();

private:
    TitledButton* pageButton(int page) const;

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
    controls::ViewTopBar* topBarBottom = nullptr;
    controls::ScanningTopView* scanningTopView = nullptr;
    controls::Heading* heading = nullptr;
    QLabel* textErrorScan = nullptr;
    QLabel* textJunkScan = nullptr;
    QLabel* textNotReadScan = nullptr;
};

}  // namespace ostrelle
