// The results part (Results.h): the System Scan page's states, status words,
// counts and the clean's starting overlay. Main thread only.
#include "Results.h"

#include <QStringList>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <utility>

#include "Bundle.h"
#include "Calendar.h"
#include "Clock.h"
#include "ColouredText.h"
#include "DisplayName.h"
#include "Drawing.h"
#include "Images.h"
#include "MainWindow.h"
#include "CleanTally.h"
#include "NotReadText.h"
#include "RunValues.h"
#include "SizeText.h"
#include "Threads.h"
#include "TreeReading.h"
#include "ViewTransparent.h"

namespace ostrelle {

namespace {

using drivers::nodeNumber;

const char* const kExplanation =
    "Ostrelle has found all the errors that are affecting your Mac, as listed on the left side. It\u2019s "
    "recommended to select all the errors and repair them, however you can also select and clean as per "
    "your preference.";

QColor deviceRgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// The side-bar title colour of the selected page.
const QColor kSideBarSelected = QColor::fromRgbF(17 / 255.0f, 82 / 255.0f, 126 / 255.0f);

// A style given by pointer; none until window set-up.
const TextAttributes& styleOf(const TextAttributes* attributes) {
    static const TextAttributes none;
    return attributes ? *attributes : none;
}

}  // namespace

Results::Results(Needs needs)
    : n_(std::move(needs)),
      outline_(IssueOutline::Needs{.window = n_.window,
                                   .tree = n_.tree,
                                   .image = [this](const std::string& name) -> const QPixmap& { return picture(name); }}),
      mainButton_(MainButton::Needs{.window = n_.window,
                                    .tree = n_.tree.nodes(),
                                    .bundle = n_.bundle,
                                    .taOrange = n_.taOrange,
                                    .scanFigures = n_.scan}) {
    // A run names the control it was asked for by as its sender.
    const auto sender = [this](MainButton::Control from) -> const void* {
        const HomeScreens& home = n_.window->homeScreens();
        return from == MainButton::Control::Link ? home.linkSender() : home.mainButtonSender();
    };
    connect(&mainButton_, &MainButton::scanAsked, this,
            [this, sender](MainButton::Control from) { emit scanAsked(sender(from)); });
    connect(&mainButton_, &MainButton::cleanAsked, this,
            [this, sender](MainButton::Control from) { emit cleanAsked(sender(from)); });
    connect(&mainButton_, &MainButton::resultListAsked, this, &Results::showResultTab);
}

Results::~Results() = default;

const QPixmap& Results::picture(const std::string& name) const { return platform::imageInBundle(n_.bundle, name); }

void Results::setBusy(bool busy) {
    busy_ = busy;
    emit busyChanged(busy);
}

// ---- status words

// Which attribute set a status word is shown in.
const TextAttributes& Results::statusAttributes(const QString& word) const {
    static const QStringList blue = {QStringLiteral("To Be Scanned"), QStringLiteral("Scanning"),
                                     QStringLiteral("To Be Cleaned"), QStringLiteral("Cleaning")};
    static const QStringList green = {QStringLiteral("0"), QStringLiteral("Cleaned"),
                                      QStringLiteral("No Errors/Issues")};
    if (blue.contains(word)) return styleOf(n_.taBlue);
    // A category a stop cut short reads "N Cleaned": what it fixed before it
    // was stopped, orange as an interrupted step.
    // One the scan never counted is as unknown as one skipped.
    if (word == QStringLiteral("Skipped") || word == QStringLiteral("Not Scanned") ||
        (word.endsWith(QStringLiteral(" Cleaned")) && word.front().isDigit()))
        return styleOf(n_.taOrange);
    if (green.contains(word)) return styleOf(n_.taGreen);
    return styleOf(n_.taRed);
}

void Results::showStatusWord(int row, const QString& word) const {
    const TextAttributes& attributes = statusAttributes(word);
    // Attribute sets are made at window set-up; before that the row stays.
    if (!attributes.foreground) return;
    n_.window->systemScanPage().showRowStatus(row, word, *attributes.foreground, attributes.font);
}

void Results::setTextFieldJunkFiles(const QString& text) { showStatusWord(engine::kJunkFilesRoot, text); }
void Results::setTextFieldInternetIssues(const QString& text) { showStatusWord(engine::kInternetIssuesRoot, text); }
void Results::setTextFieldTrashFiles(const QString& text) { showStatusWord(engine::kTrashFilesRoot, text); }
void Results::setTextFieldAppJunk1(const QString& text) { showStatusWord(engine::kApplicationJunkRoot, text); }
void Results::setTextFieldBinaryCutter1(const QString& text) { showStatusWord(engine::kBinaryCutterRoot, text); }

// ---- rows of a run

void Results::showRow(int row, const QString& image, const QString& text) {
    if (row < 0 || row >= SystemScanPage::kRowCount) return;
    if (!image.isEmpty()) n_.window->systemScanPage().showRowIcon(row, picture(image.toStdString()));
    showStatusWord(row, text);
}

void Results::markCountsCutShort(const TreeReading& tree) {
    SystemScanPage& rows = n_.window->systemScanPage();
    const TextAttributes& orange = styleOf(n_.taOrange);
    if (!orange.foreground) return;
    for (int row = 0; row < SystemScanPage::kRowCount && row < int(tree.categories().size()); ++row) {
        const TreeReading::Category& category = tree.category(row);
        if (!category.partlyCounted()) continue;
        const QString shown = QString::number(qulonglong(category.count));
        if (rows.rowStatus(row) != shown) continue;
        rows.showRowIcon(row, picture(drivers::kImageInfo));
        rows.showRowStatus(row, shown, *orange.foreground, orange.font);
    }
}

void Results::showEveryRowSkipped() {
    SystemScanPage& rows = n_.window->systemScanPage();
    for (int row = 0; row < SystemScanPage::kRowCount; ++row) {
        rows.showRowIcon(row, picture(drivers::kImageInfo));
        showStatusWord(row, QStringLiteral("Skipped"));
    }
    rows.setCounter(QStringLiteral("0"));
}

void Results::showProgressPath(const std::string& path) {
    n_.window->homeScreens().setProgressText(platform::displayNameText(path));
}

void Results::showIssueCount(std::uint64_t count) {
    n_.window->systemScanPage().setCounter(QString::number(qulonglong(count)));
}

void Results::showCleanText(const QString& text) {
    if (n_.window) n_.window->homeScreens().setCleanStatus(text);
}

void Results::showCleanProgress(int value) {
    if (n_.window) n_.window->homeScreens().setCleanProgress(value);
}

// ---- page states

void Results::showScanStarting() {
    MainWindow& w = *n_.window;
    w.systemScanPage().showResultArea(ResultArea::Ring);
    w.sideBar().showPageChosen(SideBar::SystemScanButton, true,
                               [this](const std::string& name) -> const QPixmap& { return picture(name); });
    w.homeScreens().setMainButtonAfterScanning(false, n_.scan->scanIssuesFound());
}

void Results::resetRows(const QString& word) {
    SystemScanPage& rows = n_.window->systemScanPage();
    const QPixmap& pause = picture("pause.png");
    for (int row = 0; row < SystemScanPage::kRowCount; ++row) {
        showStatusWord(row, word);
        rows.showRowIcon(row, pause);
    }
}

void Results::setUIELementsForScanning() {
    MainWindow& w = *n_.window;
    setBusy(true);
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
    HomeScreens& home = w.homeScreens();
    SystemScanPage& rows = w.systemScanPage();
    home.showScreen(HomeScreen::Result);
    // The count on the page is this scan's from now on: the side bar and the
    // box under the main button tell nothing of the last run meanwhile.
    w.sideBar().clearScanCounts();
    mainButton_.clearBox();
    mainButton_.setState(2);
    home.setLinkState(2);
    rows.layOutResultBesideRing();
    rows.setRunFigureShown(true);
    // The clean result hides the companion; its "Skip" and, after the scan,
    // the way to the results need it back.
    home.setLinkEnabled(true);
    home.setLinkShown(true);
    rows.setCounterTitle(QStringLiteral("Errors/Issues Found"));
    rows.setCounter(QStringLiteral("0"));
    rows.setCounterColour(deviceRgb(0.7216, 0.0157, 0.0157));
    resetRows(QStringLiteral("To Be Scanned"));
    emit scanVideoWanted();
}

void Results::setUIElementsAfterScanning(const RunOutcome& outcome) {
    MainWindow& w = *n_.window;
    HomeScreens& home = w.homeScreens();
    SystemScanPage& rows = w.systemScanPage();
    const std::uint64_t issues = outcome.issues;
    home.setMainButtonAfterScanning(true, issues);
    autoScanRunning_.store(false);
    if (!outcome.scheduled) setBusy(false);
    const bool skipped = outcome.stopped;
    if (skipped) {
        emit scanOutcomeNoted(false);
        emit usageReportDue();
        setBusy(false);
    } else {
        emit scanOutcomeNoted(true);
    }
    emit runPromptsOutdated();

    const TextAttributes &big = styleOf(n_.ta16), &red = styleOf(n_.taRed), &blue = styleOf(n_.taBlue);
    const QString count = QString::number(qulonglong(issues));
    rows.layOutResultBesideRing();
    rows.setResultIcon(picture("desc warning.png"));
    // A scan stopped part-way shows what it found so far, but not as a whole scan.
    rows.setResultHeader(skipped ? QStringLiteral("Scanning Interrupted") : QStringLiteral("Scanning Completed"));
    const QString summary =
        QStringLiteral("%1 Errors/Issues have been found, Click \"Continue\" to start fixing.").arg(count);
    const qsizetype have = summary.indexOf(QStringLiteral("have"));
    rows.setResultSummary({{summary.left(have), red.foreground}, {summary.mid(have), blue.foreground}}, big.font,
                          big.alignment);
    const TreeReading tree(n_.tree.nodes());
    // A category a store of which could not be read is named under the
    // count: what it holds is not in it.
    QList<ColouredRun> countLine = {{QStringLiteral("%1 Errors/Issues Found.").arg(count), red.foreground}};
    if (const auto unread = tree.notRead(); !unread.empty())
        countLine.push_back({QStringLiteral(" Not All Read: %1.").arg(notReadCategories(unread)), blue.foreground});
    // A count a stop cut short is marked as on the rows above and in the list.
    if (const QString partly = namesInProse(tree.partlyCounted()); !partly.isEmpty())
        countLine.push_back({QStringLiteral(" %1: %2.").arg(QString::fromLatin1(kPartlyCounted), partly),
                             styleOf(n_.taOrange).foreground});
    rows.setResultCountLine(countLine, big.font, big.alignment);
    rows.hideCleanedFigures();

    mainButton_.setState(6);
    home.setLinkState(0);
    rows.setCounter(count);
    // The path the scan looked at last is no news once it has ended.
    home.setProgressText(QString());
    w.scanResultPage().setDescription(QString::fromUtf8(kExplanation));

    // Side bar: the scan's outcome under the System Scan button.
    w.sideBar().setSystemScanTitle(
        titleInStyle(kSideBarSelected, QStringLiteral("                 Scan Complete"), 14));
    setSideBarCounts(issues);

    rows.showResultArea(ResultArea::Result);
    markCountsCutShort(tree);
    emit ringCleared();

    emit scanResultShown();
    emit lastScanDated(platform::Clock::dateDescription(platform::Clock::now()));
}

void Results::setUIElementsAfterScanningNothingFound(const RunOutcome& outcome) {
    MainWindow& w = *n_.window;
    HomeScreens& home = w.homeScreens();
    SystemScanPage& rows = w.systemScanPage();
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::SystemScan);
    home.setMainButtonAfterScanning(true, outcome.issues);
    autoScanRunning_.store(false);
    if (!outcome.scheduled) setBusy(false);
    const bool skipped = outcome.stopped;
    if (skipped) setBusy(false);
    emit runPromptsOutdated();
    // The scan is over: the main button offers the next run and the companion
    // a new scan, as after any other ending (left in their scanning states,
    // the one would ignore every click and the other offer to skip a scan
    // that no longer runs).
    mainButton_.setState(6);
    home.setLinkState(0);
    home.setProgressText(QString());
    rows.layOutResultBesideRing();
    // Nothing of an earlier scan stays on the page: a scan that ran to its
    // end found no issue; one stopped before it found anything found out
    // nothing, which is no all-clear either.
    if (skipped) {
        w.sideBar().clearScanCounts();
        mainButton_.showScanSkipped();
    } else {
        setSideBarCounts(0);
    }
    emit ringCleared();
    // The ring's figure is a run's progress: with the run over and nothing
    // to show for it, it says nothing (as before the first scan) rather
    // than a bare "0 %".
    rows.setRunFigureShown(false);
    emit lastScanDated(platform::Clock::dateDescription(platform::Clock::now()));
}

