#pragma once
// The scan result and clean result pages' controls. Each is built as a page
// of its own; the home screens then take in the controls they show (the
// header, the error count, the issue outline and its description, the clean's
// status text) and the rest stays hidden with the old page. Owned by
// MainWindow; main thread only.
#include "Page.h"
#include "PageTabView.h"

class QLabel;
class QTreeWidget;
class QWidget;

namespace controls {
class ViewTopBar;
}

namespace ostrelle {

class TitledButton;

class ScanResultPage {
public:
    controls::ViewTopBar* topBarScanResult = nullptr;
    controls::ViewTopBar* topBarScanResultATF = nullptr;
    QLabel* textFieldScanResultHeader = nullptr;
    QLabel* textFieldScanResultATFHeader = nullptr;
    QLabel* textFieldErrorCount = nullptr;
    QLabel* textFieldIssuesDescription = nullptr;
    QTreeWidget* outlineViewIssuesDetails = nullptr;
    TitledButton* mainFixButton = nullptr;
    TitledButton* mainScanButton = nullptr;
    TitledButton* mainZeroScanButton = nullptr;

    void build(MainPageTabView& pages);
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

class CleanResultPage {
public:
    controls::ViewTopBar* topBarCleanResult = nullptr;
    QLabel* textFieldCleanResultHeader = nullptr;
    QLabel* textCleanAnim = nullptr;
    TitledButton* buttonStartOver = nullptr;

    void build(MainPageTabView& pages);
    QWidget* view() const { return view_; }

private:
    QWidget* view_ = nullptr;
};

}  // namespace ostrelle
