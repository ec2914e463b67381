#pragma once
// The System Scan page's own controls: the category pictures and counts, the
// computer's panel, the progress ring, the video, the last scan's summary, the
// maker's other applications and the main buttons. Built first as a page of
// its own; the home screens then take its controls in (HomeScreens). Owned
// by MainWindow; main thread only.
#include "Page.h"
#include "PageTabView.h"

class QFrame;
class QLabel;
class QWidget;

namespace controls {
class HoverButton;
class JESCircularProgressView;
class UnderlineButton;
class UnderlineButtonSpecs;
class ViewTopBar;
}  // namespace controls

namespace ostrelle {

class TitledButton;

class SystemScanPage {
public:
    controls::HoverButton* buttonHoverMain = nullptr;
    controls::UnderlineButton* buttonUnderlineMain = nullptr;
    controls::UnderlineButtonSpecs* buttonFullSpecs = nullptr;
    controls::JESCircularProgressView* circularIndicator1 = nullptr;
    QLabel* textScanProcess = nullptr;
    QLabel* textPercentages = nullptr;
    QLabel* progressTextParth = nullptr;
    QLabel* imageViewJunkFiles = nullptr;
    QLabel* imageViewInternetIssues = nullptr;
    QLabel* imageViewPCHistory = nullptr;
    QLabel* imageViewTrashFiles = nullptr;
    QLabel* textFieldCountJunkFiles = nullptr;
    QLabel* textFieldCountInternetIssues = nullptr;
    QLabel* textFieldCountPCHistory = nullptr;
    QLabel* textFieldCountTrashFiles = nullptr;
    QWidget* avPlayerView = nullptr;
    // "Last Scan: <date>" of the last scan that ended.
    QLabel* mainLastScanText = nullptr;
    // The issue summary of the last scan: its count line, picture, the box
    // shown while issues remain, and the advice under it.
    QLabel* mainIssuesDetailText = nullptr;
    QLabel* mainImage = nullptr;
    QFrame* mainSomeIssueBox = nullptr;
    QLabel* mainErrDescText = nullptr;
    // The maker's other applications: the name of each, whether it is
    // installed, and its Open or Download button.
    QLabel* solution1Name = nullptr;
    QLabel* solution2Name = nullptr;
    QLabel* solution1Text = nullptr;
    QLabel* solution2Text = nullptr;
    TitledButton* solution1Button = nullptr;
    TitledButton* soloution2Button = nullptr;
    controls::ViewTopBar* topBarComputerInfo = nullptr;
    QLabel* imageViewComputerIcon = nullptr;
    QLabel* textFieldComputerName = nullptr;
    QLabel* textFieldComputerModel = nullptr;
    QLabel* textFieldComputerCPUType = nullptr;
    QLabel* textFieldComputerCPUCores = nullptr;
    QLabel* textFieldComputerRAMSize = nullptr;
    QLabel* textFieldComputerOSVersion = nullptr;
    TitledButton* buttonCancelScan = nullptr;
    TitledButton* buttonContinue = nullptr;
    TitledButton* buttonFixIssues = nullptr;

    void build(MainPageTabView& pages);
    // The page its controls were made on: the status rows of the home screens.
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

}  // namespace ostrelle