void Results::showScanEnd(const RunOutcome& outcome) {
    n_.window->systemScanPage().setLastScanText(QStringLiteral("Last Scan: %1").arg(curentDate()));
    if (outcome.issues == 0) {
        // A scan stopped before it found anything says nothing about the Mac:
        // the summary of the last whole scan stays rather than an all-clear.
        if (!outcome.stopped) mainButton_.showIssuesFound(0);
        setUIElementsAfterScanningNothingFound(outcome);
    } else {
        mainButton_.showIssuesFound(outcome.issues);
        setUIElementsAfterScanning(outcome);
    }
    // The rows follow the marks.
    outline_.reflectMarks();
    emit ringCleared();
}

void Results::setUIELementsForCleaning() {
    MainWindow& w = *n_.window;
    HomeScreens& home = w.homeScreens();
    SystemScanPage& rows = w.systemScanPage();
    home.setMainButtonAfterScanning(false, n_.scan->scanIssuesFound());
    setBusy(true);
    home.showScreen(HomeScreen::Result);
    // What the scan said (complete, click "Continue") no longer holds: the
    // side bar names its page again and the result area waits for the clean
    // box, which comes once running browsers have been dealt with.
    w.sideBar().setSystemScanTitle(
        titleInStyle(kSideBarSelected, QStringLiteral("                 System Scan"), 14));
    rows.setResultIcon(QPixmap());
    rows.setResultHeader(QStringLiteral("Preparing for clean..."));
    rows.clearResultSummary();
    rows.clearResultCountLine();
    home.setCleanStep(QStringLiteral("Preparing for clean..."));
    mainButton_.setState(3);
    home.setLinkState(3);
    rows.layOutResultBesideRing();
    rows.setCounterTitle(QStringLiteral("Errors/Issues Fixed"));
    rows.setCounter(QStringLiteral("0"));
    rows.setCounterColour(deviceRgb(0.0941, 0.5294, 0.0235));
    resetRows(QStringLiteral("To Be Cleaned"));
    leftInPlace_.fill(QStringList());
    leftEntries_.fill({});
    leftTotals_.fill(0);
    rows.setLeftInPlace({});
    emit cleanVideoWanted();
}

