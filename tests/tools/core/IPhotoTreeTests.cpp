// The iPhoto results tree: sums, mark rules and the header state; and the
// thumbnails' placement and turns.
#include <gtest/gtest.h>

#include "IPhotoThumbnails.h"
#include "NewDir.h"
#include "TestEnvironment.h"

namespace {

using namespace ostrelle;
namespace fs = std::filesystem;

// A root with photos whose originals are `sizes` bytes long.
std::unique_ptr<NewDir> rootWith(const std::string& name, std::vector<int> sizes) {
    auto root = std::make_unique<NewDir>();
    root->name = name;
    int n = 0;
    for (int size : sizes) {
        const fs::path folder = testenv::scratch() / name;
        const std::string number = std::to_string(n++);
        const fs::path original = folder / std::string("o").append(number);
        const fs::path image = folder / std::string("i").append(number);
        testenv::writeFile(original, std::string(static_cast<std::size_t>(size), 'o'));
        testenv::writeFile(image, "edited");
        auto photo = std::make_unique<NewDir>();
        photo->contents = {{kIPhotoOriginalPath, original.string()}, {kIPhotoImagePath, image.string()}};
        EXPECT_TRUE(root->addChild(std::move(photo)));
    }
    return root;
}

void click(NewDir& photo) {
    photo.selected = photo.selected == 1 ? 0 : 1;
    iPhotoPhotoMarkChanged(photo);
}

TEST(IPhotoTree, SumsAndCategoryStates) {
    IPhotoRoots roots;
    roots.push_back(rootWith("A", {10, 20, 30}));
    NewDir& a = *roots[0];
    EXPECT_EQ(a.items, 3u);
    EXPECT_EQ(a.size, 60u);
    EXPECT_EQ(a.photos()[0]->sizeOriginal, 6u);
    EXPECT_EQ(a.photos()[0]->parent, &a);

    click(*a.photos()[0]);
    EXPECT_EQ(a.selected, -1);
    click(*a.photos()[1]);
    click(*a.photos()[2]);
    EXPECT_EQ(a.selected, 1);  // the last unmarked photo turns the category on
    EXPECT_EQ(a.sizeSelected, 60u);
    click(*a.photos()[1]);
    EXPECT_EQ(a.selected, -1);  // one unmarked of a full category: mixed
    EXPECT_EQ(a.itemsSelected, 2u);
    EXPECT_EQ(a.sizeSelected, 40u);
    click(*a.photos()[0]);
    click(*a.photos()[2]);
    EXPECT_EQ(a.selected, 0);
    EXPECT_EQ(a.sizeSelected, 0u);

    // A missing file keeps a photo out and the sums unchanged.
    auto lost = std::make_unique<NewDir>();
    lost->contents = {{kIPhotoOriginalPath, "/nowhere/o"}, {kIPhotoImagePath, "/nowhere/i"}};
    EXPECT_FALSE(a.addChild(std::move(lost)));
    EXPECT_EQ(a.items, 3u);

    // A photo added while marked counts at once.
    auto marked = rootWith("B", {5});
    std::unique_ptr<NewDir> moved = marked->removeChild(marked->photos()[0].get());
    EXPECT_EQ(marked->items, 0u);
    moved->selected = 1;
    EXPECT_TRUE(a.addChild(std::move(moved)));
    EXPECT_EQ(a.itemsSelected, 1u);
    EXPECT_EQ(a.sizeSelected, 5u);

    // Removing a marked photo lowers both sums, an unmarked one only the total.
    a.removeChild(a.photos()[3].get());
    EXPECT_EQ(a.itemsSelected, 0u);
    EXPECT_EQ(a.sizeSelected, 0u);
    EXPECT_EQ(a.size, 60u);
    a.removeChild(a.photos()[0].get());
    EXPECT_EQ(a.size, 50u);
    EXPECT_EQ(a.items, 2u);
}

TEST(IPhotoTree, HeaderStateAndMarkAll) {
    IPhotoRoots roots;
    EXPECT_EQ(reflectMarkStatusInIPhotoMainList(roots), 0);
    roots.push_back(rootWith("A", {1, 2}));
    roots.push_back(rootWith("B", {3}));
    EXPECT_EQ(reflectMarkStatusInIPhotoMainList(roots), 0);
    markAllIPhoto(true, *roots[0]);
    EXPECT_EQ(reflectMarkStatusInIPhotoMainList(roots), -1);  // one full, one empty
    markAllIPhoto(true, *roots[1]);
    EXPECT_EQ(reflectMarkStatusInIPhotoMainList(roots), 1);
    EXPECT_EQ(roots[0]->photos()[1]->sizeSelected, 2u);
    markAllIPhoto(false, *roots[1]);
    markAllIPhoto(false, *roots[0]);
    click(*roots[0]->photos()[0]);
    EXPECT_EQ(reflectMarkStatusInIPhotoMainList(roots), -1);  // some photos of one category

    // A recount from the photos alone.
    roots[1]->photos()[0]->selected = 1;
    roots[1]->itemsSelected = 0;
    updateMarkStatusAllIPhoto(roots);
    EXPECT_EQ(roots[1]->selected, 1);
    EXPECT_EQ(roots[1]->sizeSelected, 3u);
    EXPECT_EQ(roots[0]->selected, -1);
    EXPECT_EQ(rootDirForCategaory(roots, "B"), roots[1].get());
    EXPECT_EQ(rootDirForCategaory(roots, "C"), nullptr);
}

TEST(IPhotoThumbnails, PlacementFillsTheBoxAndCutsEvenly) {
    struct Case {
        QSize source;
        QRectF target;
    };
    const Case cases[] = {
        {{180, 160}, {0, 0, 180, 160}},
        {{360, 160}, {-90, 0, 360, 160}},   // wide: cut left and right
        {{90, 160}, {0, -80, 180, 320}},    // tall: cut top and bottom
        {{18, 16}, {0, 0, 180, 160}},
    };
    for (const Case& c : cases) EXPECT_EQ(iPhotoThumbnailTarget(c.source), c.target) << c.source.width();

    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixelColor(0, 0, Qt::red);
    source.setPixelColor(1, 0, Qt::blue);
    EXPECT_EQ(makeIPhotoThumbnail(source).size(), QSize(180, 160));
    EXPECT_EQ(makeIPhotoThumbnail(QImage()).pixelColor(5, 5).alpha(), 0);
}

TEST(IPhotoThumbnails, Turns) {
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixelColor(0, 0, Qt::red);
    source.setPixelColor(1, 0, Qt::blue);
    // Counter-clockwise: the right end goes up.
    const QImage quarter = imageRotated(source, 450);
    ASSERT_EQ(quarter.size(), QSize(1, 2));
    EXPECT_EQ(quarter.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(quarter.pixelColor(0, 1), QColor(Qt::red));
    const QImage back = imageRotated(source, -90);
    ASSERT_EQ(back.size(), QSize(1, 2));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::red));
    const QImage half = imageRotated(source, 180);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixelColor(0, 0), QColor(Qt::blue));
    for (float same : {0.0f, 360.0f, 45.0f}) EXPECT_EQ(imageRotated(source, same).cacheKey(), source.cacheKey()) << same;
}

}  // namespace
