#include "SystemScanPage.h"

#include <QFrame>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "Drawing.h"
#include "FocusMark.h"
#include "JESCircularProgressView.h"
#include "MainWindowBuilding.h"
#include "TitledButton.h"
#include "ViewImageViewRiskMeter.h"
#include "ViewTopBar.h"

namespace ostrelle {

namespace {

using windowbuilding::makeLabel;

// The blue of the page's bars.
const QColor kBarBlue = QColor::fromRgbF(0.0118f, 0.3725f, 0.5608f);

// The middle of the page, between the computer's panel and the video.
const QRect kResultBesideRing(246, 96, 320, 162);
// After a clean: the whole middle band of the page, 10 points in from its
// sides, from under the status rows to above the issue counter.
const QRect kCleanResult(10, 92, 792, 162);
// The cleaned figures' first line lies this far below the scale's top.
constexpr int kFiguresDown = 18;
// The note's lines lie this far inside its area, out of the way of the focus
// mark drawn along its edge, however far it is scrolled.
constexpr int kNoteMargin = controls::FocusRing::kReachInside + controls::FocusRing::kTextClearance;
// After a clean the summary starts under the header, and keeps to the room
// above the scale down to this size.
constexpr int kSummaryTop = 28;
constexpr int kSmallestSummarySize = 9;

// `font` one size smaller, down to kSmallestSummarySize: false when it is
// that small already. The page's fonts are sized in pixels (the system's
// points).
bool smaller(QFont& font) {
    const bool pixels = font.pixelSize() > 0;
    const int size = (pixels ? font.pixelSize() : int(font.pointSizeF())) - 1;
    if (size < kSmallestSummarySize) return false;
    if (pixels)
        font.setPixelSize(size);
    else
        font.setPointSize(size);
    return true;
}

QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The area the note scrolls in, its lines kNoteMargin inside its edge.
class NoteArea final : public QScrollArea {
public:
    explicit NoteArea(QWidget* parent) : QScrollArea(parent) {
        setViewportMargins(kNoteMargin, kNoteMargin, kNoteMargin, kNoteMargin);
    }
};

// Whether a break may come before `at` inside a word: never inside a
// surrogate pair or before a combining mark.
bool mayBreakBefore(const QString& word, qsizetype at) {
    return at > 0 && at < word.size() && !word.at(at).isLowSurrogate() && !word.at(at).isMark();
}

// `text` as a label wraps it into `width`: a word wider than that may break
// after each "/" and, where a piece is still too wide, between any two of
// its characters (a zero-width space marks each place), so that a long path
// or name wraps rather than running past the label's right edge.
QString breakable(const QString& text, const QFont& font, qreal width) {
    const QFontMetricsF metrics(font);
    const QChar gap(0x200B);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QStringList words = line.split(QLatin1Char(' '));
        for (QString& word : words) {
            if (metrics.horizontalAdvance(word) <= width) continue;
            QString shown;
            qsizetype start = 0;
            while (start < word.size()) {
                const qsizetype slash = word.indexOf(QLatin1Char('/'), start);
                const qsizetype end = slash < 0 ? word.size() : slash + 1;
                const QString piece = word.mid(start, end - start);
                if (!shown.isEmpty()) shown += gap;
                if (metrics.horizontalAdvance(piece) <= width) {
                    shown += piece;
                } else {
                    for (qsizetype at = 0; at < piece.size(); ++at) {
                        if (mayBreakBefore(piece, at)) shown += gap;
                        shown += piece.at(at);
                    }
                }
                start = end;
            }
            word = shown;
        }
        line = words.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

SystemScanPage::SystemScanPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("systemScanPage"));
    // The order of building is the order the controls stack in.
    buildRows();
    buildComputerPanel();
    buildSummaryAndSolutions();
    buildResultArea();
}

void SystemScanPage::buildRows() {
    // The five categories in tree order, each named above its status picture
    // and text.
    static const char* const iconNames[kRowCount] = {"imageViewJunkFiles", "imageViewInternetIssues",
                                                     "imageViewTrashFiles", "imageViewAppJunk",
                                                     "imageViewBinaryCutter"};
    static const char* const statusNames[kRowCount] = {"textFieldCountJunkFiles", "textFieldCountInternetIssues",
                                                       "textFieldCountTrashFiles", "textFieldAppJunk",
                                                       "textFieldBinaryCutter"};
    for (int i = 0; i < 3; ++i) {
        rows_[i].icon = named(makeLabel(this, QRect(), Qt::AlignCenter), iconNames[i]);
        rows_[i].status = named(makeLabel(this, QRect(), Qt::AlignCenter), statusNames[i]);
    }
}

void SystemScanPage::buildComputerPanel() {
    topBarComputerInfo_ = new controls::ViewTopBar(this);
    topBarComputerInfo_->setObjectName(QStringLiteral("topBarComputerInfo"));
    topBarComputerInfo_->setGeometry(20, 100, 220, 24);
    topBarComputerInfo_->setFillColor(kBarBlue);
    QLabel* computerTitle = makeLabel(topBarComputerInfo_, QRect(8, 2, 204, 20));
    computerTitle->setText(QStringLiteral("This Computer"));
    QPalette white = computerTitle->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    computerTitle->setPalette(white);
    imageViewComputerIcon_ = named(makeLabel(this, QRect(20, 130, 48, 48), Qt::AlignCenter), "imageViewComputerIcon");
    static const char* const fieldNames[6] = {"textFieldComputerName",     "textFieldComputerModel",
                                              "textFieldComputerCPUType",  "textFieldComputerCPUCores",
                                              "textFieldComputerRAMSize",  "textFieldComputerOSVersion"};
    int y = 184;
    for (int i = 0; i < 6; ++i) {
        computerFields_[i] = named(makeLabel(this, QRect(20, y, 220, 18)), fieldNames[i]);
        y += 20;
    }
}

void SystemScanPage::buildSummaryAndSolutions() {
    avPlayerView_ = new QWidget(this);
    avPlayerView_->setObjectName(QStringLiteral("avPlayerView"));
    avPlayerView_->setGeometry(572, 100, 220, 150);
    mainLastScanText_ = named(makeLabel(this, QRect(20, 310, 220, 18)), "mainLastScanText");
    mainSomeIssueBox_ = new QFrame(this);
    mainSomeIssueBox_->setObjectName(QStringLiteral("mainSomeIssueBox"));
    mainSomeIssueBox_->setGeometry(80, 376, 480, 68);
    mainSomeIssueBox_->setFrameShape(QFrame::Box);
    // Framed only around a scan's issues: empty before the first scan.
    mainSomeIssueBox_->hide();
    mainImage_ = named(makeLabel(this, QRect(20, 382, 55, 55), Qt::AlignCenter), "mainImage");
    mainIssuesDetailText_ = named(makeLabel(this, QRect(88, 380, 460, 20)), "mainIssuesDetailText");
    mainErrDescText_ = named(makeLabel(this, QRect(88, 400, 460, 42)), "mainErrDescText");
    mainErrDescText_->setWordWrap(true);

    // Each row names the product it offers above whether it is installed.
    struct Solution {
        const char* product;
        const char* purpose;
        const char* nameName;
        const char* textName;
        const char* buttonName;
        int y;
    };
    static const Solution solutions[2] = {
        {"Wendrift", "Data recovery", "solution1Name", "solution1Text", "solution1Button", 374},
        {"Kellabor", "Video repair", "solution2Name", "solution2Text", "soloution2Button", 408},
    };
    for (int i = 0; i < 2; ++i) {
        const Solution& s = solutions[i];
        QLabel* name = named(makeLabel(this, QRect(572, s.y, 104, 16)), s.nameName);
        name->setText(QString::fromLatin1(s.product));
        name->setToolTip(QString::fromLatin1(s.purpose));
        name->setFont(controls::systemFont(12, true));
        solutionTexts_[i] = named(makeLabel(this, QRect(572, s.y + 16, 104, 16)), s.textName);
        solutionTexts_[i]->setFont(controls::systemFont(11));
        solutionButtons_[i] = windowbuilding::makeButton(this, QRect(680, s.y + 2, 120, 28), QColor(3, 95, 143));
        solutionButtons_[i]->setObjectName(QString::fromLatin1(s.buttonName));
    }

    // The two rows that came with the home screens, then the names over all.
    for (int i = 3; i < kRowCount; ++i) {
        rows_[i].icon = named(makeLabel(this, QRect(), Qt::AlignCenter), i == 3 ? "imageViewAppJunk"
                                                                              : "imageViewBinaryCutter");
    }
    for (int i = 3; i < kRowCount; ++i) {
        rows_[i].status = named(makeLabel(this, QRect(), Qt::AlignCenter), i == 3 ? "textFieldAppJunk"
                                                                                : "textFieldBinaryCutter");
    }
    static const char* const titles[kRowCount] = {"Junk Files", "Internet Issues", "Trash Files", "Application Junk",
                                                  "Binary Cutter"};
    constexpr int kColumn = 812 / kRowCount;
    for (int i = 0; i < kRowCount; ++i) {
        const int x = i * kColumn;
        QLabel* name = makeLabel(this, QRect(x, 6, kColumn, 18), Qt::AlignCenter);
        name->setText(QString::fromLatin1(titles[i]));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        rows_[i].icon->setGeometry(x + (kColumn - 44) / 2, 24, 44, 44);
        rows_[i].status->setGeometry(x, 70, kColumn, 18);
    }

    // The issue counter beside the video.
    textFieldErorrsFoundOrFixedTitle_ =
        named(makeLabel(this, QRect(572, 256, 220, 18), Qt::AlignCenter), "textFieldErorrsFoundOrFixedTitle");
    textFieldErorrsFoundOrFixedTitle_->setFont(controls::systemFont(14, true));
    textFieldErrorCount_ = named(makeLabel(this, QRect(572, 276, 220, 34), Qt::AlignCenter), "textFieldErrorCount");
    textFieldErrorCount_->setFont(controls::systemFont(28, true));
}

void SystemScanPage::buildResultArea() {
    tabScanAndResult_ = new TabView<ResultArea>(this);
    tabScanAndResult_->setObjectName(QStringLiteral("tabScanAndResult"));
    tabScanAndResult_->setGeometry(kResultBesideRing);

    auto* ring = new QWidget;
    tabScanAndResult_->addPage(ResultArea::Ring, ring);
    circularIndicator1_ = new controls::JESCircularProgressView(QRect(85, 4, 150, 150), ring);
    circularIndicator1_->setObjectName(QStringLiteral("circularIndicator1"));
    circularIndicator1_->setAnimationDuration(0.5);
    circularIndicator1_->setOuterLineWidth(1.0);
    circularIndicator1_->setProgressLineWidth(8.7);
    circularIndicator1_->setTintColor(
        QColor::fromRgbF(0.4196078431372549f, 0.7254901960784313f, 0.27058823529411763f, 1.0f));
    textScanProcess_ = named(makeLabel(ring, QRect(100, 59, 80, 40), Qt::AlignRight | Qt::AlignVCenter),
                             "textScanProcess");
    QFont big = textScanProcess_->font();
    big.setPointSizeF(26);
    textScanProcess_->setFont(big);
    textScanProcess_->setText(QStringLiteral("0"));
    // The figure is a run's progress: before the first scan it says nothing.
    textScanProcess_->hide();
    textPercentages_ = named(makeLabel(ring, QRect(180, 67, 40, 30)), "textPercentages");
    ringFace_ = std::make_unique<ProgressRingFace>(textScanProcess_, textPercentages_, circularIndicator1_);

    auto* result = new QWidget;
    tabScanAndResult_->addPage(ResultArea::Result, result);
    // The result's bar carries no text here (the header lies on the box's
    // white) and a bar paints its fixed near-black grey whatever colour it is
    // given, so it stays hidden; it keeps the colour of the outcome.
    topBarScanResult_ = new controls::ViewTopBar(result);
    topBarScanResult_->setObjectName(QStringLiteral("topBarScanResult"));
    topBarScanResult_->setGeometry(0, 0, 320, 6);
    topBarScanResult_->setFillColor(Qt::white);
    topBarScanResult_->hide();
    imageViewScanResultIcon_ = named(makeLabel(result, QRect(), Qt::AlignCenter), "imageViewScanResultIcon");
    textFieldScanResultHeader_ = named(makeLabel(result, QRect()), "textFieldScanResultHeader");
    textFieldScanResultHeader_->setFont(controls::systemFont(14, true));
    controls::setTextColor(textFieldScanResultHeader_, controls::grayColor());
    textFieldScanResultHeader_->setText(QStringLiteral("Scanning Completed"));
    textFieldScanResult_ = named(makeLabel(result, QRect(), Qt::AlignCenter), "textFieldScanResult");
    textFieldScanResult_->setWordWrap(true);
    summaryFont_ = textFieldScanResult_->font();
    textFieldScanResultATF_ = named(makeLabel(result, QRect(), Qt::AlignCenter), "textFieldScanResultATF");
    textFieldScanResultATF_->setWordWrap(true);
    countLineFont_ = textFieldScanResultATF_->font();
    // What a clean left, in its own area beside the scale: the categories
    // and why, scrolled where they run longer, and the way to each entry.
    scrollLeftInPlace_ = new NoteArea(result);
    scrollLeftInPlace_->setObjectName(QStringLiteral("scrollLeftInPlace"));
    scrollLeftInPlace_->setFrameShape(QFrame::NoFrame);
    scrollLeftInPlace_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollLeftInPlace_->setWidgetResizable(true);
    scrollLeftInPlace_->viewport()->setAutoFillBackground(false);
    auto* noteHolder = new QWidget;
    noteHolder->setAutoFillBackground(false);
    auto* noteLines = new QVBoxLayout(noteHolder);
    noteLines->setContentsMargins(0, 0, 0, 0);
    noteLines->setSpacing(2);
    textFieldLeftInPlace_ = named(new QLabel, "textFieldLeftInPlace");
    textFieldLeftInPlace_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textFieldLeftInPlace_->setTextFormat(Qt::PlainText);
    textFieldLeftInPlace_->setWordWrap(true);
    textFieldLeftInPlace_->setFont(controls::systemFont(10, false));
    controls::setTextColor(textFieldLeftInPlace_, QColor::fromRgbF(0.7216f, 0.0157f, 0.0157f));
    // The link stays under the scrolled lines, always in sight.
    linkLeftInPlaceEntries_ = named(makeLabel(result, QRect()), "linkLeftInPlaceEntries");
    linkLeftInPlaceEntries_->setFont(controls::systemFont(10, false));
    linkLeftInPlaceEntries_->setTextFormat(Qt::RichText);
    linkLeftInPlaceEntries_->setText(QStringLiteral("<a href=\"entries\">Show each entry left</a>"));
    connect(linkLeftInPlaceEntries_, &QLabel::linkActivated, this, [this] { showLeftInPlaceList(true); });
    // Tab reaches it, and Return, Enter or Space opens the list as a click
    // does.
    linkLeftInPlaceEntries_->setFocusPolicy(Qt::StrongFocus);
    linkLeftInPlaceEntries_->installEventFilter(this);
    noteLines->addWidget(textFieldLeftInPlace_);
    noteLines->addStretch(1);
    scrollLeftInPlace_->setWidget(noteHolder);
    // The scroll area fills what it is given; the note lies on the page's white.
    noteHolder->setAutoFillBackground(false);
    scrollLeftInPlace_->hide();
    leftInPlaceList_ = new LeftInPlaceList(this);
    leftInPlaceList_->hide();
    connect(leftInPlaceList_, &LeftInPlaceList::closeAsked, this, [this] { showLeftInPlaceList(false); });
    // The cleaned size and count, one above the other (the short count text
    // above them is empty after a clean).
    textFieldActivatedCleanedSizeFixed_ =
        named(makeLabel(result, QRect(60, 98, 80, 32)), "textFieldActivatedCleanedSizeFixed");
    textFieldActivatedCleanedSizeFixedFollowField_ =
        named(makeLabel(result, QRect(145, 98, 110, 32)), "textFieldActivatedCleanedSizeFixedFollowField");
    textFieldActivatedCleanedSizeFixedFollowField_->setText(QStringLiteral("Cleaned"));
    textFieldActivatedCleanedErrorsFixed_ =
        named(makeLabel(result, QRect(60, 130, 60, 32)), "textFieldActivatedCleanedErrorsFixed");
    textFieldActivatedCleanedErrorsFixedFollowField_ =
        named(makeLabel(result, QRect(125, 130, 130, 32)), "textFieldActivatedCleanedErrorsFixedFollowField");
    textFieldActivatedCleanedErrorsFixedFollowField_->setText(QStringLiteral("Errors Fixed"));
    for (QLabel* follow : {textFieldActivatedCleanedSizeFixedFollowField_, textFieldActivatedCleanedErrorsFixedFollowField_})
        follow->setFont(controls::systemFont(14));
    hideCleanedFigures();
    // The risk scale: shown, with the result laid out beside it, only after
    // a clean.
    imageViewRiskMeter_ = new controls::ViewImageViewRiskMeter(result);
    imageViewRiskMeter_->setObjectName(QStringLiteral("imageViewRiskMeter"));
    imageViewRiskMeter_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imageViewRiskMeter_->hide();
    layOutResultBesideRing();
    tabScanAndResult_->selectTabViewItemWithIdentifier(ResultArea::Ring);
}

// ---- the status rows

void SystemScanPage::showRowStatus(int row, const QString& word, const QColor& colour, const QFont& font) {
    if (row < 0 || row >= kRowCount) return;
    QLabel* field = rows_[row].status;
    controls::setTextColor(field, colour);
    field->setFont(font);
    field->setTextFormat(Qt::PlainText);
    field->setText(word);
}

void SystemScanPage::showRowIcon(int row, const QPixmap& icon) {
    if (row >= 0 && row < kRowCount) rows_[row].icon->setPixmap(icon);
}

QString SystemScanPage::rowStatus(int row) const {
    return row >= 0 && row < kRowCount ? rows_[row].status->text() : QString();
}

// ---- the computer's panel

void SystemScanPage::showComputer(const ComputerFacts& facts) {
    const QString* values[6] = {&facts.name,     &facts.model,   &facts.cpuType,
                                &facts.cpuCores, &facts.ramSize, &facts.osVersion};
    for (int i = 0; i < 6; ++i) computerFields_[i]->setText(*values[i]);
}

void SystemScanPage::showComputerIcon(const QPixmap& icon) { imageViewComputerIcon_->setPixmap(icon); }

// ---- the issue counter

void SystemScanPage::setCounterTitle(const QString& title) { textFieldErorrsFoundOrFixedTitle_->setText(title); }
void SystemScanPage::setCounter(const QString& count) { textFieldErrorCount_->setText(count); }
void SystemScanPage::setCounterColour(const QColor& colour) { controls::setTextColor(textFieldErrorCount_, colour); }
QString SystemScanPage::counter() const { return textFieldErrorCount_->text(); }

// ---- the middle

void SystemScanPage::showResultArea(ResultArea area) { tabScanAndResult_->selectTabViewItemWithIdentifier(area); }

std::optional<ResultArea> SystemScanPage::shownResultArea() const { return tabScanAndResult_->selectedIdentifier(); }

void SystemScanPage::setRunFigureShown(bool shown) {
    textScanProcess_->setVisible(shown);
    textPercentages_->setVisible(shown);
}

void SystemScanPage::setResultIcon(const QPixmap& icon) {
    if (icon.isNull())
        imageViewScanResultIcon_->clear();
    else
        imageViewScanResultIcon_->setPixmap(icon);
}

void SystemScanPage::setResultHeader(const QString& header) { textFieldScanResultHeader_->setText(header); }
QString SystemScanPage::resultHeader() const { return textFieldScanResultHeader_->text(); }
void SystemScanPage::setResultBarColour(const QColor& colour) { topBarScanResult_->setFillColor(colour); }

void SystemScanPage::setResultSummary(const QList<ColouredRun>& runs, const QFont& font,
                                      std::optional<Qt::Alignment> alignment) {
    summaryFont_ = font;
    setColouredText(textFieldScanResult_, runs, font, alignment);
    fitResultLinesBesideRing();
    fitSummaryInCleanResult();
}

void SystemScanPage::setResultCountLine(const QList<ColouredRun>& runs, const QFont& font,
                                        std::optional<Qt::Alignment> alignment) {
    countLineFont_ = font;
    setColouredText(textFieldScanResultATF_, runs, font, alignment);
    fitResultLinesBesideRing();
}

void SystemScanPage::clearResultSummary() { textFieldScanResult_->clear(); }
void SystemScanPage::clearResultCountLine() { textFieldScanResultATF_->clear(); }

void SystemScanPage::setLeftInPlace(const QList<LeftInPlace>& left) {
    // What stayed and what could not be read, each under its own heading.
    QStringList kept, unread;
    bool entries = false;
    for (const LeftInPlace& category : left) {
        if (!category.reasons.isEmpty())
            kept << QStringLiteral("%1: %2").arg(category.category, category.reasons.join(QStringLiteral("; ")));
        if (!category.notRead.isEmpty())
            unread << QStringLiteral("%1: %2").arg(category.category, category.notRead.join(QStringLiteral("; ")));
        entries = entries || !category.entries.isEmpty();
    }
    if (!kept.isEmpty()) kept.prepend(QStringLiteral("Left in place:"));
    if (!unread.isEmpty()) unread.prepend(QStringLiteral("Not read:"));
    note_ = (kept + unread).join(QLatin1Char('\n'));
    showNote();
    textFieldLeftInPlace_->setToolTip(note_);
    linkLeftInPlaceEntries_->setVisible(entries);
    linkShown_ = entries;
    scrollLeftInPlace_->setHidden(note_.isEmpty());
    scrollLeftInPlace_->verticalScrollBar()->setValue(0);
    leftInPlaceList_->setContents(left);
    showLeftInPlaceList(false);
}

QString SystemScanPage::leftInPlaceNote() const { return scrollLeftInPlace_->isHidden() ? QString() : note_; }

void SystemScanPage::showNote() {
    // As wide as the note's area less a scroll bar, which it may need.
    const int width = scrollLeftInPlace_->width() - 2 * kNoteMargin -
                      scrollLeftInPlace_->verticalScrollBar()->sizeHint().width();
    textFieldLeftInPlace_->setText(breakable(note_, textFieldLeftInPlace_->font(), std::max(width, 1)));
}

QList<QWidget*> SystemScanPage::keyboardOrder() const { return {scrollLeftInPlace_, linkLeftInPlaceEntries_}; }

bool SystemScanPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == linkLeftInPlaceEntries_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (press && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            emit linkLeftInPlaceEntries_->linkActivated(QStringLiteral("entries"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The list opens in its own window, over the page's.
void SystemScanPage::showLeftInPlaceList(bool shown) {
    if (shown)
        leftInPlaceList_->open(this);
    else
        leftInPlaceList_->hide();
}

bool SystemScanPage::leftInPlaceListShown() const { return leftInPlaceList_->isVisible(); }

void SystemScanPage::hideCleanedFigures() {
    for (QLabel* cleaned : {textFieldActivatedCleanedSizeFixed_, textFieldActivatedCleanedSizeFixedFollowField_,
                            textFieldActivatedCleanedErrorsFixed_, textFieldActivatedCleanedErrorsFixedFollowField_})
        cleaned->hide();
}

void SystemScanPage::showCleanedFigures(const QString& size, const QString& count) {
    const QRect scale = imageViewRiskMeter_->geometry();
    const int valuesLeft = scale.x() + scale.width() + 12;
    // Each line as tall as its 28-point value, the label beside it on the
    // same middle.
    const auto line = [&](QLabel* value, QLabel* follow, int top) {
        value->setGeometry(valuesLeft, top, value->width(), 40);
        follow->setGeometry(follow->x(), top, follow->width(), 40);
    };
    line(textFieldActivatedCleanedSizeFixed_, textFieldActivatedCleanedSizeFixedFollowField_, scale.y() + kFiguresDown);
    line(textFieldActivatedCleanedErrorsFixed_, textFieldActivatedCleanedErrorsFixedFollowField_,
         scale.y() + kFiguresDown + 42);
    // A value takes 28 points where it fits with its label in the room right
    // of the scale, and as much less as it needs where not ("1023.99 GB").
    const int room = tabScanAndResult_->width() - valuesLeft;
    auto place = [room](QLabel* value, QLabel* follow, const QString& text) {
        QFont valueFont = controls::systemFont(28);
        for (int points = 27; points >= 14 && controls::textWidth(text, valueFont) + 11 + follow->width() > room;
             --points)
            valueFont = controls::systemFont(points);
        QRect frame = value->geometry();
        frame.setWidth(int(std::lround(controls::textWidth(text, valueFont) + 5)));
        value->setGeometry(frame);
        QRect label = follow->geometry();
        label.moveLeft(frame.x() + frame.width() + 5);
        follow->setGeometry(label);
        value->setFont(valueFont);
        value->setText(text);
        value->show();
        follow->show();
    };
    place(textFieldActivatedCleanedSizeFixed_, textFieldActivatedCleanedSizeFixedFollowField_, size);
    place(textFieldActivatedCleanedErrorsFixed_, textFieldActivatedCleanedErrorsFixedFollowField_, count);
}

void SystemScanPage::setRiskScale(const QPixmap& scale) { imageViewRiskMeter_->setPixmap(scale); }

// What stands beside the result area and gives way to a clean's result. The
// issue counter goes too: the result shows the count fixed beside the scale.
std::array<QWidget*, 11> SystemScanPage::besideTheResult() const {
    return {topBarComputerInfo_,   imageViewComputerIcon_, computerFields_[0], computerFields_[1],
            computerFields_[2],    computerFields_[3],     computerFields_[4], computerFields_[5],
            avPlayerView_,         textFieldErorrsFoundOrFixedTitle_, textFieldErrorCount_};
}

void SystemScanPage::layOutResultBesideRing() {
    const bool afterClean = tabScanAndResult_->geometry() == kCleanResult;
    scrollLeftInPlace_->hide();
    linkLeftInPlaceEntries_->hide();
    showLeftInPlaceList(false);
    tabScanAndResult_->setGeometry(kResultBesideRing);
    // The summary in its own size again, whatever the clean's result needed.
    textFieldScanResult_->setFont(summaryFont_);
    imageViewScanResultIcon_->setGeometry(0, 14, 40, 40);
    textFieldScanResultHeader_->setGeometry(46, 14, 274, 24);
    fitResultLinesBesideRing();
    imageViewRiskMeter_->hide();
    if (afterClean)
        for (QWidget* beside : besideTheResult()) beside->show();
}

// The summary and the count line under the triangle, never beside it: a
// long count widens the summary's first line to the triangle's side. Each as
// tall as its wrapped text needs, the count line under the summary.
void SystemScanPage::fitResultLinesBesideRing() {
    if (tabScanAndResult_->geometry() != kResultBesideRing) return;
    const int width = kResultBesideRing.width();
    const int top = imageViewScanResultIcon_->geometry().bottom() + 5;
    // Both whole inside the area, above the main button: where the longest
    // texts need it (every category named as not read or counted in part),
    // both smaller together.
    QFont summaryFont = summaryFont_, countFont = countLineFont_;
    textFieldScanResult_->setFont(summaryFont);
    textFieldScanResultATF_->setFont(countFont);
    const auto needed = [&] {
        return std::max(22, textFieldScanResult_->heightForWidth(width)) + 2 +
               std::max(22, textFieldScanResultATF_->heightForWidth(width));
    };
    while (needed() > kResultBesideRing.height() - top && smaller(summaryFont) && smaller(countFont)) {
        textFieldScanResult_->setFont(summaryFont);
        textFieldScanResultATF_->setFont(countFont);
    }
    const int summary = std::max(22, textFieldScanResult_->heightForWidth(width));
    textFieldScanResult_->setGeometry(0, top, width, summary);
    const int countLine = std::max(22, textFieldScanResultATF_->heightForWidth(width));
    textFieldScanResultATF_->setGeometry(0, top + summary + 2, width, countLine);
}

void SystemScanPage::layOutCleanResult() {
    for (QWidget* beside : besideTheResult()) beside->hide();
    tabScanAndResult_->setGeometry(kCleanResult);
    tabScanAndResult_->raise();
    // The scale at the foot of the area, at its picture's size (its captions
    // lie at fixed places over the picture); the header and the summary above
    // it, as wide as it is.
    const QPixmap scale = imageViewRiskMeter_->pixmap();
    const QSize scaleSize = scale.isNull() ? QSize(578, 100) : scale.deviceIndependentSize().toSize();
    imageViewRiskMeter_->setGeometry(QRect(QPoint(0, kCleanResult.height() - scaleSize.height()), scaleSize));
    imageViewRiskMeter_->show();
    const int textLeft = 46, textWidth = scaleSize.width() - textLeft;
    imageViewScanResultIcon_->setGeometry(0, 6, 40, 40);
    textFieldScanResultHeader_->setGeometry(textLeft, 4, textWidth, 22);
    textFieldScanResult_->setGeometry(textLeft, kSummaryTop, textWidth, 24);
    textFieldScanResultATF_->setGeometry(textLeft, kSummaryTop, textWidth, 24);
    fitSummaryInCleanResult();
    // What was left: right of the scale, above the cleaned figures and clear
    // of them (scrolled when it runs longer; the whole text is its tool tip
    // and in the log).
    const int noteLeft = scaleSize.width() + 10;
    const int figuresTop = imageViewRiskMeter_->y() + kFiguresDown;
    const int noteWidth = kCleanResult.width() - noteLeft - 4;
    // The note from the area's top, less the room the focus mark takes
    // outside it; the link right under it (its mark reaches into the note's
    // margin, never its lines) and over the figures' (whose text begins well
    // below their top).
    const int noteTop = controls::FocusRing::kBandOutside + controls::FocusRing::kHaloWidth;
    const int linkHeight = 16, linkGap = 3;
    const int room = figuresTop - 2 - noteTop - 2 * kNoteMargin - (linkShown_ ? linkGap + linkHeight : 0);
    // Whole lines only, at any scale: no line shows cut at the area's foot.
    const qreal line = QFontMetricsF(textFieldLeftInPlace_->font(), textFieldLeftInPlace_).lineSpacing();
    const int wholeLines = line > 0 ? std::max(int(line), int(std::floor(room / line) * line)) : room;
    const int noteHeight = wholeLines + 2 * kNoteMargin;
    scrollLeftInPlace_->setGeometry(noteLeft, noteTop, noteWidth, noteHeight);
    showNote();
    linkLeftInPlaceEntries_->setGeometry(noteLeft, noteTop + noteHeight + linkGap, noteWidth, linkHeight);
    linkLeftInPlaceEntries_->setVisible(linkShown_ && !scrollLeftInPlace_->isHidden());
    textFieldScanResult_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The labels after the cleaned size and count take no more room than
    // their words: the values beside the scale have little.
    for (QLabel* follow : {textFieldActivatedCleanedSizeFixedFollowField_, textFieldActivatedCleanedErrorsFixedFollowField_})
        follow->resize(follow->sizeHint().width(), follow->height());
}

// The summary between the header and the scale, every line of it: in its
// own size where it fits, as much smaller as it needs where not (a stop's
// count and every category not scanned, at the widest figures).
void SystemScanPage::fitSummaryInCleanResult() {
    if (tabScanAndResult_->geometry() != kCleanResult) return;
    const int room = imageViewRiskMeter_->y() - 2 - kSummaryTop;
    const int width = textFieldScanResult_->width();
    QFont font = summaryFont_;
    textFieldScanResult_->setFont(font);
    while (textFieldScanResult_->heightForWidth(width) > room && smaller(font)) textFieldScanResult_->setFont(font);
    const int needed = textFieldScanResult_->heightForWidth(width);
    textFieldScanResult_->resize(width, std::clamp(needed, 24, std::max(room, 24)));
}

QRect SystemScanPage::resultAreaIn(const QWidget* ancestor) const {
    return QRect(tabScanAndResult_->mapTo(ancestor, QPoint(0, 0)), tabScanAndResult_->size());
}

// ---- the last scan and the summary box

void SystemScanPage::setLastScanText(const QString& text) { mainLastScanText_->setText(text); }

void SystemScanPage::showIssueSummary(const QString& line, const std::optional<QColor>& colour, const QPixmap& picture,
                                      bool framed) {
    mainIssuesDetailText_->setText(line);
    if (colour) controls::setTextColor(mainIssuesDetailText_, *colour);
    mainImage_->setPixmap(picture);
    mainSomeIssueBox_->setHidden(!framed);
}

void SystemScanPage::setAdvice(const QString& advice) { mainErrDescText_->setText(advice); }

void SystemScanPage::clearIssueSummary() {
    mainIssuesDetailText_->clear();
    mainImage_->clear();
    mainSomeIssueBox_->hide();
    mainErrDescText_->clear();
}

// ---- what the page tells

QList<QPair<QString, QString>> SystemScanPage::shownTexts() const {
    static const char* const categories[kRowCount] = {"Junk Files", "Internet Issues", "Trash Files",
                                                      "Application Junk", "Binary Cutter"};
    const auto plain = [](const QLabel* label) {
        if (label->textFormat() != Qt::RichText) return label->text();
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    };
    QList<QPair<QString, QString>> texts;
    for (int row = 0; row < kRowCount; ++row) texts.append({QString::fromLatin1(categories[row]), rowStatus(row)});
    texts.append({QStringLiteral("header"), textFieldScanResultHeader_->text()});
    texts.append({QStringLiteral("summary"), plain(textFieldScanResult_)});
    texts.append({QStringLiteral("count line"), plain(textFieldScanResultATF_)});
    texts.append({QStringLiteral("counter"), textFieldErrorCount_->text()});
    texts.append({QStringLiteral("issues detected"), mainIssuesDetailText_->text()});
    texts.append({QStringLiteral("advice"), mainErrDescText_->text()});
    texts.append({QStringLiteral("left in place"), leftInPlaceNote()});
    return texts;
}

// ---- the maker's other applications

void SystemScanPage::showSolution(int which, const QString& status, const AttributedString& buttonTitle) {
    if (which < 0 || which > 1) return;
    solutionTexts_[which]->setText(status);
    solutionButtons_[which]->setAttributedTitle(buttonTitle);
}

// ---- hand-overs

std::array<QLabel*, SystemScanPage::kRowCount> SystemScanPage::rowIcons() const {
    std::array<QLabel*, kRowCount> icons{};
    for (int i = 0; i < kRowCount; ++i) icons[i] = rows_[i].icon;
    return icons;
}

QWidget* SystemScanPage::videoHost() const { return avPlayerView_; }

}  // namespace ostrelle