void Results::noteLeftInPlace(int row, const QString& text) {
    if (row < 0 || row >= int(leftInPlace_.size())) return;
    QStringList& notes = leftInPlace_[std::size_t(row)];
    if (!notes.contains(text)) notes << text;
}

void Results::noteLeftEntries(int row, const QList<QPair<QString, QString>>& entries, quint64 total) {
    if (row < 0 || row >= int(leftEntries_.size())) return;
    leftEntries_[std::size_t(row)] += entries;
    leftTotals_[std::size_t(row)] += std::max<quint64>(total, quint64(entries.size()));
}

bool Results::markedLeft(const TreeReading& tree) const {
    for (std::size_t row = 0; row < tree.categories().size() && row < leftInPlace_.size(); ++row) {
        // Whatever the clean noted it left in place.
        if (!leftInPlace_[row].isEmpty() || leftTotals_[row] != 0) return true;
        // A category the clean went through that still counts something
        // marked: a marked root, or a marked leaf of a browser.
        const TreeReading::Category& category = tree.categories()[row];
        if (category.cleanDone && category.markedCounted) return true;
    }
    return false;
}

void Results::showCleanResult(std::uint64_t issuesLeft) {
    setUIElementsAfterCleaning();
    mainButton_.showIssuesFound(issuesLeft);
}

