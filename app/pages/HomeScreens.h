#pragma once
// The System Scan page: the home screens (the status rows with the progress
// ring or the last result, and the issue outline) under the main button, its
// companion link and the path line; plus the box a running clean shows over
// the result area. The System Scan, scan result and clean result pages are
// this one page. It styles its own controls and is told what to show; the
// main button part, the results and the run decide. Owned by MainWindow; main
// thread only.
#include <QList>
#include <QWidget>

#include <cstdint>

#include "Page.h"
#include "PageTabView.h"

class QLabel;
class QPixmap;
class QProgressBar;

namespace controls {
class HoverButton;
class UnderlineButton;
class UnderlineButtonSpecs;
class ViewBackgroundWhite;
class ViewBorderedInitializingAnim;
class ViewTransparent;
}  // namespace controls

namespace ostrelle {

class BrowserCleanerSet;
class LinkSwapGuard;

class ScanResultPage;
class SystemScanPage;

class HomeScreens final : public QWidget {
    Q_OBJECT
public:
    // Shows itself as the System Scan, scan result and clean result pages of
    // `pages`; the clean's box lies on `window` while hidden.
    HomeScreens(QWidget* window, MainPageTabView& pages);

    // The two screens, with their own intents.
    SystemScanPage& statusRows() { return *rows_; }
    const SystemScanPage& statusRows() const { return *rows_; }
    ScanResultPage& issueList() { return *issues_; }
    const ScanResultPage& issueList() const { return *issues_; }

    void showScreen(HomeScreen screen);
    std::optional<HomeScreen> shownScreen() const;

    // ---- the main button and its companion link
    int mainButtonState() const;
    void setMainButtonState(int state);
    void setMainButtonAfterScanning(bool afterScanning, std::uint64_t issuesFound);
    bool mainButtonContinuesAfterScan() const;
    int linkState() const;
    // Where "Scan Again" takes the place of "Skip" it takes no click or key
    // meant for Skip (LinkSwapGuard).
    void setLinkState(int state);
    // The moment after such a swap is over.
    bool linkTakesClicks() const;
    void setLinkShown(bool shown);
    void setLinkEnabled(bool enabled);
    bool isLinkShown() const;
    // What a run started from the button or the link names as its sender.
    const void* mainButtonSender() const;
    const void* linkSender() const;
    // The button's three pictures and the overlay counter the buttons ask
    // before they take a click.
    void setMainButtonImages(const QPixmap* green, const QPixmap* orange, const QPixmap* blue);
    void setOverlayCounter(controls::ViewTransparent* overlay);

    // The controls the keyboard reaches first, in order: the main button, its
    // companion, the note of what a clean left and its link, and the result
    // list.
    QList<QWidget*> keyboardOrder() const;

    // ---- the path a run looks at
    void setProgressText(const QString& path);
    QString progressText() const;

    // ---- the clean's box over the result area
    void setCleanStep(const QString& step);
    void setCleanStatus(const QString& status);
    void setCleanProgress(int percent);
    bool cleanBoxShown() const;
    // Puts the box (and the companion link, which must still take its
    // clicks) on `overlay`; false when the box lies on an overlay already.
    bool putCleanBoxOn(controls::ViewTransparent* overlay);
    // Takes them back; the overlay they lay on, or none when the box lay on
    // none.
    controls::ViewTransparent* takeCleanBoxBack();
    // Hand-over: the category animations play the please-wait frames in the
    // box's upper part.
    QWidget* cleanBox() const;

signals:
    // `control` is the control clicked (its tag tells it apart).
    void mainButtonClicked(QObject* control);
    void linkClicked(QObject* control);

private:
    QWidget* window_;
    controls::ViewBackgroundWhite* viewBackgroundWhiteHomeTab_ = nullptr;
    TabView<HomeScreen>* tabViewHomeScreen_ = nullptr;
    SystemScanPage* rows_ = nullptr;
    ScanResultPage* issues_ = nullptr;
    controls::HoverButton* buttonHoverMain_ = nullptr;
    controls::UnderlineButton* buttonUnderlineMain_ = nullptr;
    controls::UnderlineButtonSpecs* buttonFullSpecs_ = nullptr;
    LinkSwapGuard* linkGuard_ = nullptr;
    QLabel* progressTextParth_ = nullptr;
    controls::ViewBorderedInitializingAnim* viewInitAnimBordered_ = nullptr;
    QLabel* textCleanStep_ = nullptr;
    QLabel* textCleanAnim_ = nullptr;
    QProgressBar* cleanProgressIndi_ = nullptr;
    // Where the companion link lies while the clean's box is not shown.
    QRect linkFrame_;

    void buildCleanBox();
};

// The path a browser cleaner tells while no run watches it, shown by the
// home screens as it comes (the cleaners tell it from the worker).
void connectView(BrowserCleanerSet& cleaners, HomeScreens& home);

}  // namespace ostrelle
