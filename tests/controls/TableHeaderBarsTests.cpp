/*
 * Tests the table top bars and the sub-list header. The top bars take a check box and a pop-up
 * handed in by the caller, parent and show them without moving them, release them unparented when
 * destroyed, and forget one its owner deletes; their bold, centred title label is placed from a
 * frame measured from the bottom-left. The header lays out an optional icon and title and paints
 * them on its fill. Paint checks render onto magenta so unpainted areas show, and find title
 * glyphs with darkPixels.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QPointer>
#include <memory>

#include "ControlsTestSupport.h"
#include "FixedSizeIcon.h"
#include "ViewSubListHeader.h"
#include "ViewTableTopBar.h"

using namespace controls;
using controlstest::colorNear;
using controlstest::renderOn;
using controlstest::rgbF;

namespace {

// The fills expected of the top bar and of the sub-list header.
const QColor kBarGrey = rgbF(0.675, 0.675, 0.675);
const QColor kSubHeaderGrey = rgbF(0.825, 0.825, 0.825);

// Count of pixels in `area` that are much darker than the bar: the title's
// glyphs.
int darkPixels(const QImage& image, const QRect& area) {
    // A gray level below 110 counts only dark glyph pixels; bounds are inclusive, and pixels
    // outside the image are skipped.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 110) ++count;
    return count;
}

QPixmap headerSolid(const QColor& color, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return QPixmap::fromImage(image);
}

TEST(TableHeaderBars, AdoptTheControlsHandedInWithoutOwningThem) {
    auto bar = std::make_unique<ViewTableTopBar>();
    bar->resize(360, 22);
    auto* checkBox = new QCheckBox(QStringLiteral("Select All"));
    checkBox->setGeometry(5, 2, 100, 18);
    auto* popUp = new QComboBox;
    popUp->setGeometry(243, 2, 110, 18);
    bar->setButtonCheckBox(checkBox);
    bar->setPopUpButton(popUp);

    EXPECT_EQ(bar->buttonCheckBox(), checkBox);
    EXPECT_EQ(bar->popUpButton(), popUp);
    // Handing the controls in parents and shows them but keeps the geometry they came with.
    EXPECT_EQ(checkBox->parentWidget(), bar.get());
    EXPECT_EQ(popUp->parentWidget(), bar.get());
    EXPECT_TRUE(checkBox->isVisibleTo(bar.get()));
    EXPECT_TRUE(popUp->isVisibleTo(bar.get()));
    EXPECT_EQ(checkBox->geometry(), QRect(5, 2, 100, 18)) << "the bar does not lay them out";
    EXPECT_EQ(popUp->geometry(), QRect(243, 2, 110, 18));

    QPointer<QCheckBox> watchBox(checkBox);
    QPointer<QComboBox> watchPopUp(popUp);
    // Destroying the bar leaves both controls alive and without a parent, so the test deletes them
    // itself.
    bar.reset();
    ASSERT_TRUE(watchBox) << "the bar never deletes the check box";
    ASSERT_TRUE(watchPopUp);
    EXPECT_EQ(checkBox->parentWidget(), nullptr);
    EXPECT_EQ(popUp->parentWidget(), nullptr);
    delete checkBox;
    delete popUp;
}

TEST(TableHeaderBars, AControlDeletedByItsOwnerIsForgotten) {
    ViewTableTopBarWide bar;
    auto* checkBox = new QCheckBox;
    bar.setButtonCheckBox(checkBox);
    // The bar must not keep a dangling pointer to a control deleted elsewhere.
    delete checkBox;
    EXPECT_EQ(bar.buttonCheckBox(), nullptr);
}

TEST(TableHeaderBars, TitleFieldSitsAtItsFrameFromTheBottomLeft) {
    struct Case {
        const char* name;
        std::unique_ptr<TableTopBarBase> bar;
        QRect frame;  // bottom-left origin
    };
    Case cases[] = {{"narrow", std::make_unique<ViewTableTopBar>(), QRect(170, 2, 100, 18)},
                    {"wide", std::make_unique<ViewTableTopBarWide>(), QRect(291, 2, 300, 18)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.bar->show();  // a hidden widget hears of its new size only when shown
        for (int height : {22, 30}) {
            c.bar->resize(812, height);
            const QRect label = c.bar->textFieldTitle()->geometry();
            // The frame's y counts from the bottom: a 2-point margin under an 18-point label puts
            // it at 22 − 2 − 18 = 2, or at 10 in a 30-point bar, while x and width stay the same.
            EXPECT_EQ(label, QRect(c.frame.x(), height - 2 - 18, c.frame.width(), 18)) << height;
        }
        EXPECT_EQ(c.bar->textFieldTitle()->alignment(), Qt::AlignCenter);
        EXPECT_TRUE(c.bar->textFieldTitle()->font().bold());
        c.bar->setTitle(QStringLiteral("  iPhoto Scan  "));
        EXPECT_EQ(c.bar->title(), QStringLiteral("  iPhoto Scan  "));
        EXPECT_EQ(c.bar->textFieldTitle()->text(), QStringLiteral("  iPhoto Scan  ")) << "blanks kept";
    }
}

TEST(TableHeaderBars, FillAndTitleLook) {
    ViewTableTopBar bar;
    bar.resize(360, 22);
    bar.setTitle(QStringLiteral("Extensions"));
    QImage image = renderOn(bar, Qt::magenta);
    // Two corners show the grey fill, and the title is drawn inside its field from 170 to 270.
    EXPECT_TRUE(colorNear(image.pixelColor(5, 11), kBarGrey));
    EXPECT_TRUE(colorNear(image.pixelColor(355, 1), kBarGrey));
    EXPECT_GT(darkPixels(image, QRect(170, 2, 100, 18)), 10) << "the title is drawn in its field";

    // A long title is cut by the 100-point field, whatever the bar's width.
    bar.setTitle(QString(60, QChar('W')));
    image = renderOn(bar, Qt::magenta);
    EXPECT_GT(darkPixels(image, QRect(170, 2, 100, 18)), 50);
    // Sixty W's overflow the field, yet no glyph pixel appears left of 170 or from 270 on.
    EXPECT_EQ(darkPixels(image, QRect(0, 0, 170, 22)), 0);
    EXPECT_EQ(darkPixels(image, QRect(270, 0, 90, 22)), 0);

    bar.setFillColor(Qt::yellow);
    EXPECT_TRUE(colorNear(renderOn(bar, Qt::magenta).pixelColor(5, 11), Qt::yellow));
}

TEST(SubListHeader, LayoutFollowsTheIconAndTitle) {
    ViewSubListHeader header;
    header.resize(392, 40);
    EXPECT_TRUE(colorNear(header.fillColor(), kSubHeaderGrey));

    header.setTitle(QStringLiteral("Safari Extensions"));
    ViewSubListHeader::Layout where = header.layout();
    // The title's width is 392 − 20 − 10 = 362: the 20-point lead and a 10-point right margin.
    EXPECT_EQ(where.titleRect.x(), 20) << "without an image the title starts 20 points in";
    EXPECT_TRUE(where.iconRect.isEmpty());
    EXPECT_DOUBLE_EQ(where.titleRect.width(), 392 - 20 - 10);

    // No 32-point representation: scaled to 32 x 32, centred.
    header.setImage(QIcon(headerSolid(Qt::red, 48, 48)));
    where = header.layout();
    // The 48-point image is scaled to 32 at x 10 and y (40 − 32) / 2 = 4, and the title starts 10
    // points after it, at 52.
    EXPECT_EQ(where.iconRect, QRectF(10, 4, 32, 32));
    EXPECT_EQ(where.titleRect.x(), 10 + 32 + 10);

    // A 32 x 64 representation keeps its own size: 64 high, centred on the bar.
    QIcon tall;
    tall.addPixmap(headerSolid(Qt::green, 32, 32));
    tall.addPixmap(headerSolid(Qt::blue, 32, 64));
    header.setImage(tall);
    where = header.layout();
    // Of the two 32-point-wide representations the taller one is used at its own size, at y (40 −
    // 64) / 2 = −12, and the title stays at 52.
    EXPECT_EQ(where.iconRect, QRectF(10, -12, 32, 64));
    EXPECT_EQ(where.titleRect.x(), 52);
}

TEST(SubListHeader, DrawsFillIconAndTitleOnlyWhenSet) {
    ViewSubListHeader header;
    header.resize(300, 40);
    header.setImage(QIcon(headerSolid(Qt::red, 32, 32)));
    header.setTitle(QStringLiteral("Widgets"));
    QImage image = renderOn(header, Qt::magenta);
    EXPECT_TRUE(colorNear(image.pixelColor(5, 20), kSubHeaderGrey));
    EXPECT_TRUE(colorNear(image.pixelColor(26, 20), Qt::red)) << "icon at x 10..42";
    EXPECT_GT(darkPixels(image, header.layout().titleRect.toRect()), 10);

    // None clears the title: fill and icon only.
    header.setTitle(QString());
    EXPECT_FALSE(header.hasTitle());
    header.update();
    image = renderOn(header, Qt::magenta);
    // With the title cleared nothing dark is drawn right of the icon, while the icon at (26, 20)
    // stays red.
    EXPECT_EQ(darkPixels(image, QRect(43, 0, 257, 40)), 0);
    EXPECT_TRUE(colorNear(image.pixelColor(26, 20), Qt::red));

    // Setting the fill does not repaint by itself, but shows at the next paint.
    header.setFillColor(Qt::yellow);
    EXPECT_TRUE(colorNear(renderOn(header, Qt::magenta).pixelColor(5, 20), Qt::yellow));

    header.setImage(QIcon());
    // Clearing the image leaves the fill where the icon was.
    EXPECT_TRUE(colorNear(renderOn(header, Qt::magenta).pixelColor(26, 20), Qt::yellow));
}

}  // namespace
