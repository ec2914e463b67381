/*
 * Exercises the list-cell code: iconAtFixedSize choosing or scaling an icon representation to a
 * fixed width, the text runs and colours OutlineViewListCell builds for a description and its
 * count, the margins and icon sources of the outline, auto-maintenance and table cells, and
 * TextCellNumber's right-aligned text. Layout checks call the static layoutFor functions directly.
 * Paint checks go through paintRow, which feeds an item to a delegate through a one-cell model and
 * returns a white image. pixelsWhere and the colour tests then count pixels of one kind inside a
 * region, so text is found by its colour rather than by exact glyph positions.
 */
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <functional>

#include "ControlsTestSupport.h"
#include "Drawing.h"
#include "FixedSizeIcon.h"
#include "ListCells.h"
#include "TestEnvironment.h"

using namespace controls;
using controlstest::colorNear;

namespace {

// The device pixel ratio divides the width in points: 32 pixels at ratio 2 count as 16 points.
QPixmap solid(const QColor& color, int width, int height, qreal ratio = 1.0) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Each representation is one solid colour, so the centre pixel tells which one was chosen.
QColor centreOf(const SizedIcon& icon) {
    const QImage image = icon.pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Paints one row through a delegate, from a model holding `objectValue`, onto
// a white image of `size`.
QImage paintRow(const QStyledItemDelegate& delegate, const QVariant& objectValue, QSize size, bool selected = false) {
    // The item is stored under kCellObjectValueRole, the role these tests hand every cell value in
    // on.
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), objectValue, kCellObjectValueRole);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected) option.state |= QStyle::State_Selected;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Ending the painter before returning finishes the painting into the image.
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image;
}

// Bounds are inclusive, matching QRect's right() and bottom(), and points outside the image are
// skipped, so an area may run past its edge.
int pixelsWhere(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && test(image.pixelColor(x, y))) ++count;
    return count;
}

// Margins of 50 and 80 keep antialiased edges out: the count green (46, 140, 41) and red (184, 4,
// 4) pass, and darkGrey accepts neutral greys below 120, such as the text colour (51, 51, 51).
bool greenish(QColor c) { return c.green() > c.red() + 50 && c.green() > c.blue() + 50; }
bool reddish(QColor c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; }
bool darkGrey(QColor c) { return c.red() < 120 && std::abs(c.red() - c.green()) < 12 && std::abs(c.red() - c.blue()) < 12; }

TEST(FixedSizeIcon, ChoosesTheRepresentationExactlySWide) {
    // Three representations are 16 points wide; blue beats yellow by having 32 rows to 16, and
    // beats green, with equal rows, by coming first.
    const QList<QPixmap> reps = {solid(Qt::red, 32, 32), solid(Qt::blue, 16, 32), solid(Qt::green, 16, 32),
                                 solid(Qt::yellow, 16, 16)};
    SizedIcon kept = iconAtFixedSize(reps, 16, FoundRepresentation::KeepRepresentationSize);
    EXPECT_EQ(centreOf(kept), QColor(Qt::blue)) << "most rows, first on a tie";
    EXPECT_EQ(kept.size, QSizeF(16, 32));
    // SquareSize picks the same representation but reports 16 by 16.
    SizedIcon square = iconAtFixedSize(reps, 16, FoundRepresentation::SquareSize);
    EXPECT_EQ(centreOf(square), QColor(Qt::blue));
    EXPECT_EQ(square.size, QSizeF(16, 16));

    // Width in points: a 32-pixel representation at ratio 2 is 16 points wide.
    SizedIcon retina = iconAtFixedSize({solid(Qt::red, 32, 32), solid(Qt::cyan, 32, 32, 2.0)}, 16,
                                       FoundRepresentation::KeepRepresentationSize);
    EXPECT_EQ(centreOf(retina), QColor(Qt::cyan));
    EXPECT_EQ(retina.size, QSizeF(16, 16));
}

