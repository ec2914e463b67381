#pragma once
// The results part: what the System Scan page shows of a scan and a clean.
// It owns the page's four states - scanning, after a scan, cleaning, after a
// clean - with the status word of each category row, the issue counter, the
// result header and summary, the side bar's count lines, the overlay shown
// while a clean starts, and the two parts it is made of: the issue outline
// and the main button with the box under it. The scan result tree is the
// scan's, changed through its verbs; what it tells other parts goes out by its
// signals; the runs' figures are read through ScanFigures and CleanFigures; the end of a scan comes as its outcome (showScanEnd). It
// owns whether the schedule must wait (busy).
//
// Main thread only; the scan and the clean reach it through their signals
// (rows, the path they are at, counts, the clean box's text and bar, a scan's
// start and end), connected once by the controller, as are its own signals.
#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "IssueOutline.h"
#include "MainButton.h"
#include "PlistValue.h"
#include "ResultTree.h"
#include "Run.h"
#include "RunFigures.h"
#include "TitledButton.h"

class QLabel;

namespace ostrelle {

class MainWindow;
class Presets;
class TreeReading;
struct LeftInPlace;

class Results : public QObject {
    Q_OBJECT

public:
    // Values, read-only figures and the window; what the part tells others
    // goes out by its signals.
    struct Needs {
        MainWindow* window = nullptr;
        // The scan result tree: the outline marks it, the rest reads it.
        ResultTree& tree;
        // The bundle the program runs from; its images lie in Contents/Resources
        // (none named: every image is a null one).
        std::filesystem::path bundle;
        // The text styles of the result screens (filled at window set-up;
        // until then a status word leaves its field as it is).
        const TextAttributes* ta16 = nullptr;
        const TextAttributes* taRed = nullptr;
        const TextAttributes* taGreen = nullptr;
        const TextAttributes* taBlue = nullptr;
        const TextAttributes* taOrange = nullptr;
        // The scan (issues it found, a stop asked for, running, the
        // schedule's) and the clean (what the last one fixed and left, a
        // stop asked for).
        const ScanFigures* scan = &ScanFigures::none();
        const CleanFigures* clean = &CleanFigures::none();
    };

    explicit Results(Needs needs);
    ~Results();

    IssueOutline& outline() { return outline_; }
    // A category row (0 to 4, in tree order) of a running scan or clean: its
    // status word and, unless `image` is empty, its picture.
    void showRow(int row, const QString& image, const QString& text);
    // Every row "Skipped" with the info picture, and no issue counted.
    void showEveryRowSkipped();
    // The path a running scan or clean is at, when it tells one.
    void showProgressPath(const std::string& path);
    // A scan starts: the scan page with its ring, the side bar's System Scan
    // selected, the main button no longer after a scan.
    void showScanStarting();
    // The issue counter of the scan page: the issues a running scan found, or
    // those a running clean fixed.
    void showIssueCount(std::uint64_t count);
    // The clean box's status text (empty: none) and its bar (0 to 100).
    void showCleanText(const QString& text);
    void showCleanProgress(int value);
    // A scan's end: the date of the last scan, the box under the main button,
    // the page for what it found, the outline's marks and rows, the ring at 0.
    void showScanEnd(const ostrelle::RunOutcome& outcome);
    // A clean's result page, and the box under the main button telling the
    // issues it left.
    void showCleanResult(std::uint64_t issuesLeft);
    // During a clean: the category on `row` left something in place, or
    // could not read it, for the reasons `text` tells; the result page lists
    // each distinct text of a row.
    void noteLeftInPlace(int row, const QString& text);
    // During a clean: the entries the category on `row` left, each with why,
    // the first of `total` (0: as many as given); the result page's note
    // opens the list of them.
    void noteLeftEntries(int row, const QList<QPair<QString, QString>>& entries, quint64 total = 0);

    MainButton& mainButton() { return mainButton_; }

    // The status word of each category row, in the colour the word selects.
    void setTextFieldJunkFiles(const QString& text);
    void setTextFieldInternetIssues(const QString& text);
    void setTextFieldTrashFiles(const QString& text);
    void setTextFieldAppJunk1(const QString& text);
    void setTextFieldBinaryCutter1(const QString& text);