void Results::setUIElementsAfterCleaning() { setUIElementsAfterCleaning(*n_.clean); }

// What the head of a clean's end page says.
struct Results::CleanHead {
    std::uint64_t remaining = 0;
    // The clean did all it was asked: nothing marked is left in a category
    // it cleaned, and every category was read and counted (what the user did
    // not mark may still be left).
    bool whole = false;
    bool interrupted = false;
    std::uint64_t fixed = 0;
    // The categories a store of which could not be read, those neither the
    // scan nor the clean counted, and those a stop let them count in part
    // (named in prose; empty: none).
    std::vector<engine::NotRead> unread;
    QString notScanned, partlyCounted;
    // Of the fixed, what lay beyond the scan's counts (counted by the clean
    // where a stop had cut the scan's count short), and in which categories:
    // fixed, but more than was selected.
    std::uint64_t fixedBeyondScan = 0;
    QString beyondScan;

    // A store that could not be read leaves its category's state unknown:
    // never told as all fixed, and named in the header whatever is left. So
    // does a category neither the scan nor the clean counted.
    QString header() const {
        const QString rule = interrupted && (remaining != 0 || !whole) ? QStringLiteral("Cleaning Interrupted")
                             : !whole                                 ? QStringLiteral("Cleaning Incomplete")
                                                                      : QStringLiteral("Cleaning Completed");
        return rule + (unread.empty() ? QString() : QStringLiteral(": Not All Read"));
    }
    bool allFixed() const { return remaining == 0 && whole; }
    bool completed() const { return whole && fixed != 0 && !interrupted; }
};