TEST(FixedSizeIcon, ScalesToSquareWithoutAMatch) {
    // Neither representation is 32 points wide, so the 64-by-64 one is scaled to 32 by 32, square
    // even though KeepRepresentationSize was asked for.
    SizedIcon scaled = iconAtFixedSize({solid(Qt::red, 48, 20), solid(Qt::blue, 64, 64)}, 32,
                                       FoundRepresentation::KeepRepresentationSize);
    EXPECT_EQ(scaled.size, QSizeF(32, 32));
    EXPECT_EQ(scaled.pixmap.size(), QSize(32, 32));
    EXPECT_EQ(centreOf(scaled), QColor(Qt::blue)) << "scaled from the largest representation";

    // An empty list and a null icon both give a null result.
    EXPECT_TRUE(iconAtFixedSize(QList<QPixmap>{}, 16, FoundRepresentation::SquareSize).isNull());
    EXPECT_TRUE(iconAtFixedSize(QIcon(), 16, FoundRepresentation::SquareSize).isNull());

    QIcon icon;
    icon.addPixmap(solid(Qt::red, 32, 32));
    icon.addPixmap(solid(Qt::green, 16, 16));
    const SizedIcon fromIcon = iconAtFixedSize(icon, 16, FoundRepresentation::SquareSize);
    EXPECT_EQ(centreOf(fromIcon), QColor(Qt::green));
    // With no 20-point representation the result is scaled square to 20 by 20.
    EXPECT_EQ(iconAtFixedSize(icon, 20, FoundRepresentation::SquareSize).size, QSizeF(20, 20));
}

TEST(OutlineViewListCell, TextAndCountColours) {
    struct Case {
        std::optional<long long> count;
        bool highlighted;
        QString text;
        QColor countColor;
    } cases[] = {
        // Green for nothing found, red for issues, white on the selection.
        {0, false, QStringLiteral("Junk Files: 0"), QColor(46, 140, 41)},
        {12, false, QStringLiteral("Junk Files: 12"), QColor(184, 4, 4)},
        {12, true, QStringLiteral("Junk Files: 12"), QColor(255, 255, 255)},
        {std::nullopt, false, QStringLiteral("Junk Files: (null)"), QColor(46, 140, 41)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.highlighted ? " selected" : ""));
        OutlineCellItem item;
        item.description = QStringLiteral("Junk Files");
        item.count = c.count;
        const CellLayout layout = OutlineViewListCell::layoutFor(QRectF(0, 0, 300, 20), item, c.highlighted);
        EXPECT_EQ(layout.text(), c.text);
        // A highlighted row is a single white run; otherwise the description with its colon is one
        // run in the text colour, and the count, with its leading blank, is a second run in the
        // count colour.
        if (c.highlighted) {
            ASSERT_EQ(layout.runs.size(), 1);
            EXPECT_TRUE(colorNear(layout.runs[0].color, c.countColor, 0));
        } else {
            ASSERT_EQ(layout.runs.size(), 2);
            EXPECT_EQ(layout.runs[0].text, QStringLiteral("Junk Files:"));
            EXPECT_TRUE(colorNear(layout.runs[0].color, QColor(51, 51, 51), 1))
                << layout.runs[0].color.name().toStdString();
            EXPECT_TRUE(layout.runs[1].text.startsWith(QChar(' '))) << "the blank takes the count's colour";
            EXPECT_TRUE(colorNear(layout.runs[1].color, c.countColor, 1)) << layout.runs[1].color.name().toStdString();
        }
    }
    // The shared colour functions hold the same values the runs use.
    EXPECT_TRUE(colorNear(cellTextColor(), QColor(51, 51, 51), 1));
    EXPECT_TRUE(colorNear(cellCountZeroColor(), QColor(46, 140, 41), 1));
    EXPECT_TRUE(colorNear(cellCountNonZeroColor(), QColor(184, 4, 4), 1));
}

