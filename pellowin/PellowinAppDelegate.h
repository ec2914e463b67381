#pragma once
// Pellowin's controller on the tool shell: the home page with its two tiles,
// the results page with the groups outline, the top box and the action
// buttons, and the scan and removal threads behind them.
//
// Threads: everything here runs on the main thread except the scan thread
// and the removal thread. They only read their own inputs, bump counters in
// atomics and post owned values to the main thread without waiting; every
// start, Back, Home and quit stops a running thread and joins it before what
// it uses is freed.
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "DigestScan.h"
#include "DuplicateRemoval.h"
#include "DuplicatesModel.h"
#include "ToolShell.h"

class QCheckBox;
class QLabel;
class QListView;
class QStringListModel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace toolkit {
class ButtonHoverSimple;
}

namespace pellowin {

class ButtonHoverComplex;

class AppDelegate : public toolkit::ToolShell {
public:
    explicit AppDelegate(toolkit::ShellServices services = toolkit::ShellServices::standard());
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationDidFinishLaunching() override;
    bool windowShouldClose() override;

    // Pages and buttons.
    void showPellowin();
    void bringMainWindowToFront();
    void buttonScanClicked();  // also both tiles
    void scanFolderAtPath(const std::string& path);
    void buttonHomeTreePageClicked();
    void buttonBackTreePageClicked();
    void buttonHomeMainPageClicked() { home(); }
    void buttonTopCheckBoxClicked();
    void buttonCleanClicked();
    void buttonMoveToTrashClicked();
    void ok();
    void launchMainApp();

    // Marks, counts and enabling.
    void reflectToTopCheckBox();
    void countMarkedFilesAndSize();
    void enableOrDisableButtonTopCheckBox();
    void enableOrDisableCleanButton();
    void reloadOutlineView();

    // The bring-to-front marker beside Pellowin's bundle.
    std::filesystem::path bringFrontFile() const;
    void checkBringFrontFile();

    // For the window's tests.
    bool scanning() const { return scanning_.load(); }
    int scansEnded() const { return scansEnded_; }
    bool removing() const { return removalThread_.joinable() && !removalDone_; }
    DuplicatesModel& model() { return model_; }
    QCheckBox* buttonTopCheckBox() const { return buttonTopCheckBox_; }
    QPushButton* buttonScan() const { return buttonScan_; }
    QPushButton* buttonClean() const { return buttonClean_; }
    QPushButton* buttonMoveToTrash() const { return buttonMoveToTrash_; }
    toolkit::ButtonHoverSimple* buttonHomeMainPage() const { return buttonHomeMainPage_; }
    toolkit::ButtonHoverSimple* buttonHomeTreePage() const { return buttonHomeTreePage_; }
    toolkit::ButtonHoverSimple* buttonBackTreePage() const { return buttonBackTreePage_; }
    QLabel* textFieldMarkStatus() const { return textFieldMarkStatus_; }
    QLabel* textFieldETA() const { return textFieldETA_; }
    QLabel* textFieldProgressInfo() const { return textFieldProgressInfo_; }
    QWidget* resultPanel() const { return resultPanel_; }
    QLabel* noOfFileResult() const { return noOfFileResult_; }
    QLabel* sizeResult() const { return sizeResult_; }
    // What a removal left in place, and why (empty when everything went).
    QLabel* notRemovedResult() const { return notRemovedResult_; }
    QStringListModel* notRemovedPaths() const { return notRemovedPaths_; }
    QTreeView* outlineView() const { return outlineView_; }
    QString lastTabID() const { return lastTabID_; }
    ButtonHoverComplex* buttonScanDrive() const { return buttonScanDrive_; }
    ButtonHoverComplex* buttonScanFolder() const { return buttonScanFolder_; }
    // Reader threads for the next scan (0: the scan thread reads alone).
    void setReaderThreads(unsigned threads) { readerThreads_ = threads; }
    VolumeMute& volumeMute() { return *volumeMute_; }
    void setVolumeMute(std::unique_ptr<VolumeMute> mute) { volumeMute_ = std::move(mute); }

    // Progress texts (any counts, even inconsistent ones, give sane texts).
    static QString percentDone(std::uint64_t done, std::uint64_t total);
    static double remainingSeconds(double elapsed, std::uint64_t done, std::uint64_t total);

private:
    void buildWindow();
    void buildResultPanel();
    void openScanPanel();
    void stopScan();
    void stopRemoval();
    void flushFound();
    void disableUIElementsForScan();
    void enableUIElementsAfterScan(bool aborted);
    void updateScanProgress();
    void emptyResults();
    void startRemoval(RemovalMode mode);
    void updateRemovalProgress();
    void finishRemoval(RemovalMode mode);
    void showRemovalResult(const RemovalRun& run);
    void tabSelected();

    bool awoken_ = false;
    std::unique_ptr<QWidget> mainWindow_;
    toolkit::TabView* tabViewMain_ = nullptr;
    ButtonHoverComplex* buttonScanDrive_ = nullptr;
    ButtonHoverComplex* buttonScanFolder_ = nullptr;
    toolkit::ButtonHoverSimple* buttonHomeMainPage_ = nullptr;
    toolkit::ButtonHoverSimple* buttonHomeTreePage_ = nullptr;
    toolkit::ButtonHoverSimple* buttonBackTreePage_ = nullptr;
    QPushButton* buttonScan_ = nullptr;
    QPushButton* buttonClean_ = nullptr;
    QPushButton* buttonMoveToTrash_ = nullptr;
    QCheckBox* buttonTopCheckBox_ = nullptr;
    QTreeView* outlineView_ = nullptr;
    QProgressBar* progressIndicatorTreePage_ = nullptr;
    QLabel* textFieldMarkStatus_ = nullptr;
    QLabel* textFieldETA_ = nullptr;
    QLabel* textFieldProgressInfo_ = nullptr;
    QPointer<QWidget> resultPanel_;
    QLabel* noOfFileResult_ = nullptr;
    QLabel* sizeResult_ = nullptr;
    QLabel* notRemovedResult_ = nullptr;
    QListView* notRemovedList_ = nullptr;
    QStringListModel* notRemovedPaths_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* launchButton_ = nullptr;

    DuplicatesModel model_;
    QString lastTabID_ = QStringLiteral("1");
    int tabIdChangeCount_ = 1;

    // Scan.
    std::atomic<bool> abortScan_{false};
    std::atomic<bool> scanning_{false};
    std::unique_ptr<DigestScan> digestScan_;
    std::thread scanThread_;
    std::mutex pendingMutex_;
    std::vector<DuplicateFound> pendingFound_;
    bool flushPosted_ = false;
    std::uint64_t scanGeneration_ = 0;
    double digestStart_ = 0;
    unsigned readerThreads_ = DigestScan::defaultReaderThreads();
    int scansEnded_ = 0;
    std::unique_ptr<platform::Timer> progressTimer_;

    // Removal.
    std::atomic<bool> abortClean_{false};
    std::unique_ptr<RemovalRun> removalRun_;
    std::thread removalThread_;
    bool removalDone_ = true;
    double removalStart_ = 0;
    std::unique_ptr<VolumeMute> volumeMute_;

    std::unique_ptr<platform::Timer> bringFrontTimer_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pellowin