    // The page states.
    void setUIELementsForScanning();
    // A scan's end as `outcome` tells it (found something, or nothing).
    void setUIElementsAfterScanning(const ostrelle::RunOutcome& outcome);
    void setUIElementsAfterScanningNothingFound(const ostrelle::RunOutcome& outcome);
    void setUIELementsForCleaning();
    // A clean's result page as the clean's figures tell it, or as `clean`
    // tells it.
    void setUIElementsAfterCleaning();
    void setUIElementsAfterCleaning(const CleanFigures& clean);
    void showCleanInitializingAnimation();
    void stopCleanInitializingAnimation();
    void showCleanInitializing(bool on) { on ? showCleanInitializingAnimation() : stopCleanInitializingAnimation(); }
    // The side bar's two count lines under System Scan: of `issuesLeft`, the
    // junk files are those the result tree still counts in "Junk Files".
    void setSideBarCounts(std::uint64_t issuesLeft);
    // The clean box's title: the category the clean is on.
    void showCleanStep(int root);
    // The result list of the last scan, with "Fix Errors" and "Cancel".
    void showResultTab();

    // The local date and time as the page shows it ("dd/mm/yyyy H:MM").
    QString curentDate() const;
    // "CFBundleShortVersionString" of the main bundle, if any.
    std::optional<std::string> appVersion() const;
    // Whole calendar days from the start of `from`'s day to the start of
    // `to`'s day in local time; 1000 when `from` is missing.
    static std::int64_t daysBetweenDate(const std::optional<QDateTime>& from, const QDateTime& to);

    // Gives the outline, the result screens and the main buttons their
    // looks and actions (window set-up).
    void setUpIssueOutlineAndResultScreens();
    void setUpResultScreensAndMainButtons();

    // Whether the schedule must wait: a scan or a clean on the page, or a
    // dialog shown. The last of the two to change decides.
    bool busy() const { return busy_; }
    // The overlay counter's report: any dialog shown.
    void noteDialogsShown(bool anyShown) { setBusy(anyShown); }

signals:
    // The main button asks for a scan or a clean; `sender` is the control.
    void scanAsked(const void* sender);
    void cleanAsked(const void* sender);
    // busy() was set (told on every setting, changed or not).
    void busyChanged(bool busy);
    // The run prompts (process running, skip scan, skip clean) no longer
    // apply: the run they speak of has ended.
    void runPromptsOutdated();
    // The page shows a run: its video plays; the clean's waiting frames
    // start and stop with the overlay of a clean being prepared.
    void scanVideoWanted();
    void cleanVideoWanted();
    void cleanPreparingShown();
    void cleanPreparingHidden();
    // The percentage ring goes back to 0.
    void ringCleared();
    // A scan's result page is up (after issues were found).
    void scanResultShown();
    // The usage report: the scan's outcome, a chance to send it, the
    // "Continue" click.
    void scanOutcomeNoted(bool completed);
    void usageReportDue();
    void continueClicked();
    // The date a scan ended, as the tag store keeps it ("lastScanDate").
    void lastScanDated(const std::string& date);

private:
    // An image of the bundle by name (a null image when missing).
    const QPixmap& picture(const std::string& name) const;
    void setBusy(bool busy);
    const TextAttributes& statusAttributes(const QString& word) const;
    void showStatusWord(int row, const QString& word) const;
    // Every row: the same word and the waiting icon.
    void resetRows(const QString& word);
    // Each row showing the count of a category whose count a stop cut short
    // (what it reached, not what is there) reads as every row a stop cut
    // short does: orange, with the info picture.
    void markCountsCutShort(const TreeReading& tree);
    // After a clean: something marked is still there in a category it went
    // through (noted left in place, or counted in the tree).
    bool markedLeft(const TreeReading& tree) const;

    // ---- a clean's end page, in the order setUIElementsAfterCleaning shows it
    // What its head says, as the clean's figures and the tree tell it.
    struct CleanHead;
    CleanHead cleanHead(const CleanFigures& clean, const TreeReading& tree) const;
    // The page, out of the clean's states.
    void showCleanEndPage();
    // The header, its bar, picture and summary.
    void showCleanHead(const CleanHead& head);
    // What each category left in place, with why; a category's entries.
    void showLeftInPlace(const TreeReading& tree);
    LeftInPlace leftInPlaceOf(std::size_t row, const TreeReading& tree) const;
    // The main button and its companion after a clean.
    void showCleanEndControls();

    Needs n_;
    bool busy_ = false;
    IssueOutline outline_;
    MainButton mainButton_;
    // What each category row left in place in the running clean, and why:
    // each distinct note once, in order.
    std::array<QStringList, 5> leftInPlace_;
    // Each entry each row left, with why, in order, and how many it left.
    std::array<QList<QPair<QString, QString>>, 5> leftEntries_;
    std::array<quint64, 5> leftTotals_{};
    // An automatic scan runs (cleared when a scan ends).
    std::atomic<bool> autoScanRunning_{false};
    // Work queued for a later turn of the main loop checks this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