// A node a store of which could not be read, or with such a store below it,
// never reads a green 0: the note takes the count's place, in orange; a count
// of what could be read stays red with the note after it.
TEST(OutlineViewListCell, AStoreNotReadIsNeverAGreenZero) {
    const QColor orange(255, 120, 18), red(184, 4, 4);
    const QString locked = QStringLiteral("another program keeps it locked");
    struct Case {
        const char* description;
        long long count;
        QString notRead;
        bool partlyUnread;
        QString text;
        std::vector<QColor> colours;  // of the runs after the description's
    } cases[] = {
        {"Internet History", 0, locked, false, QStringLiteral("Internet History: Could not be read: ") + locked,
         {orange}},
        {"Internet History", 5, locked, false, QStringLiteral("Internet History: 5  Could not be read: ") + locked,
         {red, orange}},
        {"Firefox Issues", 0, {}, true, QStringLiteral("Firefox Issues: Not All Read"), {orange}},
        {"Internet Issues", 7, {}, true, QStringLiteral("Internet Issues: 7  Not All Read"), {red, orange}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        OutlineCellItem item;
        item.description = QString::fromUtf8(c.description);
        item.count = c.count;
        item.notRead = c.notRead;
        item.partlyUnread = c.partlyUnread;
        const CellLayout layout = OutlineViewListCell::layoutFor(QRectF(0, 0, 400, 20), item, false);
        EXPECT_EQ(layout.text(), c.text);
        // One run for the description plus one per expected colour, since the count and the note
        // are separate runs.
        ASSERT_EQ(std::size_t(layout.runs.size()), c.colours.size() + 1);
        for (std::size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_TRUE(colorNear(layout.runs[qsizetype(i) + 1].color, c.colours[i], 1))
                << layout.runs[qsizetype(i) + 1].color.name().toStdString();
        // Highlighting changes colours only, never the text.
        EXPECT_EQ(OutlineViewListCell::layoutFor(QRectF(0, 0, 400, 20), item, true).text(), c.text);
    }
}

TEST(OutlineViewListCell, PaintsDescriptionAndCountFromTheModel) {
    OutlineViewListCell cell;
    OutlineCellItem item;
    item.description = QStringLiteral("Junk Files");
    item.count = 0;
    QImage image = paintRow(cell, QVariant::fromValue(item), QSize(300, 20));
    const CellLayout layout = OutlineViewListCell::layoutFor(QRectF(0, 0, 300, 20), item, false);
    // descriptionEnd is where the description's text, colon included, ends, so the count lies to
    // its right.
    const int descriptionEnd = static_cast<int>(layout.textRect.x() + textWidth("Junk Files:", cellFont()));
    // Count 0: grey text left of descriptionEnd with no green there, and green count glyphs to its
    // right.
    EXPECT_GT(pixelsWhere(image, QRect(0, 0, descriptionEnd, 20), darkGrey), 20);
    EXPECT_EQ(pixelsWhere(image, QRect(0, 0, descriptionEnd, 20), greenish), 0);
    EXPECT_GT(pixelsWhere(image, QRect(descriptionEnd, 0, 300 - descriptionEnd, 20), greenish), 5);

    item.count = 12;
    image = paintRow(cell, QVariant::fromValue(item), QSize(300, 20));
    EXPECT_GT(pixelsWhere(image, QRect(descriptionEnd, 0, 300 - descriptionEnd, 20), reddish), 5);
    EXPECT_EQ(pixelsWhere(image, image.rect(), greenish), 0);

    // Selected: the fill covers the cell from (1, 1) and all text is white, so no red or grey may
    // remain.
    image = paintRow(cell, QVariant::fromValue(item), QSize(300, 20), true);
    EXPECT_EQ(pixelsWhere(image, image.rect(), reddish), 0) << "a selected row is all white text";
    EXPECT_EQ(pixelsWhere(image, image.rect(), darkGrey), 0);
    EXPECT_NE(image.pixelColor(1, 1), QColor(Qt::white)) << "the selection fills the cell";
    EXPECT_GT(pixelsWhere(image, image.rect(), [](QColor c) { return c == QColor(Qt::white); }), 10)
        << "white text on the selection";

    // A plain text value is drawn as the description.
    image = paintRow(cell, QStringLiteral("Plain"), QSize(300, 20));
    EXPECT_GT(pixelsWhere(image, image.rect(), darkGrey), 10);
}

TEST(OutlineViewListCell, LongDescriptionLosesItsMiddleAndKeepsTheCount) {
    OutlineViewListCell cell;
    OutlineCellItem item;
    item.description = QString(80, QChar('M'));
    item.count = 7;
    // Eighty capitals cannot fit in 200 points, yet the red count must still be drawn in the last
    // 80.
    const QImage image = paintRow(cell, QVariant::fromValue(item), QSize(200, 20));
    const CellLayout layout = OutlineViewListCell::layoutFor(QRectF(0, 0, 200, 20), item, false);
    EXPECT_GT(pixelsWhere(image, QRect(120, 0, 80, 20), reddish), 5) << "the count at the end stays";
    // Nothing grey or red may appear past textRect's right edge.
    const int right = static_cast<int>(layout.textRect.right());
    EXPECT_EQ(pixelsWhere(image, QRect(right + 1, 0, 200 - right - 1, 20), darkGrey), 0);
    EXPECT_EQ(pixelsWhere(image, QRect(right + 1, 0, 200 - right - 1, 20), reddish), 0);
}

TEST(OutlineCells, MarginsIconsAndTheirSources) {
    const QRectF row(0, 0, 300, 20);
    OutlineCellItem leaf;
    leaf.description = QStringLiteral("cache.db");
    // Text only: margin plus gap after the 2-point inset.
    EXPECT_EQ(OutlineViewListCell::layoutFor(row, leaf, false).textRect.x(), 2 + 10 + 10);
    OutlineCellItem root = leaf;
    root.isRootItem = true;
    // A root item in the auto-maintenance cell uses a 5-point margin and gap, so its text starts
    // at 12.
    EXPECT_EQ(OutlineViewAutoMCell::layoutFor(row, root, false).textRect.x(), 2 + 5 + 5);

    // The description's icon first, at 16 x 16, centred on the row.
    leaf.descriptionIcon = QIcon(solid(Qt::red, 32, 32));
    leaf.icon = QIcon(solid(Qt::blue, 16, 16));
    CellLayout layout = OutlineViewListCell::layoutFor(row, leaf, false);
    // The 32-pixel description icon is drawn 16 by 16 at x 2 + 10 = 12 and y (20 − 16) / 2 = 2,
    // and the text starts 10 points after it, at 38.
    EXPECT_EQ(layout.iconRect, QRectF(12, 2, 16, 16));
    EXPECT_EQ(layout.textRect.x(), 12 + 16 + 10);
    EXPECT_EQ(centreOf(layout.icon), QColor(Qt::red));
    // Then the node's own icon; a 16 x 32 representation is still drawn 16 x 16.
    leaf.descriptionIcon = QIcon();
    leaf.icon = QIcon(solid(Qt::blue, 16, 32));
    layout = OutlineViewAutoMCell::layoutFor(row, leaf, false);
    EXPECT_EQ(centreOf(layout.icon), QColor(Qt::blue));
    EXPECT_EQ(layout.iconRect, QRectF(12, 2, 16, 16));
    // Then the workspace icon of the path.
    leaf.icon = QIcon();
    leaf.path = QStringLiteral("/nowhere/file.txt");
    QString asked;
    // The provider is called with the item's path; it is cleared right after, so later tests do
    // not see it.
    setWorkspaceIconProvider([&asked](const QString& path) {
        asked = path;
        return QIcon(solid(Qt::green, 16, 16));
    });
    layout = OutlineViewListCell::layoutFor(row, leaf, false);
    setWorkspaceIconProvider(nullptr);
    EXPECT_EQ(asked, QStringLiteral("/nowhere/file.txt"));
    EXPECT_EQ(centreOf(layout.icon), QColor(Qt::green));

    // The auto-maintenance cell draws the description alone.
    root.count = 3;
    // Even with a count of 3 the text is the description alone, white when highlighted and the
    // cell text colour otherwise; runs.value(0) yields a default colour instead of failing when
    // there is no run.
    EXPECT_EQ(OutlineViewAutoMCell::layoutFor(row, root, false).text(), QStringLiteral("cache.db"));
    EXPECT_EQ(OutlineViewAutoMCell::layoutFor(row, root, true).runs.value(0).color, QColor(Qt::white));
    EXPECT_EQ(OutlineViewAutoMCell::layoutFor(row, root, false).runs.value(0).color, cellTextColor());
}

TEST(TableViewListCell, MissingFileIsRedAndIconsKeepTheirSize) {
    const auto file = testenv::scratch() / "Present.plugin";
    testenv::writeFile(file, "x");
    QIcon tall;
    tall.addPixmap(solid(Qt::blue, 32, 64));
    // Every path gets the 32-by-64 icon.
    setWorkspaceIconProvider([&tall](const QString&) { return tall; });

    const QRectF row(0, 0, 300, 40);
    ListCellItem item;
    item.description = QStringLiteral("  Flash Player  ");
    item.path = QString::fromStdString(file.string());
    CellLayout layout = TableViewListCell::layoutFor(row, item);
    EXPECT_EQ(layout.text(), QStringLiteral("  Flash Player  "));
    EXPECT_EQ(layout.runs.value(0).color, cellTextColor());
    // In a 40-point row the 64-point-high icon sits at y (40 − 64) / 2 = −12; the text starts 5
    // points after its 32-point width, at 39.
    EXPECT_EQ(layout.iconRect, QRectF(2, -12, 32, 64)) << "a 32 x 64 representation keeps its size, centred";
    EXPECT_EQ(layout.textRect.x(), 2 + 32 + 5);

    // No file is written at this path, so the description turns red and is painted red to the
    // right of x 39.
    item.path = QString::fromStdString((testenv::scratch() / "Gone.plugin").string());
    EXPECT_EQ(TableViewListCell::layoutFor(row, item).runs.value(0).color, QColor(Qt::red));
    const QImage image = paintRow(TableViewListCell(), QVariant::fromValue(item), QSize(300, 40));
    EXPECT_GT(pixelsWhere(image, QRect(39, 0, 261, 40), reddish), 10);
    setWorkspaceIconProvider(nullptr);

    // Neither path nor icon: text only, after the gap.
    ListCellItem bare;
    bare.description = QStringLiteral("Bare");
    layout = TableViewListCell::layoutFor(row, bare);
    EXPECT_TRUE(layout.icon.isNull());
    // Without an icon the text starts at the inset plus the 5-point gap, at 7.
    EXPECT_EQ(layout.textRect.x(), 2 + 5);
    bare.icon = QIcon(solid(Qt::red, 48, 48));
    // A 48-by-48 icon is scaled to 32 by 32 and centred: y (40 − 32) / 2 = 4.
    EXPECT_EQ(TableViewListCell::layoutFor(row, bare).iconRect, QRectF(2, 4, 32, 32));
}

TEST(TextCellNumber, RightAlignedTwelvePointsShortOfTheEdge) {
    // textFor takes the first entry of a string list or a variant list, or a plain string as it
    // is.
    EXPECT_EQ(TextCellNumber::textFor(QStringList{QStringLiteral("1.20 MB"), QStringLiteral("x")}),
              QStringLiteral("1.20 MB"));
    EXPECT_EQ(TextCellNumber::textFor(QVariantList{QStringLiteral("3.00 KB")}), QStringLiteral("3.00 KB"));
    EXPECT_EQ(TextCellNumber::textFor(QStringLiteral("5.00 GB")), QStringLiteral("5.00 GB"));
    // A 100-point cell's text rectangle ends at 88, 12 short of the edge.
    EXPECT_EQ(TextCellNumber::textRectFor(QRectF(0, 0, 100, 20)).right(), 88);

    const QImage image = paintRow(TextCellNumber(), QStringList{QStringLiteral("1.20 MB")}, QSize(100, 20));
    int rightmost = -1;
    int leftmost = 100;
    // The columns that hold any grey pixel give the painted text's horizontal extent: it must end
    // between 82 and 88 and start after 20.
    for (int x = 0; x < 100; ++x)
        if (pixelsWhere(image, QRect(x, 0, 1, 20), darkGrey) > 0) {
            rightmost = std::max(rightmost, x);
            leftmost = std::min(leftmost, x);
        }
    EXPECT_LE(rightmost, 88);
    EXPECT_GE(rightmost, 82);
    EXPECT_GT(leftmost, 20) << "right-aligned";
}

}  // namespace
