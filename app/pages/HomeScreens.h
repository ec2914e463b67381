#pragma once
// The System Scan page's screens: the page shows the main buttons over the
// home-screen tab view, whose items are the status rows with the progress
// ring or the last result, and the issue outline. The scan, the clean and the
// main button switch between them (HomeScreen, ResultArea). Built last, from
// the controls of the System Scan, scan result and clean result pages, which
// it moves in. Owned by MainWindow; main thread only.
#include "Page.h"
#include "PageTabView.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace controls {
class ViewBackgroundWhite;
class ViewBorderedInitializingAnim;
class ViewImageViewRiskMeter;
}  // namespace controls

namespace ostrelle {

class CleanResultPage;
class ScanResultPage;
class SideBar;
class SystemScanPage;

class HomeScreens {
public:
    // The pages whose controls the home screens take in.
    struct Needs {
        QWidget* window = nullptr;
        MainPageTabView* pages = nullptr;
        SideBar* sideBar = nullptr;
        SystemScanPage* scan = nullptr;
        ScanResultPage* issues = nullptr;
        CleanResultPage* cleaned = nullptr;
    };

    TabView<HomeScreen>* tabViewHomeScreen = nullptr;
    // The white ground of the home screens.
    controls::ViewBackgroundWhite* viewBackgroundWhiteHomeTab = nullptr;
    TabView<ResultArea>* tabScanAndResult = nullptr;
    QLabel* imageViewAppJunk = nullptr;
    QLabel* imageViewBinaryCutter = nullptr;
    QLabel* textFieldAppJunk = nullptr;
    QLabel* textFieldBinaryCutter = nullptr;
    QLabel* textFieldErorrsFoundOrFixedTitle = nullptr;
    QLabel* imageViewScanResultIcon = nullptr;
    QLabel* textFieldScanResult = nullptr;
    QLabel* textFieldScanResultATF = nullptr;
    QLabel* textTotalIssues = nullptr;
    QLabel* textTotalJunk = nullptr;
    QLabel* textFieldActivatedCleanedSizeFixed = nullptr;
    QLabel* textFieldActivatedCleanedSizeFixedFollowField = nullptr;
    QLabel* textFieldActivatedCleanedErrorsFixed = nullptr;
    QLabel* textFieldActivatedCleanedErrorsFixedFollowField = nullptr;
    // The risk scale on the clean result, with the result texts beside it.
    controls::ViewImageViewRiskMeter* imageViewRiskMeter = nullptr;
    controls::ViewBorderedInitializingAnim* viewInitAnimBordered = nullptr;
    // The clean box's title: the step under way.
    QLabel* textCleanStep = nullptr;
    // The clean's progress, 0 to 100, inside viewInitAnimBordered (where the
    // clean's status text textCleanAnim lies too).
    QProgressBar* cleanProgressIndi = nullptr;

    void build(const Needs& needs);
    // The page the System Scan, scan result and clean result pages all show.
    QWidget* view() const { return view_; }

    // The two shapes of the ring-or-result area: beside the ring (while a
    // run goes and after a scan), and after a clean across the middle of the
    // page, the computer's panel and the video making room, with the risk
    // scale under the header and summary (the cleaned size and count go
    // beside the scale).
    void layOutResultBesideRing();
    void layOutCleanResult();

private:
    Needs needs_;
    QWidget* view_ = nullptr;
};

}  // namespace ostrelle