void Results::setUIElementsAfterCleaning(const CleanFigures& clean) {
    showCleanEndPage();
    const TreeReading tree(n_.tree.nodes());
    const CleanHead head = cleanHead(clean, tree);
    showCleanHead(head);
    showLeftInPlace(tree);
    markCountsCutShort(tree);
    showCleanEndControls();
    // The cleaned size and count beside the risk scale.
    n_.window->systemScanPage().showCleanedFigures(
        QString::fromStdString(engine::getFormattedStringForSize(clean.cleanFixedSize())),
        QString::number(qulonglong(clean.cleanFixedCount())));
    setSideBarCounts(head.remaining);

    emit ringCleared();
    std::weak_ptr<bool> alive = alive_;
    platform::dispatchAsyncMain([this, alive] {
        if (!alive.expired()) outline_.reflectMarks();
    });
    emit usageReportDue();
}

Results::CleanHead Results::cleanHead(const CleanFigures& clean, const TreeReading& tree) const {
    CleanHead head;
    head.remaining = clean.cleanIssuesLeft();
    head.unread = tree.notRead();
    head.notScanned = namesInProse(tree.notCounted());
    head.partlyCounted = namesInProse(tree.partlyCounted());
    head.interrupted = clean.cleanStopAsked();
    head.whole = !markedLeft(tree) && head.unread.empty() && tree.notScanned().empty();
    head.fixed = clean.cleanFixedCount();
    std::vector<std::string> beyond;
    for (int row = 0; row < SystemScanPage::kRowCount; ++row)
        if (const std::uint64_t more = clean.cleanFixedBeyondScan(row); more != 0) {
            head.fixedBeyondScan += more;
            beyond.push_back(tree.category(row).name);
        }
    head.beyondScan = namesInProse(beyond);
    return head;
}

