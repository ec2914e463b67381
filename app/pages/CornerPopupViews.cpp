/*
 * Builds the scan-done corner popup and four notice windows, all WindowPopup windows of the given
 * owner, and turns their clicks into signals. The constructor only lays out and names the
 * controls. applyLook must follow to give the images, the frame and the button titles. setLead,
 * showIssueCount and showNotRead then fill the scan-done popup. The notices are kept in notices_,
 * indexed by Notice.
 */
#include "CornerPopupViews.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <cmath>

#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"
#include "Drawing.h"
#include "MainWindowBuilding.h"
#include "TitledButton.h"
#include "WindowPopup.h"
#include "viewBleed.h"

namespace ostrelle {

namespace {
using windowbuilding::makeText;
}  // namespace

// Worked with the constructor's frame (10, 34, 320, 40): inner is (15, 39, 310, 30) and
// inner.center().x() is (15 + 324) / 2 = 169, so the centre is 169.5. "found" is placed to end
// kGap plus half a digit left of the centre, and "Issues" to begin as far to the right.
void CornerPopupViews::placeBramwickCountLine(const QRect& frame) {
    // "found", the number in its own field, "Issues". The words' leading
    // blanks (three more per extra digit, set with the count) push them
    // aside as the number grows. Placed from the fonts so that with one
    // digit both gaps are kGap wide; the gaps then stay equal at every
    // length, since the blanks added on each side match.
    constexpr qreal kGap = 10;
    constexpr int kBorder = 5;
    const QRect inner = frame.adjusted(kBorder, kBorder, -kBorder, -kBorder);
    const qreal centre = inner.center().x() + 0.5;
    const QFont count = controls::systemFont(20, true);
    const qreal digitHalf = QFontMetricsF(count).horizontalAdvance(QLatin1Char('0')) / 2;
    // The words as large as lets "Issues" after its most blanks (25, for
    // nine digits and more) still end inside the frame.
    const QString widestIssues = QString(25, QLatin1Char(' ')) + QStringLiteral("Issues");
    QFont words = controls::systemFont(14);
    // The size falls from 14 points in half-point steps. If nothing fits down to 9.5, the loop
    // ends with words still set to 9.5, the last size tried.
    for (qreal points = 14; points > 9; points -= 0.5) {
        words = controls::systemFont(points);
        const QFontMetricsF metrics(words);
        // The label starts one blank before its word, because with one digit "Issues" carries a
        // single leading blank; the width of the widest text from that start must not pass
        // inner.right().
        if (centre + digitHalf + kGap - metrics.horizontalAdvance(QLatin1Char(' ')) +
                metrics.horizontalAdvance(widestIssues) <= inner.right())
            break;
    }
    textFoundBramwick->setFont(words);
    textIssuesBramwick->setFont(words);
    textIssuestotal->setFont(count);
    const QFontMetricsF wordMetrics(words);
    const qreal foundWidth = wordMetrics.horizontalAdvance(QString(25, QLatin1Char(' ')) + QStringLiteral("found"));
    // With one digit "found" has all 25 leading blanks, so the label's text exactly fills
    // foundWidth and the word ends at the left gap. The label gets two extra points beyond the
    // rounded width.
    const int foundLeft = int(std::lround(centre - digitHalf - kGap - foundWidth));
    const int issuesLeft = int(std::lround(centre + digitHalf + kGap - wordMetrics.horizontalAdvance(QLatin1Char(' '))));
    textFoundBramwick->setGeometry(foundLeft, inner.top(), int(std::ceil(foundWidth)) + 2, inner.height());
    // The count field spans the whole inner rectangle and is centred, so its middle is the same
    // centre the words are placed around.
    textIssuestotal->setGeometry(inner);
    // inner.right() is the last pixel inside the rectangle, hence the +1 to reach its edge.
    textIssuesBramwick->setGeometry(issuesLeft, inner.top(), inner.right() + 1 - issuesLeft, inner.height());
}

namespace {
// The count's frame: half way from the popup box's fill towards white, not
// the default black.
const QColor kBramwickCountFrame(128, 225, 237);
}  // namespace

CornerPopupViews::CornerPopupViews(QWidget* owner)
    // At the level of status windows, over every other window.
    : controls::WindowPopup(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    const QColor white(Qt::white);
    setObjectName(QStringLiteral("bramwick"));

    // The scan-done popup.
    resize(340, 160);
    boxBramwick = new controls::viewBleed(this);
    boxBramwick->setGeometry(0, 0, 340, 160);
    buttonCloseBramwick = new controls::ButtonPopupClose(boxBramwick);
    buttonCloseBramwick->setGeometry(314, 8, 18, 18);
    buttonCloseBramwick->setAccessibleName(QStringLiteral("Close"));
    buttonCloseBramwick->setTag(4);
    bramwickLabel = makeText(boxBramwick, QRect(14, 8, 290, 22));
    boxBramwick2 = new QFrame(boxBramwick);
    boxBramwick2->setGeometry(10, 34, 320, 40);
    textFoundBramwick = makeText(boxBramwick, QRect());
    textIssuestotal = makeText(boxBramwick, QRect(), QString(), Qt::AlignCenter);
    textIssuesBramwick = makeText(boxBramwick, QRect());
    // Runs only after all three labels exist and boxBramwick2 has its geometry, because it reads
    // that frame and sets the labels' fonts.
    placeBramwickCountLine(boxBramwick2->geometry());
    // Hidden until showNotRead is given a non-empty note.
    textNotReadBramwick = makeText(boxBramwick, QRect(14, 78, 312, 20), QString(), Qt::AlignCenter);
    textNotReadBramwick->hide();
    for (QLabel* label : {bramwickLabel, textFoundBramwick, textIssuestotal, textIssuesBramwick, textNotReadBramwick})
        controls::setTextColor(label, white);
    bramwickCheckButton = new QCheckBox(QStringLiteral("Turn off automatic maintenance"), boxBramwick);
    bramwickCheckButton->setGeometry(14, 80, 300, 20);
    bramwickCheckButton->setProperty("tag", 3);
    buttonBramwick = new TitledButton(boxBramwick);
    buttonBramwick->setGeometry(40, 112, 260, 36);
    buttonBramwick->setFillColor(QColor(38, 124, 187));

    // The four notices that nothing shows as yet; their controls work all the same.
    const char* const names[4][4] = {
        {"windowPopupAutoMStarted", "buttonPopupCloseAutoMStarted", "checkBoxPopupAutoMStarted", nullptr},
        {"windowPopupAutoMCompleted", "buttonPopupCloseAutoMCompleted", "checkBoxPopupAutoMCompleted", nullptr},
        {"windowPopupAutoScanStarted", "buttonPopupCloseAutoScanStarted", "checkBoxPopupAutoScanStarted",
         "buttonPopupAutoScanStartedFixNow"},
        {"windowPopupScan", "buttonPopupCloseScan", "checkBoxPopupScan", "buttonPopupScanFixNow"},
    };
    // Each row of names gives the window, its close button, its don't-show button and an optional
    // fix-now button. A row without a fourth name gets no fix-now button, and later code checks
    // for one before using it.
    for (int i = 0; i < 4; ++i) {
        NoticeParts& p = notices_[i];
        // Unlike the scan-done popup, these windows are plain tool windows without the
        // stays-on-top hint.
        auto* window = new controls::WindowPopup(owner, Qt::Tool);
        window->setObjectName(QString::fromLatin1(names[i][0]));
        window->resize(340, 120);
        auto* box = new controls::viewBleed(window);
        box->setGeometry(0, 0, 340, 120);
        p.window = window;
        p.close = new controls::ButtonPopupClose(box);
        p.close->setObjectName(QString::fromLatin1(names[i][1]));
        p.close->setGeometry(314, 8, 18, 18);
        p.close->setAccessibleName(QStringLiteral("Close"));
        // The don't-show control is a TitledButton drawn from a background image, not a real check
        // box. showDontShowLook swaps that image.
        p.checkBox = new TitledButton(box);
        p.checkBox->setObjectName(QString::fromLatin1(names[i][2]));
        p.checkBox->setGeometry(14, 92, 16, 16);
        p.checkBox->setFillColor(Qt::transparent);
        p.checkBox->setHighlightsWhenPressed(false);
        controls::setTextColor(makeText(box, QRect(36, 90, 180, 20), QStringLiteral("Do not show again")), white);
        if (names[i][3]) {
            p.fixNow = new controls::ButtonPopupFixNow(box);
            p.fixNow->setObjectName(QString::fromLatin1(names[i][3]));
            p.fixNow->setGeometry(250, 90, 80, 20);
        }
    }
    // These lookups by Notice value require the enumerators to follow the rows of names in order,
    // because the loop above filled notices_[i] from row i.
    QWidget* autoScanStarted = notices_[AutoScanStarted].window;
    QWidget* scan = notices_[ScanNotice].window;
    textFieldPopupAutoScanStarted = makeText(autoScanStarted, QRect(14, 12, 290, 22));
    textFieldPopupAutoScanStartedDesc = makeText(autoScanStarted, QRect(14, 38, 310, 44));
    textFieldPopupScanDesc = makeText(scan, QRect(14, 24, 310, 54));
    for (QLabel* label : {textFieldPopupAutoScanStarted, textFieldPopupAutoScanStartedDesc, textFieldPopupScanDesc}) {
        label->setWordWrap(true);
        controls::setTextColor(label, white);
    }
    controls::setTextColor(makeText(notices_[AutoMStarted].window, QRect(14, 24, 310, 54),
                                    QStringLiteral("Automatic maintenance has started.")),
                           white);
    controls::setTextColor(makeText(notices_[AutoMCompleted].window, QRect(14, 24, 310, 54),
                                    QStringLiteral("Automatic maintenance is complete.")),
                           white);

    // Tests and the screens find the controls by these names.
    boxBramwick->setObjectName(QStringLiteral("boxBramwick"));
    boxBramwick2->setObjectName(QStringLiteral("boxBramwick2"));
    bramwickLabel->setObjectName(QStringLiteral("bramwickLabel"));
    textFoundBramwick->setObjectName(QStringLiteral("textFoundBramwick"));
    textIssuesBramwick->setObjectName(QStringLiteral("textIssuesBramwick"));
    textIssuestotal->setObjectName(QStringLiteral("textIssuestotal"));
    textNotReadBramwick->setObjectName(QStringLiteral("textNotReadBramwick"));
    bramwickCheckButton->setObjectName(QStringLiteral("bramwickCheckButton"));
    buttonCloseBramwick->setObjectName(QStringLiteral("buttonCloseBramwick"));
    buttonBramwick->setObjectName(QStringLiteral("buttonBramwick"));

    connect(buttonBramwick, &QAbstractButton::clicked, this, &CornerPopupViews::reviewClicked);
    connect(buttonCloseBramwick, &QAbstractButton::clicked, this, &CornerPopupViews::closeClicked);
    // The signal carries true only when the box is both checkable and checked.
    connect(bramwickCheckButton, &QAbstractButton::clicked, this,
            [this] { emit turnOffClicked(bramwickCheckButton->isCheckable() && bramwickCheckButton->isChecked()); });
    for (int i = 0; i < 4; ++i) {
        const auto notice = Notice(i);
        const NoticeParts& p = notices_[i];
        // The notice is captured by value, so each lambda reports its own window.
        connect(p.close, &QAbstractButton::clicked, this, [this, notice] { emit noticeCloseClicked(notice); });
        connect(p.checkBox, &QAbstractButton::clicked, this, [this, notice] { emit noticeDontShowClicked(notice); });
        if (p.fixNow)
            connect(p.fixNow, &QAbstractButton::clicked, this, [this, notice] { emit noticeFixNowClicked(notice); });
    }
}

// The styling needs an image lookup, so it comes after construction. The review button's title is
// set with its own colour and font, and the three notice texts are emptied.
void CornerPopupViews::applyLook(const ImageLookup& image) {
    boxBramwick->setCornerRadius(12.0);
    boxBramwick2->setFrameShape(QFrame::Box);
    boxBramwick2->setLineWidth(5);
    controls::setTextColor(boxBramwick2, kBramwickCountFrame);
    // The same pixmap's address goes to all five close buttons, so the image the lookup returns
    // must outlive them.
    const QPixmap& close = image("popup_close.png");
    buttonCloseBramwick->setImage(&close);
    buttonBramwick->setAttributedTitle(
        {QStringLiteral("       Click Here to Review"), {Qt::white, controls::systemFont(18), std::nullopt}});
    for (const NoticeParts& p : notices_) {
        p.close->setImage(&close);
        p.checkBox->setBackgroundImage(image("popup_unchecked.png"));
        if (p.fixNow) {
            p.fixNow->setText(QStringLiteral("Fix Now"));
            p.fixNow->initialize();
        }
    }
    for (QLabel* text : {textFieldPopupAutoScanStarted, textFieldPopupAutoScanStartedDesc, textFieldPopupScanDesc})
        text->clear();
}

void CornerPopupViews::setLead(const QString& text) { bramwickLabel->setText(text); }

// For "42": two digits give a shift of 3, so "found" gets 22 leading blanks and "Issues" 4. An
// empty count, or one of ten or more digits, gets a shift of 24: one blank before "found" and 25
// before "Issues", the widest case the font fitting allowed for.
void CornerPopupViews::showIssueCount(const QString& count) {
    // Three blanks per extra digit move "found" left and "Issues" right, so
    // the number keeps a gap on both sides.
    const qsizetype digits = count.size();
    const int shift = digits >= 1 && digits <= 9 ? 3 * int(digits - 1) : 24;
    textFoundBramwick->setText(QString(25 - shift, QLatin1Char(' ')) + QStringLiteral("found"));
    textIssuesBramwick->setText(QString(1 + shift, QLatin1Char(' ')) + QStringLiteral("Issues"));
    textIssuestotal->setText(count);
}

// An empty note hides the line and restores the base height of 160. Any other note shows it, and
// the popup becomes 182 high.
void CornerPopupViews::showNotRead(const QString& note) {
    // The line takes kLine more points under the count; what lies below it
    // moves down as far, and the popup grows with it.
    constexpr int kLine = 22;
    const int extra = note.isEmpty() ? 0 : kLine;
    textNotReadBramwick->setText(note);
    textNotReadBramwick->setToolTip(note);
    textNotReadBramwick->setVisible(!note.isEmpty());
    bramwickCheckButton->move(14, 80 + extra);
    buttonBramwick->move(40, 112 + extra);
    boxBramwick->resize(340, 160 + extra);
    resize(340, 160 + extra);
}

// Returns empty while the line is hidden, which showNotRead does for every empty note.
QString CornerPopupViews::notRead() const {
    return textNotReadBramwick->isHidden() ? QString() : textNotReadBramwick->text();
}

// setChecked sends no clicked signal, so this never emits turnOffClicked.
void CornerPopupViews::clearTurnOff() { bramwickCheckButton->setChecked(false); }

void CornerPopupViews::closeNotice(Notice notice) {
    QWidget* window = notices_[notice].window;
    window->close();
    window->hide();
}

// Only notices currently visible are closed.
void CornerPopupViews::closeShownNotices() {
    for (int i = 0; i < 4; ++i)
        if (notices_[i].window->isVisible()) closeNotice(Notice(i));
}

// The given look replaces the unchecked image set by applyLook, for that notice only.
void CornerPopupViews::showDontShowLook(Notice notice, const QPixmap& look) {
    notices_[notice].checkBox->setBackgroundImage(look);
}

}  // namespace ostrelle
