/*
 * Paints the rows of the drive table and the wipe log, and words the text the models show.
 * LogicalDriveCell lays a drive or volume row out as an icon beside five lines (title, type, mount
 * point, size, and file system or volume count). A left-out disk gets a grey icon beside three
 * lines, and volumes can be joined to their drive by tree lines. Its static text helpers also
 * serve DriveTableModel::data. rowHeight and leastRowWidth use the same fonts and spacing as
 * paint, so no line is clipped. LogTableViewCell draws a tick or a cross before each log message.
 */
#include "LogicalDriveCell.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "DriveTableModel.h"

namespace dravelin {

namespace {

constexpr int kIconSize = 64;

QFont boldSystemFont(int points) {
    QFont f = QApplication::font();
    f.setPointSize(points);
    f.setBold(true);
    return f;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A null icon stays null, so iconFor falls through to its next choice.
QPixmap sized(const QIcon& icon) { return icon.isNull() ? QPixmap() : icon.pixmap(kIconSize, kIconSize); }

// A drawn mark for the log: a green tick or a red cross.
QPixmap drawMark(bool success) {
    // 16 by 16 on a transparent ground; imageError and imageSuccess each draw their kind once.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(success ? QColor(40, 160, 60) : QColor(210, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    if (success) {
        g.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        g.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    } else {
        g.drawLine(QPointF(4, 4), QPointF(12, 12));
        g.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return p;
}

}  // namespace

LogicalDriveCell::LogicalDriveCell(QObject* parent) : QStyledItemDelegate(parent) {}

QString LogicalDriveCell::titleText(const MediaRecord& r) { return qs(displayTitle(r)); }

QString LogicalDriveCell::typeText(const MediaRecord& r) {
    return r.isVolume() ? QStringLiteral("Type: Volume") : QStringLiteral("Type: Disk");
}

QString LogicalDriveCell::mountPointText(const MediaRecord& r) {
    // Where a person finds it on this machine: a volume where it is mounted, a
    // drive by its node. The media layer's own path is shown only when
    // neither is known.
    for (const char* k : {r.isVolume() ? key::MountedPath : key::DeviceNode, key::DeviceNode})
        if (r.has(k) && !r.text(k).empty() && r.text(k) != "-") return QStringLiteral("Mount Point: %1").arg(qs(r.text(k)));
    return QStringLiteral("Mount Point: %1").arg(qs(r.text(key::Path)));
}

// Decimal units: 1,500,000 bytes is under 10^9, so it shows as "Size: 1.50 MB"; 2,000,000,000
// shows as "Size: 2.00 GB".
QString LogicalDriveCell::sizeText(std::uint64_t s) {
    const double d = static_cast<double>(s);
    if (s < 1000000ull) return QString::asprintf("Size: %0.2f KB", d / 1000);
    if (s < 1000000000ull) return QString::asprintf("Size: %0.2f MB", d / 1000000);
    return QString::asprintf("Size: %0.2f GB", d / 1000000000);
}

QString LogicalDriveCell::fileSystemText(const MediaRecord& r) {
    const std::string content = r.text(key::Content);
    const bool journaled = r.text(key::Journaled) == "Yes";
    if (content == "Apple_HFS")
        return journaled ? QStringLiteral("File System: Mac OS Extended (Journaled)")
                         : QStringLiteral("File System: Mac OS Extended");
    if (content == "Apple_HFSX")
        return journaled ? QStringLiteral("File System: Mac OS Extended (Case Sensitive, Journaled)")
                         : QStringLiteral("File System: Mac OS Extended (Case Sensitive)");
    // FAT, and every other file system under the name Linux gives it ("ext4").
    if (!content.empty()) return "File System: " + qs(content);
    return QStringLiteral("File System: -");
}

QString LogicalDriveCell::titleText(const LeftOutMedium& m) {
    // With no model the title is the node alone, such as "/dev/sdb"; otherwise it is the model
    // with the node in brackets.
    const QString node = QStringLiteral("/dev/") + qs(m.linuxName);
    return m.model.empty() ? node : QStringLiteral("%1 (%2)").arg(qs(m.model), node);
}

QString LogicalDriveCell::notOfferedText(const LeftOutMedium& m) {
    // The four reasons leastRowWidth measures get full sentences; any other reason is shown as
    // given.
    QString why;
    if (m.reason == "system disk")
        why = QStringLiteral("it holds the running system");
    else if (m.reason == "swap")
        why = QStringLiteral("it holds an active swap area");
    else if (m.reason == "read-only")
        why = QStringLiteral("it is read-only");
    else if (m.reason == "mount table unreadable")
        why = QStringLiteral("the mount table cannot be read");
    else
        why = qs(m.reason);
    return QStringLiteral("Not offered: %1").arg(why);
}

QString LogicalDriveCell::lastLineText(const MediaRecord& r) {
    if (r.isVolume()) return fileSystemText(r);
    // A drive's last line counts the volume records attached to it.
    return QStringLiteral("Volumes Contained: %1").arg(static_cast<long>(r.childrenVolumeArray.size()));
}

QPixmap LogicalDriveCell::iconFor(const MediaRecord& r) {
    QPixmap icon;
    // First choice: the desktop's icon for a mounted volume's folder, when that folder exists.
    if (r.isVolume() && r.has(key::MountedPath)) {
        const QFileInfo info(qs(r.text(key::MountedPath)));
        if (info.exists()) icon = sized(QFileIconProvider().icon(info));
    }
    if (icon.isNull()) {
        const std::string bundle = r.text(key::BundlePath);
        // Next comes the driver bundle's resource image. "nil" or an empty path means there is
        // none, and a generic icon is used instead: the floppy-style one for volumes, the
        // hard-disk one for drives.
        if (bundle != "nil" && !bundle.empty()) {
            const std::filesystem::path file =
                std::filesystem::path(bundle) / "Contents" / "Resources" / r.text(key::BundleResourceFile);
            QPixmap loaded(qs(file.string()));
            // A bundle image that fails to load falls back to the floppy-style icon.
            icon = loaded.isNull() ? sized(QApplication::style()->standardIcon(QStyle::SP_DriveFDIcon))
                                   : loaded.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } else {
            icon = sized(QApplication::style()->standardIcon(r.isVolume() ? QStyle::SP_DriveFDIcon
                                                                           : QStyle::SP_DriveHDIcon));
        }
    }
    // Whatever its source, an icon not 64 pixels wide is scaled into 64×64 with its aspect kept.
    if (!icon.isNull() && icon.width() != kIconSize)
        icon = icon.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return icon;
}

namespace {

QFont titleFont() { return boldSystemFont(14); }
QFont detailFont() { return boldSystemFont(11); }

// The height of the five lines with the five points above, between and
// below them.
double textBlockHeight() {
    return QFontMetricsF(titleFont()).height() + 4 * QFontMetricsF(detailFont()).height() + 30;
}

}  // namespace

int LogicalDriveCell::rowHeight() {
    // A few points to spare above and below the block, so no line touches
    // the row next to it.
    return std::max(kRowHeight, static_cast<int>(std::ceil(textBlockHeight())) + 10);
}

QFont LogicalDriveCell::lineFont(int line) { return line == 0 ? titleFont() : detailFont(); }

int LogicalDriveCell::leastRowWidth() {
    // The lines of our own words, each the widest it comes: a volume's file
    // system, a drive's count of volumes, a left-out disk's reason. Names
    // and paths from outside are shortened where the row runs out.
    const QFontMetricsF detail(detailFont());
    const double volumeLine = std::max(
        {detail.horizontalAdvance(QStringLiteral("File System: Mac OS Extended (Case Sensitive, Journaled)")),
         detail.horizontalAdvance(QStringLiteral("Size: 999.99 GB")),
         detail.horizontalAdvance(QStringLiteral("Type: Volume"))});
    const double driveLine = detail.horizontalAdvance(QStringLiteral("Volumes Contained: 999"));
    double leftOutLine = 0;
    for (const char* reason : {"system disk", "swap", "read-only", "mount table unreadable"}) {
        LeftOutMedium m;
        m.reason = reason;
        leftOutLine = std::max(leftOutLine, detail.horizontalAdvance(notOfferedText(m)));
    }
    // As paint() and lineRects() lay a row out: 10 in from each edge, a
    // volume 50 further in, the icon and 10 beside it.
    const double text = std::max({volumeLine + 50, driveLine, leftOutLine});
    // For example, a text width of 400 gives 10 + 64 + 10 + 400 + 10 = 484.
    return static_cast<int>(std::ceil(10 + kIconSize + 10 + text + 10));
}

QSize LogicalDriveCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The width follows the view; only the height is fixed, and it is the same for every row.
    return {option.rect.width(), rowHeight()};
}

QList<QRectF> LogicalDriveCell::lineRects(const MediaRecord& r, const QRectF& row) {
    // Inset 10 on each side as paint does, so these are the rectangles paint draws its text in.
    const QRectF R = row.adjusted(10, 0, -10, 0);
    const QPixmap icon = iconFor(r);
    const double iconW = icon.isNull() ? kIconSize : icon.width() / icon.devicePixelRatio();
    const double left = (r.isVolume() ? R.x() + 50 : R.x()) + iconW + 10;
    // To the row's inner edge: a volume's lines start further in.
    const double width = R.right() - left;
    const QStringList texts{titleText(r), typeText(r), mountPointText(r), sizeText(r.number(key::Size)),
                            lastLineText(r)};
    QList<double> heights;
    // 30 covers the 5-point gaps above, between and below the five lines. An empty text gets no
    // height but keeps its gap.
    double total = 30;
    for (int i = 0; i < texts.size(); ++i) {
        const double h = texts[i].isEmpty() ? 0 : QFontMetricsF(i == 0 ? titleFont() : detailFont()).height();
        heights.push_back(h);
        total += h;
    }
    QList<QRectF> lines;
    // Centres the block in the row and starts 5 below the block's top. With a 124-point row and a
    // 114 block, the first line begins 10 in.
    double y = R.y() + R.height() / 2 - total / 2 + 5;
    for (double h : heights) {
        lines.push_back(QRectF(left, y, width, h));
        y += h + 5;
    }
    return lines;
}

void LogicalDriveCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const DriveTableModel*>(index.model());
    // Left-out rows are checked first, since they sit past the list's own rows and have no record.
    if (const LeftOutMedium* m = model ? model->leftOut(index.row()) : nullptr) return paintLeftOut(painter, option, *m);
    const RecordPtr shown = model ? model->record(index.row()) : nullptr;
    if (!shown) return;
    const MediaRecord r = *shown;  // a copy for the length of the drawing
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) painter->fillRect(option.rect, option.palette.highlight());

    const QRectF R = QRectF(option.rect).adjusted(10, 0, -10, 0);
    const double X = R.x(), Y = R.y(), H = R.height();
    const QPixmap icon = iconFor(r);
    const double iconW = icon.isNull() ? kIconSize : icon.width() / icon.devicePixelRatio();
    const double iconH = icon.isNull() ? kIconSize : icon.height() / icon.devicePixelRatio();
    const QRectF iconRect(r.isVolume() ? X + 50 : X, Y + H / 2 - iconH / 2, iconW, iconH);

    const QStringList texts{titleText(r), typeText(r), mountPointText(r), sizeText(r.number(key::Size)),
                            lastLineText(r)};
    // Passed option.rect, not R, because lineRects applies the same inset itself.
    const QList<QRectF> lines = lineRects(r, option.rect);

    painter->save();
    if (!icon.isNull()) painter->drawPixmap(iconRect.toRect(), icon);
    for (int i = 0; i < texts.size(); ++i) {
        const QFont font = i == 0 ? titleFont() : detailFont();
        painter->setFont(font);
        painter->setPen(selected ? QColor(Qt::white) : (i == 0 ? QColor(Qt::black) : QColor(Qt::gray)));
        // Each line is cut with an ellipsis at its rectangle's width, so long names and paths
        // never run past the row.
        const QString shownText = QFontMetricsF(font).elidedText(texts[i], Qt::ElideRight, lines[i].width());
        painter->drawText(lines[i], Qt::AlignLeft | Qt::AlignVCenter, shownText);
    }

    // The tree lines are drawn only at 2.
    if (displayDrvOrVolOrBoth_ == 2) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(Qt::gray), 4, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        // The column is the centre of an icon placed at X, where a drive's icon sits. With
        // 64-pixel icons, a volume's line meets its drive's stem even though the volume's own icon
        // is 50 further in.
        const double c = X + iconW / 2;
        if (!r.isVolume()) {
            if (!r.childrenVolumeArray.empty()) {
                // A drive with volumes gets a bar 20 above its row's bottom and a stem reaching 2
                // past it into the first volume's row.
                painter->drawLine(QPointF(X, Y + H - 20), QPointF(X + iconW, Y + H - 20));
                painter->drawLine(QPointF(c, Y + H - 20), QPointF(c, Y + H + 2));
            }
        } else {
            const auto i = static_cast<std::int64_t>(r.number(key::IndexOfChildVolume));
            const auto n = static_cast<std::int64_t>(r.number(key::TotalVolumesInADisk));
            // The last volume's line stops at its elbow; any other runs 1 past the row's bottom to
            // join the next row's line. Index 0 of 2 continues; index 1 of 2 ends.
            const bool last = i == n - 1;
            if (n > 0 && i >= 0 && i <= n - 1) {
                const double m = last ? Y + H / 2 - 0.5 : Y + H / 2;
                painter->drawLine(QPointF(c, Y - 1), QPointF(c, last ? m - 5 : Y + H + 1));
                // A quarter curve of radius 5 turns the vertical into a horizontal stub that ends
                // 15 right of the column, toward the volume's icon.
                QPainterPath elbow(QPointF(c + 5, m));
                elbow.quadTo(QPointF(c, m), QPointF(c, m - 5));
                painter->drawPath(elbow);
                painter->drawLine(QPointF(c + 5, m), QPointF(c + 15, m));
            }
        }
    }
    painter->restore();
}

