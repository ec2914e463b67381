// The iPhoto library reader and scan, on libraries made by the test.
#include <gtest/gtest.h>

#include <atomic>

#include "IPhotoFixture.h"
#include "IPhotoScan.h"
#include "ProgressUpdate.h"
#include "SizeText.h"

namespace {

using namespace ostrelle;
using iphototest::Library;
using iphototest::Photo;
namespace fs = std::filesystem;

// Each test builds its own Scan, so both abort flags start false and the recorder holds only that
// run's progress messages; run passes the fixture's library, the database and both flags straight
// to scanIPhotoLibrary.
struct Scan {
    iphototest::RecordingServices recorder;
    // Setting this before run ends the scan before it starts; setting it from a progress callback
    // stops it mid-walk, as the abort test below does.
    std::atomic<bool> abortScan{false};
    std::atomic<bool> abortClean{false};
    browsers::SQLite database;
    IPhotoJobEnd run(const Library& library) {
        return scanIPhotoLibrary(library.library(), database, abortScan, abortClean, recorder.services());
    }
};

// Keeps the categories in the order the scan returned them, so a test can check that order as well
// as the names.
std::vector<std::string> categoryNames(const IPhotoJobEnd& end) {
    std::vector<std::string> names;
    for (const auto& root : end.roots) names.push_back(root->name);
    return names;
}

// The table pins the mapping case by case: 2100000 reads as Fixed Red Eye; 6000000, 7000000 and
// "6000000.7" read as Cropped; every other listed index, the empty one included, reads as
// Enhanced.
TEST(IPhotoNames, AdjustmentsAndCategories) {
    const std::pair<const char*, const char*> adjustments[] = {
        {"2100000", "Fixed Red Eye"}, {"6000000", "Cropped"},   {"7000000", "Cropped"},
        {"4000500", "Enhanced"},      {"13000000", "Enhanced"}, {"42", "Enhanced"},
        {"6000000.7", "Cropped"},     {"", "Enhanced"},
    };
    for (const auto& [index, name] : adjustments) EXPECT_EQ(getOpNameForAdjIndex(index), name) << index;

    // Each list starts with a separator. Names are kept once each, sorted and joined by ", ", so
    // ";Enhanced;Cropped;Enhanced" gives "Cropped, Enhanced" and an empty list gives an empty
    // name.
    const std::pair<const char*, const char*> categories[] = {
        {";Cropped;Cropped;Rotated", "Cropped, Rotated"},
        {";Rotated", "Rotated"},
        {";Enhanced;Cropped;Enhanced", "Cropped, Enhanced"},
        {";Rotated;Fixed Red Eye;Enhanced;Cropped", "Cropped, Enhanced, Fixed Red Eye, Rotated"},
        {";b;A", "A, b"},
        {"", ""},
    };
    for (const auto& [list, name] : categories) EXPECT_EQ(getCategoryName(list), name) << list;

    // The first match wins, so the result is index 1 rather than 2; no match, or an empty list,
    // gives -1.
    EXPECT_EQ(getIndexForString("masterId", {"modelId", "masterId", "masterId"}), 1);
    EXPECT_EQ(getIndexForString("x", {"a"}), -1);
    EXPECT_EQ(getIndexForString("x", {}), -1);
}

// Old means below 9.6, compared part by part as numbers: "9.10" is not old because 10 is above 6,
// though as text it sorts before "9.6". Text that cannot be read as a version, such as "abc",
// counts as old.
TEST(IPhotoVersion, GateOnBothSides) {
    const std::pair<const char*, bool> versions[] = {
        {"9.5.3", true}, {"9", true},      {"8.9", true},  {"9.5", true},  {"abc", true},
        {"9.6", false},  {"9.6.1", false}, {"10.0", false}, {"11", false}, {"9.10", false},
    };
    for (const auto& [text, old] : versions) {
        platform::PlistValue info(platform::PlistDict{{"CFBundleShortVersionString", text}});
        EXPECT_EQ(libraryVersionIsOld(info), old) << text;
    }
    // A library with no version key at all is not treated as old.
    EXPECT_FALSE(libraryVersionIsOld(platform::PlistValue(platform::PlistDict{})));

    // Through the scan: an old library is refused, a new one and one
    // without a version are read.
    for (const auto& [version, expected] : std::vector<std::pair<std::string, std::string>>{
             {"9.5.3", "! Library Version is Old"}, {"9.6", "Scan Complete"}, {"", "Scan Complete"}}) {
        Library library("Lib " + version, version);
        library.add({.key = 1, .adjustments = {6000000}});
        library.writeAlbumData();
        Scan scan;
        const IPhotoJobEnd end = scan.run(library);
        EXPECT_EQ(end.shortText, expected) << version;
        // When the library is read, its one cropped photo yields exactly one category; a refused
        // library yields none.
        EXPECT_EQ(end.roots.size(), expected == "Scan Complete" ? 1u : 0u) << version;
    }
}

// Traced: photo 1 (two crops and an enhance) and photo 6 share "Cropped, Enhanced"; photo 2 gives
// "Rotated" from its rotation alone; photo 3 gives "Enhanced, Fixed Red Eye" because 99 reads as
// Enhanced; photo 5 gives "Cropped, Rotated"; photo 4, with no image path, and photo 7, unedited,
// join no category.
TEST(IPhotoScan, CategoriesFromTheAdjustments) {
    Library library;
    library.add({.key = 1, .adjustments = {6000000, 7000000, 4000500}, .caption = "Two crops and an enhance"});
    library.add({.key = 2, .rotation = 90, .caption = "Rotated only"});
    library.add({.key = 3, .adjustments = {2100000, 99}});
    library.add({.key = 4, .adjustments = {6000000}, .withImagePath = false});
    library.add({.key = 5, .adjustments = {6000000}, .rotation = 180});
    library.add({.key = 6, .adjustments = {4000500, 6000000}});
    library.add({.key = 7});  // not edited at all
    library.writeAlbumData();

    Scan scan;
    const IPhotoJobEnd end = scan.run(library);
    EXPECT_EQ(end.shortText, "Scan Complete");
    // Categories come in the order in which their first photo appears, not sorted by name.
    EXPECT_EQ(categoryNames(end), (std::vector<std::string>{"Cropped, Enhanced", "Rotated", "Enhanced, Fixed Red Eye",
                                                             "Cropped, Rotated"}));
    // Five candidates: photos 1, 2, 3, 5 and 6.
    EXPECT_EQ(end.candidates, 5u);
    ASSERT_EQ(end.roots[0]->photos().size(), 2u);  // photos 1 and 6
    EXPECT_EQ(end.roots[0]->items, 2u);
    const NewDir& first = *end.roots[0]->photos()[0];
    EXPECT_EQ(first.contentString(kIPhotoImageKey), "1");
    // size holds the original file's bytes and sizeOriginal holds the edited file's bytes, as
    // these two lines pin.
    EXPECT_EQ(first.size, fs::file_size(library.originalOf(1)));
    EXPECT_EQ(first.sizeOriginal, fs::file_size(library.editedOf(1)));
    // Both thumbnails come out in the fixed 180 by 160 box, whatever the size of the fixture's
    // image.
    EXPECT_EQ(first.imageOriginal.size(), QSize(180, 160));
    EXPECT_EQ(first.imageImage.size(), QSize(180, 160));
    // Photos start unmarked.
    EXPECT_EQ(first.selected, 0);

    std::uint64_t total = 0;
    for (const auto& root : end.roots) total += root->size;
    // The totals text is built from the summed root sizes and the candidate count of 5.
    EXPECT_EQ(end.totalsText, iPhotoTotalsText(total, 5));
    ASSERT_TRUE(end.subtitle);
    EXPECT_EQ(*end.subtitle, "(" + engine::getFormattedStringForSize(total) + ")");
    EXPECT_TRUE(end.enableDetailedResults);
    EXPECT_NE(end.longText.find("There is "), std::string::npos);

    // The bar counts candidates against every event photo.
    EXPECT_EQ(scan.recorder.messages.front().at(controls::kProgressStatus).toString(), "Preparing...");
    // The maximum should be 7, every photo in the library's events, including photo 4 and the
    // unedited photo 7, although only five of them become candidates.
    bool sawMaximum = false;
    for (const auto& m : scan.recorder.messages)
        if (auto it = m.find(controls::kProgressMaxValue); it != m.end() && it->second.toReal() == 7) sawMaximum = true;
    EXPECT_TRUE(sawMaximum);
}

// Both photos are rotated 90 degrees and land in Rotated, but only photo 1's original version
// carries the same rotation, so only its original thumbnail is turned. The two-tone image lets the
// test read the turn from pixel colours.
TEST(IPhotoScan, RotatedOriginalThumbnailIsTurnedWhenTheOriginalVersionAgrees) {
    Library library;
    library.add({.key = 1, .rotation = 90, .originalRotation = 90, .width = 60, .height = 20, .twoTone = true});
    library.add({.key = 2, .rotation = 90, .originalRotation = 0, .width = 60, .height = 20, .twoTone = true});
    library.writeAlbumData();
    Scan scan;
    const IPhotoJobEnd end = scan.run(library);
    ASSERT_EQ(end.roots.size(), 1u);
    EXPECT_EQ(end.roots[0]->name, "Rotated");
    ASSERT_EQ(end.roots[0]->photos().size(), 2u);
    // Turned back by 90 degrees (clockwise) the red left half is on top.
    const QImage turned = end.roots[0]->photos()[0]->imageOriginal;
    EXPECT_EQ(turned.pixelColor(90, 10), QColor(Qt::red));
    EXPECT_EQ(turned.pixelColor(90, 150), QColor(Qt::green));
    // Photo 2's original stays as drawn: red on the left and green on the right of the 180-wide
    // thumbnail.
    const QImage plain = end.roots[0]->photos()[1]->imageOriginal;
    EXPECT_EQ(plain.pixelColor(10, 80), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(170, 80), QColor(Qt::green));
}

// Each case damages a library that would otherwise scan cleanly with one cropped photo.
// Database/Library.apdb must be a link that stays inside the library: a plain copy, an absolute
// link and a relative link that climbs out all count as a missing file. Unreadable album data or a
// missing Info.plist count as a corrupt file.
TEST(IPhotoScan, LibraryFailures) {
    struct Case {
        const char* name;
        std::function<void(Library&)> damage;
        const char* shortText;
        const char* longText;
    };
    const Case cases[] = {
        {"no album data", [](Library& l) { fs::remove(l.folder() / "AlbumData.xml"); }, "! Library Corrupt",
         kIPhotoLibraryFileMissing},
        {"link is a plain file",
         [](Library& l) {
             fs::remove(l.folder() / "Database" / "Library.apdb");
             fs::copy_file(l.databaseFile(), l.folder() / "Database" / "Library.apdb");
         },
         "! Library Corrupt", kIPhotoLibraryFileMissing},
        {"absolute link",
         [](Library& l) {
             fs::remove(l.folder() / "Database" / "Library.apdb");
             fs::create_symlink(l.databaseFile(), l.folder() / "Database" / "Library.apdb");
         },
         "! Library Corrupt", kIPhotoLibraryFileMissing},
        {"link out of the library",
         [](Library& l) {
             fs::copy_file(l.databaseFile(), testenv::scratch() / "elsewhere.apdb");
             fs::remove(l.folder() / "Database" / "Library.apdb");
             fs::create_symlink("../../../../elsewhere.apdb", l.folder() / "Database" / "Library.apdb");
         },
         "! Library Corrupt", kIPhotoLibraryFileMissing},
        {"album data unreadable", [](Library& l) { testenv::writeFile(l.folder() / "AlbumData.xml", "<plist"); },
         "! Library Corrupt", kIPhotoLibraryFileCorrupt},
        {"no information", [](Library& l) { fs::remove(l.folder() / "Info.plist"); }, "! Library Corrupt",
         kIPhotoLibraryFileCorrupt},
    };
    for (const Case& c : cases) {
        Library library(std::string("Lib ") + c.name);
        library.add({.key = 1, .adjustments = {6000000}});
        library.writeAlbumData();
        c.damage(library);
        Scan scan;
        const IPhotoJobEnd end = scan.run(library);
        EXPECT_EQ(end.kind, IPhotoJobEnd::Kind::Failed) << c.name;
        EXPECT_EQ(end.shortText, c.shortText) << c.name;
        EXPECT_EQ(end.longText, c.longText) << c.name;
        EXPECT_TRUE(end.roots.empty()) << c.name;
        // A failure clears the subtitle instead of leaving it as it was, and it gives no totals.
        EXPECT_TRUE(end.subtitleChanges && !end.subtitle) << c.name;
        EXPECT_FALSE(end.totalsText) << c.name;
    }
}

// Photo 2's original becomes a link whose target lies outside the library, so the scan drops photo
// 2 and keeps only photo 1.
TEST(IPhotoScan, PathsOutsideTheLibraryAreNotRead) {
    Library library;
    library.add({.key = 1, .adjustments = {6000000}});
    library.add({.key = 2, .adjustments = {6000000}});
    library.writeAlbumData();
    // Photo 2's original becomes a link to a file outside the library.
    const fs::path outside = testenv::scratch() / "outside.png";
    fs::rename(library.originalOf(2), outside);
    fs::create_symlink(outside, library.originalOf(2));
    Scan scan;
    const IPhotoJobEnd end = scan.run(library);
    ASSERT_EQ(end.roots.size(), 1u);
    ASSERT_EQ(end.roots[0]->photos().size(), 1u);
    EXPECT_EQ(end.roots[0]->photos()[0]->contentString(kIPhotoImageKey), "1");
}

// The album data records paths under a root that no longer exists. The scan rewrites them onto the
// library's current folder, so both stored paths match the fixture's files.
TEST(IPhotoScan, MovedLibraryPathsAreRebuilt) {
    Library library;
    library.add({.key = 1, .adjustments = {6000000}});
    library.writeAlbumData("/Volumes/Old Disk/Users/someone/Pictures/iPhoto Library");
    Scan scan;
    const IPhotoJobEnd end = scan.run(library);
    ASSERT_EQ(end.roots.size(), 1u);
    const NewDir& photo = *end.roots[0]->photos()[0];
    // kIPhotoImagePath holds the edited file and kIPhotoOriginalPath holds the original.
    EXPECT_EQ(photo.contentString(kIPhotoImagePath), library.editedOf(1).string());
    EXPECT_EQ(photo.contentString(kIPhotoOriginalPath), library.originalOf(1).string());
}

TEST(IPhotoScan, EmptyLibraryAndAborts) {
    {
        Library library;
        library.writeAlbumData();
        Scan scan;
        // An empty library still completes, with no detailed results, the subtitle cleared, and
        // totals for zero bytes and zero photos.
        const IPhotoJobEnd end = scan.run(library);
        EXPECT_EQ(end.shortText, "Scan Complete");
        EXPECT_EQ(end.longText, "Could not find any hidden service copies of photos");
        EXPECT_FALSE(end.enableDetailedResults);
        EXPECT_TRUE(end.subtitleChanges && !end.subtitle);
        EXPECT_EQ(end.totalsText, iPhotoTotalsText(0, 0));
    }
    {
        Library library("Aborted before");
        library.writeAlbumData();
        Scan scan;
        // When the flag is raised before run, the result has its own kind and its short text
        // carries the "!" mark. subtitleChanges is false, so the subtitle already shown stays.
        scan.abortScan = true;
        const IPhotoJobEnd end = scan.run(library);
        EXPECT_EQ(end.kind, IPhotoJobEnd::Kind::AbortedBeforeStart);
        EXPECT_EQ(end.shortText, "! Scan Aborted");
        EXPECT_EQ(end.longText, "The scan was aborted.");
        EXPECT_FALSE(end.subtitleChanges);
    }
    {
        // Abort during the walk: what was found so far stays.
        Library library("Aborted during");
        library.add({.key = 1, .adjustments = {6000000}});
        library.add({.key = 2, .adjustments = {6000000}});
        library.writeAlbumData();
        Scan scan;
        int photoMessages = 0;
        // The watcher sees every progress message. It counts those that name the Summer album and
        // have exactly two entries, and raises the abort flag on the second, so the walk stops
        // after the first photo.
        scan.recorder.watch = [&](const platform::PlistDict& m) {
            auto it = m.find(controls::kProgressStatus);
            if (it != m.end() && it->second.toString() == "Scanning Album: Summer" && m.size() == 2 &&
                ++photoMessages == 2)
                scan.abortScan = true;
        };
        const IPhotoJobEnd end =
            scanIPhotoLibrary(library.library(), scan.database, scan.abortScan, scan.abortClean, scan.recorder);
        // An abort during the walk reads "Scan Aborted" without the "!" and keeps the one photo
        // already found.
        EXPECT_EQ(end.shortText, "Scan Aborted");
        ASSERT_EQ(end.roots.size(), 1u);
        EXPECT_EQ(end.roots[0]->photos().size(), 1u);
    }
}

}  // namespace
