#include "ScanResultPage.h"

#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QTreeWidget>

#include "Drawing.h"
#include "ListCells.h"
#include "MainWindowBuilding.h"

namespace ostrelle {

ScanResultPage::ScanResultPage(QWidget* parent) : QWidget(parent) {
    using windowbuilding::makeLabel;
    setObjectName(QStringLiteral("scanResultPage"));
    outlineViewIssuesDetails_ = new QTreeWidget(this);
    outlineViewIssuesDetails_->setObjectName(QStringLiteral("outlineViewIssuesDetails"));
    outlineViewIssuesDetails_->setGeometry(20, 10, 772, 240);
    outlineViewIssuesDetails_->setHeaderLabels({QStringLiteral("Issue"), QStringLiteral("Mark")});
    QHeaderView* header = outlineViewIssuesDetails_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, 60);
    outlineViewIssuesDetails_->setItemDelegateForColumn(0, new controls::OutlineViewListCell(outlineViewIssuesDetails_));
    connect(outlineViewIssuesDetails_, &QTreeWidget::itemClicked, this, &ScanResultPage::rowClicked);
    outlineViewIssuesDetails_->installEventFilter(this);

    textTotalIssues_ = makeLabel(this, QRect(20, 262, 220, 20), Qt::AlignCenter);
    textTotalIssues_->setObjectName(QStringLiteral("textTotalIssues"));
    textTotalJunk_ = makeLabel(this, QRect(20, 286, 220, 20), Qt::AlignCenter);
    textTotalJunk_->setObjectName(QStringLiteral("textTotalJunk"));

    // The explanation of the selected category: wrapped to the column's
    // width, and scrolled when it is longer than the room under the list.
    auto* explanation = new QScrollArea(this);
    explanation->setGeometry(580, 258, 222, 186);
    explanation->setFrameShape(QFrame::NoFrame);
    explanation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    explanation->setWidgetResizable(true);
    explanation->viewport()->setAutoFillBackground(false);
    textFieldIssuesDescription_ = new QLabel;
    textFieldIssuesDescription_->setObjectName(QStringLiteral("textFieldIssuesDescription"));
    textFieldIssuesDescription_->setWordWrap(true);
    textFieldIssuesDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    controls::setTextColor(textFieldIssuesDescription_, controls::blended(controls::grayColor(), 0.1, Qt::white));
    explanation->setWidget(textFieldIssuesDescription_);
    textFieldIssuesDescription_->setAutoFillBackground(false);
}

const QColor ScanResultPage::kOutlineFrame(184, 184, 184);

// The style strokes the frame as a line one point wide centred on the
// outline's edge; at a scale such as 1.5 the list inside it covers the
// device pixels of its right and bottom lines. A band filled over the whole
// point keeps at least one pixel of each side at any scale.
bool ScanResultPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == outlineViewIssuesDetails_ && event->type() == QEvent::Paint) {
        QWidget* outline = outlineViewIssuesDetails_;
        QPainter painter(outline);
        const int w = outline->width(), h = outline->height();
        for (const QRect& side : {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
            painter.fillRect(side, kOutlineFrame);
    }
    return QWidget::eventFilter(watched, event);
}

void ScanResultPage::setDescription(const QString& text) { textFieldIssuesDescription_->setText(text); }

QString ScanResultPage::description() const { return textFieldIssuesDescription_->text(); }

void ScanResultPage::setTotals(const QString& issuesFormat, std::uint64_t issues, const QString& junkFormat,
                               std::uint64_t junk) {
    setCountLine(textTotalIssues_, issuesFormat, issues);
    setCountLine(textTotalJunk_, junkFormat, junk);
}

}  // namespace ostrelle
