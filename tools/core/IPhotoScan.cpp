/*
 * Runs one scan of an iPhoto library on a worker thread and returns its outcome as an
 * IPhotoJobEnd. It first waits until the other scans and cleans have stopped. It then checks that
 * the album data, the info plist and the database exist, parse and are not too old, and walks
 * every photo key of every Event album in a copy of the album data. A photo that the database
 * shows adjusted or rotated is filed, with both thumbnails, under a category root named from its
 * edits. The totals and texts are built from the roots' sizes at the end, and progress leaves the
 * thread only through services.updateProgress.
 */
#include "IPhotoScan.h"

#include "Clock.h"
#include "IPhotoThumbnails.h"
#include "SizeText.h"

namespace ostrelle {

namespace fs = std::filesystem;
using browsers::SQLiteResult;
using browsers::sqliteValueText;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// While waiting for the other runs to stop, the worker checks again every half second.
constexpr double kPollSeconds = 0.5;

// Sends the progress sheet's three stop steps and returns a Failed end carrying the given texts,
// marked as changing the subtitle.
IPhotoJobEnd failed(const IPhotoJobServices& services, const std::string& stopStatus, const std::string& shortText,
                    const std::string& longText) {
    services.updateProgress(iphotoprogress::stop1(stopStatus));
    services.updateProgress(iphotoprogress::stop2());
    services.updateProgress(iphotoprogress::stop3());
    IPhotoJobEnd end;
    end.kind = IPhotoJobEnd::Kind::Failed;
    end.shortText = shortText;
    end.longText = longText;
    end.subtitleChanges = true;
    return end;
}

// The first value of the first row of a query that succeeded.
std::optional<std::string> firstValue(browsers::SQLite& database, const browsers::SQLiteStatement& statement,
                                      bool* succeeded = nullptr) {
    SQLiteResult result;
    database.query(statement, result);
    // *succeeded reports the query's own status, so a caller can tell a failed query from one that
    // found no row; both return nullopt.
    if (succeeded) *succeeded = result.isOK();
    if (!result.isOK() || result.rows().empty() || result.rows().front().empty()) return std::nullopt;
    return sqliteValueText(result.rows().front().front());
}

// A missing key or a non-string value gives an empty string with *present false, so an empty path
// can be told from no path.
std::string stringOf(const PlistDict& dict, const char* key, bool* present = nullptr) {
    auto it = dict.find(key);
    const bool has = it != dict.end() && it->second.isString();
    if (present) *present = has;
    return has ? it->second.toString() : std::string();
}

}  // namespace