void Results::showCleanEndPage() {
    MainWindow& w = *n_.window;
    HomeScreens& home = w.homeScreens();
    home.setMainButtonAfterScanning(false, n_.scan->scanIssuesFound());
    setBusy(false);
    emit runPromptsOutdated();

    w.pageTabView()->selectTabViewItemWithIdentifier(Page::SystemScan);
    home.showScreen(HomeScreen::Ring);
}

void Results::showCleanHead(const CleanHead& head) {
    SystemScanPage& rows = n_.window->systemScanPage();
    const TextAttributes &big = styleOf(n_.ta16), &red = styleOf(n_.taRed), &blue = styleOf(n_.taBlue),
                         &green = styleOf(n_.taGreen);
    rows.setResultHeader(head.header());
    // More fixed than the scan counted is told, never left for the user to
    // wonder at beside the figures.
    const QString beyond =
        head.fixedBeyondScan == 0
            ? QString()
            : QStringLiteral("%1 of the errors fixed %2 in %3, which the scan had not counted in full.")
                  .arg(QString::number(qulonglong(head.fixedBeyondScan)),
                       head.fixedBeyondScan == 1 ? QStringLiteral("was") : QStringLiteral("were"), head.beyondScan);
    if (head.allFixed()) {
        rows.setResultBarColour(green.foreground.value_or(deviceRgb(0.1804, 0.549, 0.1608)));
        rows.setResultIcon(picture("desc completed.png"));
        QList<ColouredRun> summary{{QStringLiteral("Congratulations! Errors have been fixed now."), green.foreground}};
        if (!beyond.isEmpty()) summary.push_back({QStringLiteral(" ") + beyond, blue.foreground});
        rows.setResultSummary(summary, big.font, big.alignment);
    } else {
        rows.setResultBarColour(deviceRgb(0.0118, 0.3725, 0.5608));
        rows.setResultIcon(picture(head.completed() ? "desc completed.png" : "desc error.png"));
        QList<ColouredRun> summary;
        if (head.remaining != 0) {
            // Issues are left, whether the clean was stopped, something was
            // not selected or could not be removed: the summary says what is
            // left, never that the errors have been fixed (what was fixed is
            // shown by the cleaned size and count below it).
            const QString text = QStringLiteral("It is recommended to Repair %1 Errors/Issues.")
                                     .arg(QString::number(qulonglong(head.remaining)));
            const qsizetype cut = text.indexOf(QStringLiteral("Repair")) + 6;
            summary = {{text.left(cut), blue.foreground}, {text.mid(cut), red.foreground}};
        } else if (!head.unread.empty()) {
            summary = {{QStringLiteral("%1 could not be read in full.").arg(notReadCategories(head.unread)),
                        red.foreground}};
        }
        // Each sentence after the first a blank apart.
        const auto add = [&summary](const QString& sentence, const std::optional<QColor>& colour) {
            summary.push_back({summary.isEmpty() ? sentence : QStringLiteral(" ") + sentence, colour});
        };
        if (!beyond.isEmpty()) add(beyond, blue.foreground);
        if (!head.partlyCounted.isEmpty())
            add(QStringLiteral("%1: %2.").arg(QString::fromLatin1(kPartlyCounted), head.partlyCounted),
                styleOf(n_.taOrange).foreground);
        if (!head.notScanned.isEmpty()) add(QStringLiteral("Not Scanned: %1.").arg(head.notScanned), red.foreground);
        rows.setResultSummary(summary, big.font, big.alignment);
    }
    rows.clearResultCountLine();
}