void LogicalDriveCell::paintLeftOut(QPainter* painter, const QStyleOptionViewItem& option, const LeftOutMedium& m) {
    // Drawn as a drive row is, in grey: the disk is there, but not to choose.
    const QRectF R = QRectF(option.rect).adjusted(10, 0, -10, 0);
    // The disabled icon mode gives the grey look. No highlight is drawn, since the model's flags
    // make these rows unselectable.
    QPixmap icon =
        QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(kIconSize, kIconSize, QIcon::Disabled);
    if (!icon.isNull() && icon.width() != kIconSize)
        icon = icon.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QStringList texts{titleText(m), notOfferedText(m), sizeText(m.size)};
    QList<double> heights;
    // Three lines, with 5 points above, below and between each pair: 10 + 5 × 2 plus the three
    // heights.
    double total = 10 + 5 * (texts.size() - 1);
    for (int i = 0; i < texts.size(); ++i) {
        heights.push_back(QFontMetricsF(i == 0 ? titleFont() : detailFont()).height());
        total += heights.back();
    }
    painter->save();
    if (!icon.isNull()) painter->drawPixmap(QPointF(R.x(), R.center().y() - kIconSize / 2.0), icon);
    const double left = R.x() + kIconSize + 10;
    const double width = R.right() - left;
    double y = R.center().y() - total / 2 + 5;
    for (int i = 0; i < texts.size(); ++i) {
        const QFont font = i == 0 ? titleFont() : detailFont();
        painter->setFont(font);
        painter->setPen(QColor(Qt::gray));
        const QRectF line(left, y, width, heights[i]);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(font).elidedText(texts[i], Qt::ElideRight, width));
        y += heights[i] + 5;
    }
    painter->restore();
}

