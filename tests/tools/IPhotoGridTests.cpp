// The iPhoto results outline: the grid's geometry and hit-testing, the
// rows' heights, and the photo boxes as drawn and clicked.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "IPhotoGridGeometry.h"
#include "IPhotoOutlineView.h"
#include "IPhotoResultsDelegate.h"
#include "TestEnvironment.h"

namespace {

using namespace ostrelle;
using namespace ostrelle::iphotogrid;
namespace fs = std::filesystem;

TEST(IPhotoGrid, GeometryForOneAFewAndMany) {
    struct Case {
        std::size_t photos;
        int height;
        std::vector<int> buttonTops;
    };
    const Case cases[] = {
        {0, 30, {}}, {1, 252, {}}, {2, 252, {}}, {3, 474, {226}}, {4, 474, {226}}, {5, 696, {226, 448}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gridRowHeight(c.photos), c.height) << c.photos;
        std::vector<int> tops;
        for (const QRect& button : collapseButtonFrames(c.photos)) {
            EXPECT_EQ(button.left(), 438);
            EXPECT_EQ(button.size(), QSize(20, 20));
            tops.push_back(button.top());
        }
        EXPECT_EQ(tops, c.buttonTops) << c.photos;
    }
    EXPECT_EQ(boxFrame(0), QRect(25, 30, 378, 192));
    EXPECT_EQ(boxFrame(1), QRect(428, 30, 378, 192));
    EXPECT_EQ(boxFrame(2), QRect(25, 252, 378, 192));
    // Many: 5,001 photos make 2,501 lines, and the last box is where the rule puts it.
    EXPECT_EQ(gridRowHeight(5001), 2501 * 222 + 30);
    EXPECT_EQ(boxFrame(5000), QRect(25, 2500 * 222 + 30, 378, 192));
    EXPECT_EQ(collapseButtonFrames(5001).size(), 2500u);
    // Only the lines in view are drawn.
    EXPECT_EQ(linesBetween(100000, 100500, 5001), (std::pair<std::size_t, std::size_t>{450, 453}));
    EXPECT_EQ(linesBetween(0, 10, 5001), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(linesBetween(0, 1000000000, 3), (std::pair<std::size_t, std::size_t>{0, 2}));
}

TEST(IPhotoGrid, HitTesting) {
    using Kind = GridHit::Kind;
    struct Case {
        QPoint point;
        std::size_t photos;
        GridHit hit;
    };
    const Case cases[] = {
        {{25 + 10, 30 + 10}, 1, {Kind::ServiceCopy, 0}},       // left half of the first box
        {{25 + 10, 30 + 180}, 1, {Kind::ServiceCopy, 0}},      // its strip
        {{25 + 200, 30 + 10}, 1, {Kind::CopyToKeep, 0}},       // right half
        {{25 + 2, 30 + 2}, 1, {}},                             // the box's border
        {{428 + 10, 30 + 10}, 1, {}},                          // no second photo
        {{428 + 10, 30 + 10}, 2, {Kind::ServiceCopy, 1}},
        {{25 + 10, 252 + 10}, 3, {Kind::ServiceCopy, 2}},
        {{440, 230}, 3, {Kind::Collapse, 1}},
        {{440, 230}, 2, {}},
        {{10, 10}, 4, {}},
        {{25 + 10, 2500 * 222 + 40}, 5001, {Kind::ServiceCopy, 5000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTest(c.point, c.photos), c.hit) << c.point.x() << "," << c.point.y() << " of " << c.photos;
}

TEST(IPhotoGrid, EditIconsFollowTheCategoryName) {
    using E = EditIcon;
    EXPECT_EQ(editIcons("Cropped, Enhanced, Rotated"), (std::vector<E>{E::Cropped, E::Enhanced, E::Rotated}));
    EXPECT_EQ(editIcons("Enhanced, Fixed Red Eye"), (std::vector<E>{E::Enhanced, E::RedEye}));
    EXPECT_EQ(editIcons("Blurred, Rotated"), (std::vector<E>{E::None, E::Rotated}));
    EXPECT_EQ(stripIconFrame(2), QRect(47, 2, 16, 16));
    EXPECT_EQ(categoryItemsFrame(812, 18).left(), 812 - 2 - 420);
    EXPECT_EQ(categorySizeFrame(812, 18).left(), 812 - 2 - 220);
    EXPECT_EQ(categoryNameFrame(812, 18), QRect(28, 11, 812 - 4 - 305, 18));
}

// A root with `count` photos of small real files.
std::unique_ptr<NewDir> category(const std::string& name, int count) {
    auto root = std::make_unique<NewDir>();
    root->name = name;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = testenv::scratch() / name;
        const std::string number = std::to_string(i);
        testenv::writeFile(folder / std::string("o").append(number), "original bytes");
        testenv::writeFile(folder / std::string("i").append(number), "edited");
        auto photo = std::make_unique<NewDir>();
        photo->contents = {{kIPhotoOriginalPath, (folder / std::string("o").append(number)).string()},
                           {kIPhotoImagePath, (folder / std::string("i").append(number)).string()}};
        photo->imageOriginal = QImage(180, 160, QImage::Format_ARGB32_Premultiplied);
        photo->imageOriginal.fill(Qt::green);
        photo->imageImage = photo->imageOriginal;
        EXPECT_TRUE(root->addChild(std::move(photo)));
    }
    return root;
}

TEST(IPhotoGrid, OutlineRowsBoxesAndClicks) {
    IPhotoRoots roots;
    roots.push_back(category("Cropped", 3));
    roots.back()->isLastCategoryRoot = true;
    IPhotoResultsModel model;
    model.setArray(&roots);
    IPhotoOutlineView view;
    view.resize(812, 600);
    view.setResultsModel(&model);
    std::vector<NewDir*> flipped;
    QObject::connect(&view, &IPhotoOutlineView::photoMarkFlipped, [&](NewDir* photo) {
        flipped.push_back(photo);
        iPhotoPhotoMarkChanged(*photo);
    });
    view.show();

    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    ASSERT_EQ(model.rowCount(root), 1);
    const QModelIndex grid = model.index(0, 0, root);
    EXPECT_EQ(model.parent(grid), root);
    EXPECT_EQ(view.visualRect(root).height(), 40);

    // Opening a category shows its grid only after half a second.
    view.expand(root);
    EXPECT_EQ(view.visualRect(grid).height(), 474);
    EXPECT_FALSE(view.isGridRevealed(roots[0]->nodeChild.get()));
    EXPECT_TRUE(testenv::pumpUntil([&] { return view.isGridRevealed(roots[0]->nodeChild.get()); }));

    // A click on the right half changes nothing; on the left half it marks.
    const QPoint rowTop = view.visualRect(grid).topLeft();
    const auto press = [&](QPoint local) {
        QMouseEvent event(QEvent::MouseButtonPress, rowTop + local, view.viewport()->mapToGlobal(rowTop + local),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    };
    press(QPoint(25 + 250, 30 + 50));
    EXPECT_TRUE(flipped.empty());
    press(QPoint(25 + 50, 30 + 50));
    ASSERT_EQ(flipped.size(), 1u);
    EXPECT_EQ(roots[0]->photos()[0]->selected, 1);
    EXPECT_EQ(roots[0]->selected, -1);
    EXPECT_EQ(IPhotoResultsDelegate::itemsText(*roots[0]), "1 / 3");

    // The marked photo's strip is red, the others' grey.
    QImage shot(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&shot);
    const QPoint strip = rowTop + QPoint(25, 30) + kLeftStrip.topLeft() + QPoint(100, 10);
    const QRgb red = QColor::fromRgbF(0.75f, 0, 0).rgb();
    EXPECT_EQ(shot.pixel(strip), red);
    const QPoint otherStrip = rowTop + QPoint(428, 30) + kLeftStrip.topLeft() + QPoint(100, 10);
    EXPECT_EQ(shot.pixel(otherStrip), QColor::fromRgbF(0.25f, 0.25f, 0.25f).rgb());
    // The thumbnail is drawn in the box.
    EXPECT_EQ(shot.pixelColor(rowTop + QPoint(25, 30) + kServiceCopyImage.center()), QColor(Qt::green));

    // The collapse button between the lines closes the category.
    press(QPoint(445, 232));
    EXPECT_FALSE(view.isExpanded(root));

    // While a clean changes the tree the outline has no rows.
    model.setZeroOutlineViewIPhoto(true);
    EXPECT_EQ(model.rowCount(), 0);
    model.setZeroOutlineViewIPhoto(false);
    EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace

// The strip's "Remove" shows whole in the font it is drawn in, and keeps its
// 50-point frame when the word is narrower.
TEST(IPhotoGrid, RemoveLabelHoldsTheWholeWord) {
    QFont font = QApplication::font();
    font.setPointSize(11);
    font.setBold(true);
    const int word = QFontMetrics(font).horizontalAdvance(QStringLiteral("Remove"));
    const QRect frame = ostrelle::iphotogrid::stripRemoveLabelFrame(word);
    EXPECT_GE(frame.width(), word);
    EXPECT_EQ(frame.topLeft(), ostrelle::iphotogrid::kStripRemoveLabel.topLeft());
    EXPECT_LE(frame.right(), ostrelle::iphotogrid::kLeftStrip.width());
    EXPECT_EQ(ostrelle::iphotogrid::stripRemoveLabelFrame(20), ostrelle::iphotogrid::kStripRemoveLabel);
}