// What could not be cleaned, category by category, with why.
void Results::showLeftInPlace(const TreeReading& tree) {
    SystemScanPage& rows = n_.window->systemScanPage();
    QList<LeftInPlace> left;
    for (std::size_t row = 0; row < leftInPlace_.size(); ++row) {
        LeftInPlace category = leftInPlaceOf(row, tree);
        if (!category.reasons.isEmpty() || !category.notRead.isEmpty()) left.append(std::move(category));
    }
    rows.setLeftInPlace(left);
    rows.layOutCleanResult();
}

namespace {

// A store's rows are one line with their count: each store that holds
// something or was not read, with why. Only a category the clean left
// something of, or could not read, lists them.
void storesLeftInPlace(LeftInPlace& category, const TreeReading::Category& counted) {
    const QStringList noted = category.reasons;
    category.entries.clear();
    quint64 inLines = 0;
    for (const TreeReading::Store& store : counted.stores) {
        QString reason;
        if (store.notRead) {
            reason = QString::fromLatin1(kCouldNotBeRead) + QString::fromStdString(engine::inOneCase(*store.notRead));
            if (!category.reasons.contains(reason)) category.reasons << reason;
        } else if (store.notSelected) {
            reason = QStringLiteral("Not Selected");
        } else {
            reason = noted.isEmpty() ? QString::fromLatin1(engine::kStillThere) : noted.join(QStringLiteral("; "));
        }
        QString line = QStringLiteral("%1, %2").arg(QString::fromStdString(store.node), QString::fromStdString(store.name));
        if (store.count != 0) line += QStringLiteral(" (%1)").arg(store.count);
        category.entries.append({line, reason});
        inLines += store.count;
    }
    if (category.reasons.isEmpty() && noted.isEmpty()) category.entries.clear();
    category.count = std::max<quint64>(counted.count, inLines);
}

}  // namespace

LeftInPlace Results::leftInPlaceOf(std::size_t row, const TreeReading& tree) const {
    static constexpr const char* kCategories[] = {engine::rootname::kJunkFiles, engine::rootname::kInternetIssues,
                                                  engine::rootname::kTrashFiles, engine::rootname::kApplicationJunk,
                                                  engine::rootname::kBinaryCutter};
    const QString prefix = QStringLiteral("left in place: ");
    LeftInPlace category{QString::fromUtf8(kCategories[row]), {}, leftEntries_[row]};
    // Every reason in one case, whoever worded it.
    const auto oneCase = [](const QString& text) {
        return QString::fromStdString(engine::inOneCase(text.toStdString()));
    };
    for (auto& entry : category.entries) entry.second = oneCase(entry.second);
    for (const QString& noted : leftInPlace_[row]) {
        const QString text = oneCase(noted);
        const QString why = text.startsWith(prefix) ? text.mid(prefix.size()) : text;
        if (!category.reasons.contains(why)) category.reasons << why;
    }
    // The count of the heading is the row's: what the category holds now.
    const quint64 counted = row < tree.categories().size() ? tree.categories()[row].count : 0;
    if (row == std::size_t(engine::kInternetIssuesRoot) && row < tree.categories().size()) {
        storesLeftInPlace(category, tree.categories()[row]);
    } else if (!category.entries.isEmpty() || leftTotals_[row] != 0) {
        category.count = std::max<quint64>({counted, leftTotals_[row], quint64(category.entries.size())});
        category.more = category.count - quint64(category.entries.size());
    }
    for (const auto& [entry, why] : category.entries)
        if (category.reasons.isEmpty()) category.reasons << why;
    // A store that could not be read is told apart from what was left.
    const QString unreadPrefix = QString::fromLatin1(kCouldNotBeRead);
    for (qsizetype n = 0; n < category.reasons.size();) {
        if (!category.reasons[n].startsWith(unreadPrefix)) {
            ++n;
            continue;
        }
        const QString why = category.reasons.takeAt(n).mid(unreadPrefix.size());
        if (!category.notRead.contains(why)) category.notRead << why;
    }
    return category;
}

