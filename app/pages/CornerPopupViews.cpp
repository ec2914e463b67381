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
    for (qreal points = 14; points > 9; points -= 0.5) {
        words = controls::systemFont(points);
        const QFontMetricsF metrics(words);
        if (centre + digitHalf + kGap - metrics.horizontalAdvance(QLatin1Char(' ')) +
                metrics.horizontalAdvance(widestIssues) <= inner.right())
            break;
    }
    textFoundBramwick->setFont(words);
    textIssuesBramwick->setFont(words);
    textIssuestotal->setFont(count);
    const QFontMetricsF wordMetrics(words);
    const qreal foundWidth = wordMetrics.horizontalAdvance(QString(25, QLatin1Char(' ')) + QStringLiteral("found"));
    const int foundLeft = int(std::lround(centre - digitHalf - kGap - foundWidth));
    const int issuesLeft = int(std::lround(centre + digitHalf + kGap - wordMetrics.horizontalAdvance(QLatin1Char(' '))));
    textFoundBramwick->setGeometry(foundLeft, inner.top(), int(std::ceil(foundWidth)) + 2, inner.height());
    textIssuestotal->setGeometry(inner);
    textIssuesBramwick->setGeometry(issuesLeft, inner.top(), inner.right() + 1 - issuesLeft, inner.height());
}

void CornerPopupViews::build(QWidget* owner) {
    const QColor white(Qt::white);

    // The scan-done popup.
    // At the level of status windows, over every other window.
    bramwick = new controls::WindowPopup(owner, Qt::Tool | Qt::WindowStaysOnTopHint);
    bramwick->resize(340, 160);
    boxBramwick = new controls::viewBleed(bramwick);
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
    placeBramwickCountLine(boxBramwick2->geometry());
    for (QLabel* label : {bramwickLabel, textFoundBramwick, textIssuestotal, textIssuesBramwick})
        controls::setTextColor(label, white);
    bramwickCheckButton = new QCheckBox(QStringLiteral("Turn off automatic maintenance"), boxBramwick);
    bramwickCheckButton->setGeometry(14, 80, 300, 20);
    bramwickCheckButton->setProperty("tag", 3);
    buttonBramwick = new TitledButton(boxBramwick);
    buttonBramwick->setGeometry(40, 112, 260, 36);
    buttonBramwick->setFillColor(QColor(38, 124, 187));

    // The four popups that nothing shows as yet; their controls work all the same.
    struct Popup {
        controls::WindowPopup** window;
        controls::ButtonPopupClose** close;
        TitledButton** checkBox;
        controls::ButtonPopupFixNow** fixNow;
    };
    const Popup popups[] = {
        {&windowPopupAutoMStarted, &buttonPopupCloseAutoMStarted, &checkBoxPopupAutoMStarted, nullptr},
        {&windowPopupAutoMCompleted, &buttonPopupCloseAutoMCompleted, &checkBoxPopupAutoMCompleted, nullptr},
        {&windowPopupAutoScanStarted, &buttonPopupCloseAutoScanStarted, &checkBoxPopupAutoScanStarted,
         &buttonPopupAutoScanStartedFixNow},
        {&windowPopupScan, &buttonPopupCloseScan, &checkBoxPopupScan, &buttonPopupScanFixNow},
    };
    for (const Popup& p : popups) {
        auto* window = new controls::WindowPopup(owner, Qt::Tool);
        window->resize(340, 120);
        auto* box = new controls::viewBleed(window);
        box->setGeometry(0, 0, 340, 120);
        *p.window = window;
        *p.close = new controls::ButtonPopupClose(box);
        (*p.close)->setGeometry(314, 8, 18, 18);
        (*p.close)->setAccessibleName(QStringLiteral("Close"));
        *p.checkBox = new TitledButton(box);
        (*p.checkBox)->setGeometry(14, 92, 16, 16);
        (*p.checkBox)->setFillColor(Qt::transparent);
        (*p.checkBox)->setHighlightsWhenPressed(false);
        controls::setTextColor(makeText(box, QRect(36, 90, 180, 20), QStringLiteral("Do not show again")), white);
        if (p.fixNow) {
            *p.fixNow = new controls::ButtonPopupFixNow(box);
            (*p.fixNow)->setGeometry(250, 90, 80, 20);
        }
    }
    textFieldPopupAutoScanStarted = makeText(windowPopupAutoScanStarted, QRect(14, 12, 290, 22));
    textFieldPopupAutoScanStartedDesc = makeText(windowPopupAutoScanStarted, QRect(14, 38, 310, 44));
    textFieldPopupScanDesc = makeText(windowPopupScan, QRect(14, 24, 310, 54));
    for (QLabel* label : {textFieldPopupAutoScanStarted, textFieldPopupAutoScanStartedDesc, textFieldPopupScanDesc}) {
        label->setWordWrap(true);
        controls::setTextColor(label, white);
    }
    controls::setTextColor(
        makeText(windowPopupAutoMStarted, QRect(14, 24, 310, 54), QStringLiteral("Automatic maintenance has started.")),
        white);
    controls::setTextColor(makeText(windowPopupAutoMCompleted, QRect(14, 24, 310, 54),
                          QStringLiteral("Automatic maintenance is complete.")),
                 white);
}

}  // namespace ostrelle
