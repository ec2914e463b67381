// The iPhoto clean: database rows, files and album data of the marked photos,
// one photo at a time and all or nothing per photo.
#include <gtest/gtest.h>

#include <atomic>

#include "Clock.h"
#include "IPhotoClean.h"
#include "IPhotoFixture.h"
#include "IPhotoScan.h"
#include "ProgressUpdate.h"

namespace {

using namespace ostrelle;
using iphototest::Library;
using iphototest::Photo;
namespace fs = std::filesystem;

// Holds the services recorder, separate scan and clean abort flags, and one database handle shared
// by scan and clean.
struct Cleaner {
    iphototest::RecordingServices recorder;
    std::atomic<bool> abortScan{false};
    std::atomic<bool> abortClean{false};
    browsers::SQLite database;

    // Keeps only the roots of the scan result, which clean needs.
    IPhotoRoots scan(const Library& library) {
        return scanIPhotoLibrary(library.library(), database, abortScan, abortClean, recorder.services()).roots;
    }
    // The roots are moved into the clean, and what is left of them comes back in the job end.
    IPhotoJobEnd clean(const Library& library, IPhotoRoots roots) {
        return cleanIPhotoLibrary(library.library(), std::move(roots), database, abortClean, recorder.services());
    }
};

// Linear search over every root's photos by the image key content; returns nullptr when no photo
// has that key.
NewDir* photoWithKey(const IPhotoRoots& roots, int key) {
    for (const auto& root : roots)
        for (const auto& photo : root->photos())
            if (photo->contentString(kIPhotoImageKey) == std::to_string(key)) return photo.get();
    return nullptr;
}

// Sets the flag before calling iPhotoPhotoMarkChanged so the change is passed on from the new
// value. A failed ASSERT leaves only this helper.
void mark(IPhotoRoots& roots, std::initializer_list<int> keys) {
    for (int key : keys) {
        NewDir* photo = photoWithKey(roots, key);
        ASSERT_NE(photo, nullptr) << key;
        photo->selected = 1;
        iPhotoPhotoMarkChanged(*photo);
    }
}

// Rereads AlbumData.xml on each call to see what the clean wrote. It returns an empty PlistValue
// when the key is absent.
platform::PlistValue albumEntry(const Library& library, int key) {
    auto data = platform::plistFromFile(library.folder() / "AlbumData.xml");
    EXPECT_TRUE(data);
    const platform::PlistValue* entry = data->find("Master Image List")->find(std::to_string(key));
    return entry ? *entry : platform::PlistValue();
}

TEST(IPhotoClean, RotationCasesAndTheirRows) {
    Library library;
    // Photo 1 turns a quarter (90), photo 2 a half (180), photo 3 a quarter the other way (-270),
    // and photo 4 not at all.
    library.add({.key = 1, .adjustments = {6000000}, .rotation = 90, .width = 40, .height = 30});
    library.add({.key = 2, .adjustments = {4000500}, .rotation = 180, .width = 40, .height = 30});
    library.add({.key = 3, .rotation = -270, .width = 50, .height = 20});  // rotated only: no adjustment rows
    library.add({.key = 4, .adjustments = {6000000, 2100000}, .width = 40, .height = 30});
    library.add({.key = 5, .adjustments = {6000000}});  // not marked
    library.writeAlbumData();
    Cleaner run;
    IPhotoRoots roots = run.scan(library);
    mark(roots, {1, 2, 3, 4});
    // The edited bytes are read before the clean, which removes the edited files.
    const std::string edited1 = testenv::readFile(library.editedOf(1));
    const std::string edited4 = testenv::readFile(library.editedOf(4));

    const IPhotoJobEnd end = run.clean(library, std::move(roots));
    EXPECT_EQ(end.shortText, "Clean Complete");
    EXPECT_EQ(end.photosNotCleaned, 0u);

    struct Row {
        int key;
        long long masterHeight, masterWidth, processedHeight, processedWidth;
    };
    // Quarter turns swap the sizes (taken from the photo's version row);
    // a half turn and no turn keep them.
    const Row rows[] = {{1, 40, 30, 40, 30}, {2, 30, 40, 30, 40}, {3, 50, 20, 50, 20}, {4, 30, 40, 30, 40}};
    for (const Row& r : rows) {
        // Each photo is checked in two RKVersion rows, modelId key and key + 10000. Both must be
        // reset and sized the same way.
        for (const std::string& where : {"modelId = " + std::to_string(r.key), "modelId = " + std::to_string(r.key + 10000)}) {
            const std::string from = " FROM RKVersion WHERE " + where;
            EXPECT_EQ(library.value("SELECT rotation" + from), 0) << where;
            EXPECT_EQ(library.value("SELECT editState" + from), 0) << where;
            EXPECT_EQ(library.value("SELECT masterHeight" + from), r.masterHeight) << where;
            EXPECT_EQ(library.value("SELECT masterWidth" + from), r.masterWidth) << where;
            EXPECT_EQ(library.value("SELECT processedHeight" + from), r.processedHeight) << where;
            EXPECT_EQ(library.value("SELECT processedWidth" + from), r.processedWidth) << where;
        }
    }
    // Adjustments of the cleaned photos are gone; the unmarked photo keeps its own.
    EXPECT_EQ(library.value("SELECT count(*) FROM RKImageAdjustment WHERE versionUuid != 'version-5'"), 0);
    EXPECT_EQ(library.value("SELECT count(*) FROM RKImageAdjustment WHERE versionUuid = 'version-5'"), 1);
    EXPECT_EQ(library.value("SELECT editState FROM RKVersion WHERE modelId = 5"), 1);

    // The original holds the edited bytes; the edited file is gone.
    EXPECT_EQ(testenv::readFile(library.originalOf(1)), edited1);
    EXPECT_EQ(testenv::readFile(library.originalOf(4)), edited4);
    EXPECT_FALSE(fs::exists(library.editedOf(1)));
    // The unmarked photo keeps its edited file.
    EXPECT_TRUE(fs::exists(library.editedOf(5)));

    // The album data follows: the image path is the stored original path.
    const platform::PlistValue entry = albumEntry(library, 1);
    // The entry's ImagePath now names the original, and OriginalPath is dropped; the unmarked
    // photo keeps its OriginalPath.
    EXPECT_EQ(entry.find("ImagePath")->toString(), library.originalOf(1).string());
    EXPECT_FALSE(entry.contains("OriginalPath"));
    EXPECT_TRUE(albumEntry(library, 5).contains("OriginalPath"));

    // Only the unmarked photo's category is left, and it is the last one.
    ASSERT_EQ(end.roots.size(), 1u);
    // The only root left is the one holding photo 5.
    EXPECT_EQ(end.roots[0]->name, "Cropped");
    EXPECT_EQ(end.roots[0]->photos().size(), 1u);
    EXPECT_TRUE(end.roots[0]->isLastCategoryRoot);
    // The totals are computed from the remaining root's size and its one photo.
    EXPECT_EQ(end.totalsText, iPhotoTotalsText(end.roots[0]->size, 1));
    EXPECT_TRUE(end.enableDetailedResults);
}

TEST(IPhotoClean, EverythingCleaned) {
    Library library;
    library.add({.key = 1, .adjustments = {6000000}});
    library.writeAlbumData();
    Cleaner run;
    IPhotoRoots roots = run.scan(library);
    // Marks every photo of the single root.
    markAllIPhoto(true, *roots[0]);
    const IPhotoJobEnd end = run.clean(library, std::move(roots));
    EXPECT_EQ(end.shortText, "Clean Complete");
    EXPECT_EQ(end.longText, "All hidden service copies of photos removed");
    EXPECT_FALSE(end.enableDetailedResults);
    // The subtitle is changed to nothing, which clears it.
    EXPECT_TRUE(end.subtitleChanges && !end.subtitle);
    EXPECT_EQ(end.totalsText, iPhotoTotalsText(0, 0));
    EXPECT_TRUE(end.roots.empty());
}

TEST(IPhotoClean, LockedDatabaseLeavesEveryFileInPlaceAndSaysSo) {
    Library library;
    library.add({.key = 1, .adjustments = {6000000}, .rotation = 90});
    library.add({.key = 2, .adjustments = {4000500}});
    library.writeAlbumData();
    Cleaner run;
    IPhotoRoots roots = run.scan(library);
    for (auto& root : roots) markAllIPhoto(true, *root);
    const std::string albumBefore = testenv::readFile(library.folder() / "AlbumData.xml");
    const std::string original1 = testenv::readFile(library.originalOf(1));

    // Another program holds the database; the waits for it run on a fast clock.
    platform::Clock::setTimeScale(0.01);
    testenv::Database holder(library.databaseFile());
    // The exclusive transaction keeps the database locked for the whole clean. ROLLBACK then frees
    // it without changing anything.
    holder.exec("BEGIN EXCLUSIVE;");
    const IPhotoJobEnd end = run.clean(library, std::move(roots));
    holder.exec("ROLLBACK;");

    EXPECT_EQ(end.shortText, kIPhotoCleanIncomplete);
    // A substring search, so the wording around the count may change.
    EXPECT_NE(end.longText.find("2 of the marked photos could not be cleaned"), std::string::npos) << end.longText;
    EXPECT_EQ(end.photosNotCleaned, 2u);
    EXPECT_EQ(testenv::readFile(library.originalOf(1)), original1);
    EXPECT_TRUE(fs::exists(library.editedOf(1)));
    EXPECT_TRUE(fs::exists(library.editedOf(2)));
    EXPECT_EQ(testenv::readFile(library.folder() / "AlbumData.xml"), albumBefore);
    // Both adjustment rows and photo 1's rotation stay, so the database is untouched too.
    EXPECT_EQ(library.value("SELECT count(*) FROM RKImageAdjustment"), 2);
    EXPECT_EQ(library.value("SELECT rotation FROM RKVersion WHERE modelId = 1"), 90);
    // No stray copies are left beside the originals.
    int files = 0;
    // Only regular files are counted, and the two originals must be the only ones.
    for (const auto& item : fs::directory_iterator(library.folder() / "Masters")) files += item.is_regular_file();
    EXPECT_EQ(files, 2);
    // The photos stay in the results with their marks.
    ASSERT_EQ(end.roots.size(), 2u);
    // The failed photos stay marked.
    EXPECT_EQ(end.roots[0]->photos()[0]->selected, 1);
}

TEST(IPhotoClean, AFailedStepUndoesThePhotosEarlierChanges) {
    Library library;
    // No master row: the photo's later query finds nothing, after its
    // adjustments were deleted and its version reset.
    library.add({.key = 1, .adjustments = {6000000}, .rotation = 90, .withMasterRow = false});
    library.add({.key = 2, .adjustments = {6000000}});
    library.writeAlbumData();
    Cleaner run;
    IPhotoRoots roots = run.scan(library);
    for (auto& root : roots) markAllIPhoto(true, *root);
    const std::string original1 = testenv::readFile(library.originalOf(1));
    const IPhotoJobEnd end = run.clean(library, std::move(roots));

    EXPECT_EQ(end.shortText, kIPhotoCleanIncomplete);
    // Only photo 1 fails; photo 2 is still cleaned.
    EXPECT_EQ(end.photosNotCleaned, 1u);
    // Photo 1's adjustment row, rotation, edit state, original bytes, edited file and album entry
    // are all back as before.
    EXPECT_EQ(library.value("SELECT count(*) FROM RKImageAdjustment WHERE versionUuid = 'version-1'"), 1);
    EXPECT_EQ(library.value("SELECT rotation FROM RKVersion WHERE modelId = 1"), 90);
    EXPECT_EQ(library.value("SELECT editState FROM RKVersion WHERE modelId = 1"), 1);
    EXPECT_EQ(testenv::readFile(library.originalOf(1)), original1);
    EXPECT_TRUE(fs::exists(library.editedOf(1)));
    EXPECT_TRUE(albumEntry(library, 1).contains("OriginalPath"));
    // The other photo was cleaned.
    EXPECT_FALSE(albumEntry(library, 2).contains("OriginalPath"));
    ASSERT_EQ(end.roots.size(), 1u);
    // The remaining root takes the failed photo 1's category name.
    EXPECT_EQ(end.roots[0]->name, "Cropped, Rotated");
}

TEST(IPhotoClean, LibraryChecksAndAborts) {
    {
        Library library;
        library.add({.key = 1, .adjustments = {6000000}});
        library.writeAlbumData();
        Cleaner run;
        IPhotoRoots roots = run.scan(library);
        markAllIPhoto(true, *roots[0]);
        // The album data is corrupted after the scan, so only the clean meets it; no file or row
        // is touched.
        testenv::writeFile(library.folder() / "AlbumData.xml", "not a plist");
        const IPhotoJobEnd end = run.clean(library, std::move(roots));
        EXPECT_EQ(end.shortText, "! Library Corrupt");
        EXPECT_EQ(end.longText, kIPhotoLibraryFileCorrupt);
        EXPECT_TRUE(end.backToLibraryPage);
        EXPECT_EQ(end.roots.size(), 1u);
        EXPECT_TRUE(fs::exists(library.editedOf(1)));
        EXPECT_EQ(library.value("SELECT count(*) FROM RKImageAdjustment"), 1);
    }
    {
        Library library("Abort first");
        library.add({.key = 1, .adjustments = {6000000}});
        library.writeAlbumData();
        Cleaner run;
        IPhotoRoots roots = run.scan(library);
        markAllIPhoto(true, *roots[0]);
        // An abort raised before the clean starts leaves an empty short text and every file in
        // place.
        run.abortClean = true;
        const IPhotoJobEnd end = run.clean(library, std::move(roots));
        EXPECT_EQ(end.kind, IPhotoJobEnd::Kind::AbortedBeforeStart);
        EXPECT_TRUE(end.shortText.empty());
        EXPECT_TRUE(fs::exists(library.editedOf(1)));
    }
    {
        // Abort during the walk: what was cleaned is written and leaves the
        // results; the rest keeps its marks.
        Library library("Abort during");
        library.add({.key = 1, .adjustments = {6000000}});
        library.add({.key = 2, .adjustments = {6000000}});
        library.writeAlbumData();
        Cleaner run;
        IPhotoRoots roots = run.scan(library);
        markAllIPhoto(true, *roots[0]);
        // A progress message whose only entry is a double value of 1 raises the abort. The results
        // show it arrives after photo 1 and before photo 2.
        run.recorder.watch = [&](const platform::PlistDict& m) {
            if (m.size() == 1 && m.count(controls::kProgressDoubleValue) &&
                m.at(controls::kProgressDoubleValue).toReal() == 1)
                run.abortClean = true;
        };
        const IPhotoJobEnd end =
            cleanIPhotoLibrary(library.library(), std::move(roots), run.database, run.abortClean, run.recorder);
        EXPECT_EQ(end.shortText, "Clean Aborted");
        EXPECT_FALSE(albumEntry(library, 1).contains("OriginalPath"));
        EXPECT_TRUE(albumEntry(library, 2).contains("OriginalPath"));
        ASSERT_EQ(end.roots.size(), 1u);
        ASSERT_EQ(end.roots[0]->photos().size(), 1u);
        EXPECT_EQ(end.roots[0]->photos()[0]->selected, 1);
        // The remaining root counts its one still-marked photo.
        EXPECT_EQ(end.roots[0]->itemsSelected, 1u);
    }
}

}  // namespace
