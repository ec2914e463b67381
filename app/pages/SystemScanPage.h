#pragma once
// The status rows' screen of the home screens: a row per category with its
// status word and picture, the computer's panel, the progress ring or the
// last result in the middle, the video, the issue counter, the last scan's
// summary and the maker's other applications. It styles its own controls and
// is told what to show; it knows no scan or clean. Owned by HomeScreens;
// main thread only.
#include <QList>
#include <QPair>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "ColouredText.h"
#include "LeftInPlaceList.h"
#include "Page.h"
#include "PageTabView.h"
#include "ProgressRingFace.h"

class QFrame;
class QLabel;
class QScrollArea;

namespace controls {
class JESCircularProgressView;
class ViewImageViewRiskMeter;
class ViewTopBar;
}  // namespace controls

namespace ostrelle {

class TitledButton;
struct AttributedString;

class SystemScanPage final : public QWidget {
    Q_OBJECT
public:
    // One row per category of the scan result tree, in tree order.
    static constexpr int kRowCount = 5;

    explicit SystemScanPage(QWidget* parent = nullptr);

    // ---- the status rows (row: the category's root index)
    void showRowStatus(int row, const QString& word, const QColor& colour, const QFont& font);
    void showRowIcon(int row, const QPixmap& icon);
    QString rowStatus(int row) const;

    // ---- the computer's panel
    struct ComputerFacts {
        QString name, model, cpuType, cpuCores, ramSize, osVersion;
    };
    void showComputer(const ComputerFacts& facts);
    void showComputerIcon(const QPixmap& icon);

    // ---- the issue counter beside the video
    void setCounterTitle(const QString& title);
    void setCounter(const QString& count);
    void setCounterColour(const QColor& colour);
    QString counter() const;

    // ---- the middle: the progress ring or the last result
    void showResultArea(ResultArea area);
    std::optional<ResultArea> shownResultArea() const;
    // The ring's figure and percent sign: shown while a run goes.
    void setRunFigureShown(bool shown);
    void setResultIcon(const QPixmap& icon);
    void setResultHeader(const QString& header);
    QString resultHeader() const;
    // The colour the result's bar keeps for the outcome (the bar itself
    // stays hidden on the home screen).
    void setResultBarColour(const QColor& colour);
    // The summary and the short count line under the header, in coloured
    // runs (the alignment kept when none is given).
    void setResultSummary(const QList<ColouredRun>& runs, const QFont& font, std::optional<Qt::Alignment> alignment);
    void setResultCountLine(const QList<ColouredRun>& runs, const QFont& font,
                            std::optional<Qt::Alignment> alignment);
    void clearResultSummary();
    void clearResultCountLine();
    // After a clean: what was left in place and why, one category a line,
    // in its own area beside the scale and above the cleaned figures
    // (scrolled where it runs longer), with a link to the list of each entry
    // left; empty hides both.
    void setLeftInPlace(const QList<LeftInPlace>& left);
    // The note's text as shown; empty while hidden.
    QString leftInPlaceNote() const;
    // The list of each entry left, over the result area.
    void showLeftInPlaceList(bool shown);
    // The controls of the note the keyboard reaches, in order: its lines
    // (scrolled with the keys) and the link to the list.
    QList<QWidget*> keyboardOrder() const;
    bool leftInPlaceListShown() const;
    // The cleaned size and count beside the risk scale, each value as wide
    // as its text plus 5 and its label 5 points right of it.
    void showCleanedFigures(const QString& size, const QString& count);
    void hideCleanedFigures();
    void setRiskScale(const QPixmap& scale);
    // The two shapes of the result area: beside the ring (while a run goes
    // and after a scan), and after a clean across the middle of the page,
    // the computer's panel, the video and the counter making room, with the
    // risk scale under the header and summary.
    void layOutResultBesideRing();
    void layOutCleanResult();
    // The result area's frame in `ancestor`'s coordinates.
    QRect resultAreaIn(const QWidget* ancestor) const;