void Results::showCleanEndControls() {
    HomeScreens& home = n_.window->homeScreens();
    mainButton_.setState(6);
    home.setLinkState(0);
    home.setLinkShown(false);
    home.setProgressText(QString());
    home.setLinkEnabled(false);
}

void Results::showCleanInitializingAnimation() {
    MainWindow& w = *n_.window;
    if (w.homeScreens().cleanBoxShown()) return;
    auto* overlay =
        new controls::ViewTransparent(QRect(0, 0, MainWindow::kContentWidth, MainWindow::kContentHeight), &w);
    overlay->raise();
    overlay->show();
    w.homeScreens().putCleanBoxOn(overlay);
    emit cleanPreparingShown();
}

void Results::stopCleanInitializingAnimation() {
    controls::ViewTransparent* overlay = n_.window->homeScreens().takeCleanBoxBack();
    if (!overlay) return;
    overlay->postRemovedNotification();
    delete overlay;
    emit cleanPreparingHidden();
}

void Results::setSideBarCounts(std::uint64_t issuesLeft) {
    MainWindow& w = *n_.window;
    std::uint64_t junk = 0;
    if (!n_.tree.nodes().empty())
        if (const platform::PlistValue* found = n_.tree.nodes().front().find(engine::scanitem::kCount))
            junk = std::uint64_t(found->toInt());
    junk = std::min(junk, issuesLeft);
    // Counts over a store not read (or a category not scanned) never stand
    // bare: the line under them names it.
    w.sideBar().showScanCounts(issuesLeft - junk, junk, notReadLine(n_.tree.nodes()));
}

void Results::showCleanStep(int root) {
    static const char* const names[] = {"Junk Files", "Internet Issues", "Trash Files", "Application Junk",
                                        "Binary Cutter"};
    constexpr int count = int(std::size(names));
    if (root < 0 || root >= count) return;
    n_.window->homeScreens().setCleanStep(
        QStringLiteral("Step %1 of %2: %3").arg(root + 1).arg(count).arg(QString::fromLatin1(names[root])));
}

void Results::showResultTab() {
    MainWindow& w = *n_.window;
    w.homeScreens().showScreen(HomeScreen::Outline);
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::CleanResult);
    outline_.reloadRows();
    w.homeScreens().setLinkState(1);
    mainButton_.setState(1);
    w.sideBar().setSystemScanTitle(
        titleInStyle(kSideBarSelected, QStringLiteral("                 Scan Results"), 14));
    emit continueClicked();
}

// ---- helpers

QString Results::curentDate() const {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Clock::now());
    std::tm local{};
    tzset();
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y", &local);
    return QStringLiteral("%1 %2:%3")
        .arg(QString::fromLatin1(text))
        .arg(local.tm_hour)
        .arg(local.tm_min, 2, 10, QLatin1Char('0'));
}

std::optional<std::string> Results::appVersion() const {
    std::string version = platform::Bundle(n_.bundle).shortVersion();
    if (version.empty()) return std::nullopt;
    return version;
}

std::int64_t Results::daysBetweenDate(const std::optional<QDateTime>& from, const QDateTime& to) {
    if (!from || !from->isValid()) return 1000;
    const auto moment = [](const QDateTime& t) {
        return platform::SystemTime(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
    };
    return platform::daysBetweenDates(moment(*from), moment(to));
}

// ---- set-up

void Results::setUpResultScreensAndMainButtons() {
    n_.window->systemScanPage().setRiskScale(picture("Risk Meter.png"));
    mainButton_.setUp();
    outline_.reflectMarks();
}

void Results::setUpIssueOutlineAndResultScreens() {
    outline_.setUp();
    setUpResultScreensAndMainButtons();
}

}  // namespace ostrelle
