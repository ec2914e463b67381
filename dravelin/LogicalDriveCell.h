#pragma once
// How a row of Dravelin's tables is drawn. LogicalDriveCell draws a drive or
// a volume: an icon, five lines of text and, while drives and their volumes
// are listed together (mode 2), grey connectors joining a drive to its volume
// rows. LogTableViewCell draws a wipe log entry's message beside a tick or a
// red cross. Main thread only.
#include <QPixmap>
#include <QStyledItemDelegate>

#include "MediaRecord.h"

namespace dravelin {

class LogicalDriveCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The least height of a row; rowHeight() gives the room its lines need.
    static constexpr int kRowHeight = 110;
    static int rowHeight();
    // The least width of a row that shows every line of our own words whole.
    static int leastRowWidth();

    explicit LogicalDriveCell(QObject* parent = nullptr);

    void setDisplayDrvOrVolOrBoth(int mode) { displayDrvOrVolOrBoth_ = mode; }
    int displayDrvOrVolOrBoth() const { return displayDrvOrVolOrBoth_; }

    // The five lines, top to bottom.
    static QString titleText(const MediaRecord& r);
    static QString typeText(const MediaRecord& r);
    static QString mountPointText(const MediaRecord& r);
    static QString sizeText(std::uint64_t bytes);
    static QString lastLineText(const MediaRecord& r);
    static QString fileSystemText(const MediaRecord& r);
    // A disk that is not offered: its model and node, then why it is not.
    static QString titleText(const LeftOutMedium& m);
    static QString notOfferedText(const LeftOutMedium& m);
    // The font of line `line` of a row (0: the title).
    static QFont lineFont(int line);
    // Where the five lines of `r` stand in a row drawn in `row`, top to bottom.
    static QList<QRectF> lineRects(const MediaRecord& r, const QRectF& row);
    // The 64-point icon of a row.
    static QPixmap iconFor(const MediaRecord& r);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static void paintLeftOut(QPainter* painter, const QStyleOptionViewItem& option, const LeftOutMedium& m);

    int displayDrvOrVolOrBoth_ = 0;
};

class LogTableViewCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LogTableViewCell(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The process-wide log images, made once.
    static const QPixmap& imageError();
    static const QPixmap& imageSuccess();
};

}  // namespace dravelin