    // ---- the last scan and the summary box under the main button
    void setLastScanText(const QString& text);
    // The count line (in `colour` when one is given), its picture and
    // whether the box frames them.
    void showIssueSummary(const QString& line, const std::optional<QColor>& colour, const QPixmap& picture,
                          bool framed);
    void setAdvice(const QString& advice);
    // The box says nothing: no count line, picture, frame or advice.
    void clearIssueSummary();

    // What the page tells now, as plain texts with their names: each
    // category's status word (by the category's name), "header", "summary",
    // "count line", "counter", "issues detected", "advice" and "left in place".
    QList<QPair<QString, QString>> shownTexts() const;

    // ---- the maker's other applications (0: data recovery, 1: video repair)
    void showSolution(int which, const QString& status, const AttributedString& buttonTitle);

    // ---- hand-overs: the parts that animate these own what they show
    // The ring's face (its figure, percent sign and circle), which the
    // progress display drives.
    ProgressRingFace& progressRing() { return *ringFace_; }
    // The rows' pictures, which the category animations play frames in.
    std::array<QLabel*, kRowCount> rowIcons() const;
    // The view the videos' layers lie in.
    QWidget* videoHost() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitResultLinesBesideRing();
    // After a clean: the summary whole between the header and the scale.
    void fitSummaryInCleanResult();
    // The note as the label shows it at its width now.
    void showNote();
    struct Row {
        QLabel* icon = nullptr;
        QLabel* status = nullptr;
    };
    std::array<Row, kRowCount> rows_{};
    controls::ViewTopBar* topBarComputerInfo_ = nullptr;
    QLabel* imageViewComputerIcon_ = nullptr;
    std::array<QLabel*, 6> computerFields_{};
    QWidget* avPlayerView_ = nullptr;
    QLabel* mainLastScanText_ = nullptr;
    QFrame* mainSomeIssueBox_ = nullptr;
    QLabel* mainImage_ = nullptr;
    QLabel* mainIssuesDetailText_ = nullptr;
    QLabel* mainErrDescText_ = nullptr;
    std::array<QLabel*, 2> solutionTexts_{};
    std::array<TitledButton*, 2> solutionButtons_{};
    QLabel* textFieldErorrsFoundOrFixedTitle_ = nullptr;
    QLabel* textFieldErrorCount_ = nullptr;
    TabView<ResultArea>* tabScanAndResult_ = nullptr;
    controls::JESCircularProgressView* circularIndicator1_ = nullptr;
    QLabel* textScanProcess_ = nullptr;
    QLabel* textPercentages_ = nullptr;
    std::unique_ptr<ProgressRingFace> ringFace_;
    controls::ViewTopBar* topBarScanResult_ = nullptr;
    QLabel* imageViewScanResultIcon_ = nullptr;
    QLabel* textFieldScanResultHeader_ = nullptr;
    QLabel* textFieldScanResult_ = nullptr;
    QLabel* textFieldScanResultATF_ = nullptr;
    QScrollArea* scrollLeftInPlace_ = nullptr;
    QLabel* textFieldLeftInPlace_ = nullptr;
    // The note as told (the label shows it with breaks allowed in long words).
    QString note_;
    // The summary's and the count line's own fonts, before any fitting made
    // them smaller.
    QFont summaryFont_;
    QFont countLineFont_;
    QLabel* linkLeftInPlaceEntries_ = nullptr;
    bool linkShown_ = false;
    LeftInPlaceList* leftInPlaceList_ = nullptr;
    QLabel* textFieldActivatedCleanedSizeFixed_ = nullptr;
    QLabel* textFieldActivatedCleanedSizeFixedFollowField_ = nullptr;
    QLabel* textFieldActivatedCleanedErrorsFixed_ = nullptr;
    QLabel* textFieldActivatedCleanedErrorsFixedFollowField_ = nullptr;
    controls::ViewImageViewRiskMeter* imageViewRiskMeter_ = nullptr;

    void buildRows();
    void buildComputerPanel();
    void buildSummaryAndSolutions();
    void buildResultArea();
    std::array<QWidget*, 11> besideTheResult() const;
};

}  // namespace ostrelle