LogTableViewCell::LogTableViewCell(QObject* parent) : QStyledItemDelegate(parent) {}

const QPixmap& LogTableViewCell::imageError() {
    // Built on first use and kept for the program's life; like any QPixmap, it needs the running
    // application.
    static const QPixmap image = drawMark(false);
    return image;
}

const QPixmap& LogTableViewCell::imageSuccess() {
    static const QPixmap image = drawMark(true);
    return image;
}

void LogTableViewCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) painter->fillRect(option.rect, option.palette.highlight());
    const QRectF r = QRectF(option.rect).adjusted(1, 0, -1, 0);
    const QString image = index.data(WipeLogModel::ErrorImageRole).toString();
    // The image role's text picks the mark. Any other value draws no mark, and the text then
    // starts 5 in.
    const QPixmap* picture = image == QLatin1String(wipelog::kErrorOccured)     ? &imageError()
                             : image == QLatin1String(wipelog::kSuccessOccured) ? &imageSuccess()
                                                                                : nullptr;
    painter->save();
    double x = r.x() + 5;
    if (picture) {
        const double w = picture->width(), h = picture->height();
        painter->drawPixmap(QPointF(r.x() + 5, std::round(r.y() + r.height() / 2 - h / 2)), *picture);
        x = r.x() + 5 + w + 5;
    }
    const QVariant text = index.data(Qt::DisplayRole);
    if (text.isValid()) {
        QFont font = QApplication::font();
        font.setPointSize(11);
        painter->setFont(font);
        const QFontMetricsF fm(font);
        const double th = fm.height();
        // One line high, centred in the row and rounded to whole pixels like the mark.
        const QRectF box(x, std::round(r.y() + r.height() / 2 - th / 2), r.width(), th);
        painter->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text.toString(), Qt::ElideRight, box.width()));
    }
    painter->restore();
}

}  // namespace dravelin