IPhotoJobEnd scanIPhotoLibrary(const IPhotoLibrary& library, browsers::SQLite& database,
                               const std::atomic<bool>& abortIPhotoScan, const std::atomic<bool>& abortIPhotoClean,
                               const IPhotoJobServices& services) {
    services.updateProgress(iphotoprogress::start());
    while (!services.allScansAndCleansAborted()) platform::Clock::sleepFor(kPollSeconds);

    // The flag is read only after the wait, so a stop asked during it ends here as
    // AbortedBeforeStart, with the subtitle left unchanged.
    if (abortIPhotoScan) {
        IPhotoJobEnd end = failed(services, "Aborted...", "! Scan Aborted", "The scan was aborted.");
        end.kind = IPhotoJobEnd::Kind::AbortedBeforeStart;
        end.subtitleChanges = false;
        return end;
    }

    std::error_code ec;
    const std::optional<fs::path> databasePath = library.databasePath();
    // A missing database path counts as a corrupt library just as a missing album data file does;
    // ec keeps is_regular_file from throwing, so a filesystem error also reads as missing.
    if (!fs::is_regular_file(library.albumData(), ec) || !databasePath)
        return failed(services, "Library Corrupt...", "! Library Corrupt", kIPhotoLibraryFileMissing);

    std::optional<PlistValue> albumData = platform::plistFromFile(library.albumData());
    const std::optional<PlistValue> info = platform::plistFromFile(library.infoPlist());
    // Both plists must parse to a dictionary; a file that exists but fails this is reported as
    // corrupt, not missing.
    if (!albumData || !albumData->isDict() || !info || !info->isDict())
        return failed(services, "Library Corrupt...", "! Library Corrupt", kIPhotoLibraryFileCorrupt);

    if (libraryVersionIsOld(*info))
        return failed(services, "Library Version is Old...", "! Library Version is Old",
                      "The selected iPhoto Library version is old. It is recommended to update your iPhoto "
                      "software to the latest available and to open this iPhoto Library with the latest version "
                      "of iPhoto software once to upgrade it.");

    // The walk works on its own copy of the album data.
    PlistValue copy = std::move(*albumData);
    // With no "List of Albums" array, the walk covers zero albums and ends as a finished scan with
    // nothing found.
    static const PlistArray kNoAlbums;
    const PlistValue* albumsValue = copy.find("List of Albums");
    const PlistArray& albums = albumsValue && albumsValue->array() ? *albumsValue->array() : kNoAlbums;
    // Left non-const because corrected paths are written back into its entries; when it is null,
    // every key is skipped.
    PlistValue* masterList = copy.find("Master Image List");
    const auto isEvent = [](const PlistValue& album) {
        const PlistValue* type = album.find("Album Type");
        return type && type->isString() && type->toString() == "Event";
    };
    // The bar's maximum is the sum of PhotoCount over Event albums, negatives counted as 0: events
    // of 120 and 30 photos give 150. The bar's value, though, is the candidate count, so a
    // finished scan rarely reaches it.
    double maximum = 0;
    for (const PlistValue& album : albums) {
        if (!isEvent(album)) continue;
        if (const PlistValue* count = album.find("PhotoCount")) maximum += std::max<double>(0, count->toReal());
    }
    services.updateProgress(iphotoprogress::walkBegins1());
    services.updateProgress(iphotoprogress::walkBegins2(maximum));
    services.updateProgress(iphotoprogress::status("Scanning iPhoto Library..."));
    // The database is pointed at this library's file only after the checks pass, so every query
    // below reads this library.
    database.setfilePath(databasePath->string());

    IPhotoJobEnd end;
    end.kind = IPhotoJobEnd::Kind::Finished;
    bool cutShort = false;
    // Either stop flag ends the walk; it is checked before each album and each photo, and cutShort
    // carries the stop out of the inner loop.
    const auto aborted = [&] { return abortIPhotoScan.load() || abortIPhotoClean.load(); };
    for (const PlistValue& album : albums) {
        if (aborted()) {
            cutShort = true;
            break;
        }
        if (!isEvent(album)) continue;
        const PlistValue* albumName = album.find("AlbumName");
        const std::string albumStatus =
            iPhotoFormat("Scanning Album: %@", {albumName ? albumName->toString() : std::string()});
        services.updateProgress(iphotoprogress::statusAndValue(albumStatus, double(end.candidates)));
        const PlistValue* keys = album.find("KeyList");
        if (!keys || !keys->array()) continue;
        for (const PlistValue& keyValue : *keys->array()) {
            if (aborted()) {
                cutShort = true;
                break;
            }
            const std::string key = keyValue.toString();
            PlistValue* entryValue = masterList ? masterList->find(key) : nullptr;
            PlistDict* entry = entryValue ? entryValue->dict() : nullptr;
            if (!entry) continue;
            bool hasImage = false, hasOriginal = false;
            std::string imagePath = stringOf(*entry, kIPhotoImagePath, &hasImage);
            std::string originalPath = stringOf(*entry, kIPhotoOriginalPath, &hasOriginal);
            if (!hasImage || !hasOriginal) continue;

            // Paths are corrected only when neither file exists, and the corrected pair goes into
            // the copied entry, so the photo stored below carries it.
            if (!fs::exists(originalPath, ec) && !fs::exists(imagePath, ec) &&
                library.correctMovedPaths(imagePath, originalPath)) {
                (*entry)[kIPhotoImagePath] = imagePath;
                (*entry)[kIPhotoOriginalPath] = originalPath;
            }
            // Returning from this lambda is how a photo is skipped, while the progress update
            // after it still runs.
            [&] {
                const std::optional<fs::path> imageFile = library.fileInside(imagePath);
                const std::optional<fs::path> originalFile = library.fileInside(originalPath);
                if (!imageFile || !originalFile) return;

                const std::string guid = stringOf(*entry, kIPhotoGUID);
                SQLiteResult adjustments;
                database.query({"SELECT adjIndex FROM RKImageAdjustment WHERE versionUuid = ?", {guid}},
                               adjustments);
                // A failed query skips the photo. Each row appends ";" and its operation name, so
                // two adjustments give a string of the form ";A;B".
                if (!adjustments.isOK()) return;
                std::string edits;
                for (const auto& row : adjustments.rows())
                    if (!row.empty()) edits.append(";").append(getOpNameForAdjIndex(sqliteValueText(row.front())));

                float turn = 0;
                const std::optional<std::string> rotationText =
                    firstValue(database, {"SELECT rotation FROM RKVersion WHERE modelId = ?", {key}});
                // A missing or zero rotation adds nothing to the edits.
                const std::int64_t rotation = rotationText ? iPhotoInteger(*rotationText) : 0;
                if (rotation != 0) {
                    edits += ";Rotated";
                    const auto masterId =
                        firstValue(database, {"SELECT masterId FROM RKVersion WHERE modelId = ?", {key}});
                    const auto originalUuid =
                        masterId ? firstValue(database, {"SELECT originalVersionUuid FROM RKMaster WHERE modelId = ?",
                                                         {*masterId}})
                                 : std::nullopt;
                    const auto originalRotation =
                        originalUuid
                            ? firstValue(database, {"SELECT rotation FROM RKVersion WHERE uuid = ?", {*originalUuid}})
                            : std::nullopt;
                    // Any non-zero rotation marks the photo Rotated. The original's thumbnail is
                    // turned by minus the rotation only when the chain from version to master to
                    // original version yields the same value: 90 and 90 give turn -90, while a
                    // broken link leaves 0.
                    if (originalRotation && iPhotoInteger(*originalRotation) == rotation)
                        turn = -static_cast<float>(rotation);
                }
                // A photo with neither adjustments nor rotation is not a candidate.
                if (edits.empty()) return;

                const std::string category = getCategoryName(edits);
                NewDir* root = rootDirForCategaory(end.roots, category);
                // A category root is created on first use and appended last, so the erase below
                // can drop it again.
                if (!root) {
                    end.roots.push_back(std::make_unique<NewDir>());
                    root = end.roots.back().get();
                    root->name = category;
                }
                auto photo = std::make_unique<NewDir>();
                photo->contents = *entry;
                photo->contents[kIPhotoImageKey] = key;
                photo->imageOriginal = iPhotoThumbnailOfFile(*originalFile, turn);
                photo->imageImage = iPhotoThumbnailOfFile(*imageFile);
                // Whether addChild accepts the photo decides whether the candidate count grows.
                if (root->addChild(std::move(photo))) end.candidates += 1;
                // A root that addChild left with no photos is removed, so no empty category
                // reaches the results.
                if (root->photos().empty()) end.roots.erase(end.roots.end() - 1);
            }();
            services.updateProgress(iphotoprogress::statusAndValue(albumStatus, double(end.candidates)));
        }
        if (cutShort) break;
    }

    // The done steps go out whether the walk finished or was cut short.
    services.updateProgress(iphotoprogress::done1(maximum));
    services.updateProgress(iphotoprogress::done2());
    services.updateProgress(iphotoprogress::done3());

    std::uint64_t total = 0;
    for (const auto& root : end.roots) total += root->size;
    const std::string totalText = engine::getFormattedStringForSize(total);
    end.totalsText = iPhotoTotalsText(total, end.candidates);
    // A cut-short walk still returns a Finished end with the roots found so far, labelled Scan
    // Aborted.
    end.shortText = cutShort ? "Scan Aborted" : "Scan Complete";
    // Only a non-zero total enables Detailed Results and sets a subtitle, which is the size text
    // in parentheses; with zero, the subtitle is left unset.
    if (total > 0) {
        end.longText = iPhotoFormat(
            "There is %@ occupied by hidden service copies of photos, which cannot be deleted automatically by iPhoto",
            {totalText});
        end.enableDetailedResults = true;
        end.subtitle = std::string("(").append(totalText).append(")");
    } else {
        end.longText = "Could not find any hidden service copies of photos";
    }
    end.subtitleChanges = true;
    return end;
}

}  // namespace ostrelle
