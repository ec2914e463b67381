/*
 * Resets marked iPhoto photos so their edited image becomes the original, then reports what is
 * left. cleanIPhotoLibrary first waits for every other scan and clean to stop. It then checks
 * AlbumData.xml and the database, and hands each selected photo to cleanPhoto. cleanPhoto changes
 * that photo's database rows in one transaction, copies the edited image beside the original and
 * commits, then renames the copy over the original. The caller then edits the photo's AlbumData
 * entry, writes the file once and prunes the cleaned photos from the roots. Progress goes out
 * through the services at each stage, and an IPhotoJobEnd carries the outcome and texts back.
 */
#include "IPhotoClean.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Clock.h"
#include "IPhotoScan.h"
#include "Log.h"
#include "SizeText.h"

namespace ostrelle {

namespace fs = std::filesystem;
using browsers::SQLiteResult;
using browsers::SQLiteStatement;
using browsers::SQLiteTransaction;
using browsers::sqliteValueText;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// Seconds between checks of whether the other scans and cleans have stopped.
constexpr double kPollSeconds = 0.5;

// Posts the three stop steps under "Library Corrupt...", then returns a Failed end that goes back
// to the library page and gives the roots back unchanged.
IPhotoJobEnd failedEnd(const IPhotoJobServices& services, IPhotoRoots roots, const std::string& longText) {
    services.updateProgress(iphotoprogress::stop1("Library Corrupt..."));
    services.updateProgress(iphotoprogress::stop2());
    services.updateProgress(iphotoprogress::stop3());
    IPhotoJobEnd end;
    end.kind = IPhotoJobEnd::Kind::Failed;
    end.shortText = "! Library Corrupt";
    end.longText = longText;
    end.subtitleChanges = true;
    end.backToLibraryPage = true;
    end.roots = std::move(roots);
    return end;
}

// A copy of the edited image beside the original, made before the database
// changes are committed so that replacing the original afterwards is one
// rename in one folder.
class StagedCopy {
public:
    // The copy gets a hidden ".name.XXXXXX" file in the target's own folder, so replace() renames
    // within one folder rather than copying across volumes. If mkstemp fails, path_ stays empty
    // and ready() is false.
    StagedCopy(const fs::path& source, const fs::path& target) {
        std::string name(".");
        name.append(target.filename().string()).append(".XXXXXX");
        std::string pattern = (target.parent_path() / name).string();
        const int out = ::mkstemp(pattern.data());
        if (out < 0) return;
        // Set as soon as the file exists, so the destructor unlinks it after any failure below.
        path_ = pattern;
        // O_NOFOLLOW refuses a source that is a symbolic link, and the S_ISREG test refuses
        // anything but a regular file.
        const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        bool ok = in >= 0 && ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
        char buffer[1 << 16];
        while (ok) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            // An interrupted read is retried; 0 ends the copy successfully, and any other failure
            // ends it unsuccessfully.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            // Short writes are continued from `done`; a write of 0 counts as failure so the loop
            // cannot spin.
            for (ssize_t done = 0; ok && done < n;) {
                const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                ok = w > 0;
                done += w > 0 ? w : 0;
            }
        }
        // Runs only when the copy succeeded, so `st` is filled. It carries over the source's
        // permission bits and flushes the data before the copy may stand in for the original.
        if (ok) ok = ::fchmod(out, st.st_mode & 0777) == 0 && ::fsync(out) == 0;
        if (in >= 0) ::close(in);
        // A failing close also makes the copy not ready.
        ok = ::close(out) == 0 && ok;
        ready_ = ok;
    }
    // After a successful replace() path_ is empty, so the file that now is the original is not
    // removed.
    ~StagedCopy() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    bool ready() const { return ready_; }
    // Replaces `target` with the copy in one step.
    bool replace(const fs::path& target) {
        // Once renamed, the temporary name no longer exists; clearing it keeps the destructor away
        // from the target.
        if (!ready_ || ::rename(path_.c_str(), target.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

private:
    std::string path_;
    bool ready_ = false;
};

// ChangedButNotMoved: the database commit happened but the original file was not replaced.
enum class PhotoOutcome { Cleaned, NotCleaned, ChangedButNotMoved };

// The database changes of one photo, as one unit, and then its file.
PhotoOutcome cleanPhoto(const IPhotoLibrary& library, browsers::SQLite& database, const std::string& key,
                        const PlistDict& entry, bool* changed) {
    *changed = false;
    // A key's string value, or an empty string when the key is missing or holds another type.
    auto text = [&](const char* name) {
        auto it = entry.find(name);
        return it != entry.end() && it->second.isString() ? it->second.toString() : std::string();
    };
    std::string imagePath = text(kIPhotoImagePath), originalPath = text(kIPhotoOriginalPath);
    std::error_code ec;
    // correctMovedPaths is consulted only when neither the original nor the edited image exists at
    // its stored path.
    if (!fs::exists(originalPath, ec) && !fs::exists(imagePath, ec)) library.correctMovedPaths(imagePath, originalPath);
    const std::optional<fs::path> imageFile = library.fileInside(imagePath);
    const std::optional<fs::path> originalFile = library.fileInside(originalPath);
    // Both paths must resolve inside the library and differ. A photo whose image is its own
    // original has no edit to fold in.
    if (!imageFile || !originalFile || *imageFile == *originalFile) return PhotoOutcome::NotCleaned;

    // Every early return below happens before commit, so a refused photo leaves *changed false.
    SQLiteTransaction unit(database);
    if (!unit.isOK()) return PhotoOutcome::NotCleaned;
    const std::string guid = text(kIPhotoGUID);
    SQLiteResult adjustments;
    // Adjustment rows are deleted only when the lookup finds any; a failed lookup refuses the
    // photo.
    unit.query({"SELECT adjIndex FROM RKImageAdjustment WHERE versionUuid = ?", {guid}}, adjustments);
    if (!adjustments.isOK()) return PhotoOutcome::NotCleaned;
    if (!adjustments.rows().empty()) {
        SQLiteResult removed;
        unit.query({"DELETE FROM RKImageAdjustment WHERE versionUuid = ?", {guid}}, removed);
        if (!removed.isOK()) return PhotoOutcome::NotCleaned;
    }
    SQLiteResult rotationResult;
    unit.query({"SELECT rotation FROM RKVersion WHERE modelId = ?", {key}}, rotationResult);
    if (!rotationResult.isOK() || rotationResult.rows().empty() || rotationResult.rows().front().empty())
        return PhotoOutcome::NotCleaned;
    const std::int64_t rotation = iPhotoInteger(sqliteValueText(rotationResult.rows().front().front()));

    SQLiteResult version;
    unit.query({"SELECT * FROM RKVersion WHERE modelId = ?", {key}}, version);
    if (!version.isOK() || version.rows().empty()) return PhotoOutcome::NotCleaned;
    const auto& row = version.rows().front();
    const auto column = [&](const char* name) -> std::optional<std::string> {
        const int index = getIndexForString(name, version.columnNames());
        if (index < 0 || static_cast<std::size_t>(index) >= row.size()) return std::nullopt;
        return sqliteValueText(row[static_cast<std::size_t>(index)]);
    };
    const std::optional<std::string> masterId = column("masterId");
    if (!masterId) return PhotoOutcome::NotCleaned;
    // Example: a master 3000 wide and 2000 high with rotation 90 gets masterHeight 3000 and
    // masterWidth 2000, and the same for the processed sizes.
    const bool quarterTurn = rotation == 90 || rotation == 270 || rotation == -90 || rotation == -270;
    std::string assignments = "rotation = 0, editState = 0";
    std::vector<std::string> values;
    if (quarterTurn) {
        const auto masterHeight = column("masterHeight"), masterWidth = column("masterWidth");
        if (!masterHeight || !masterWidth) return PhotoOutcome::NotCleaned;
        // The edited image that becomes the master is already turned.
        assignments += ", masterHeight = ?, masterWidth = ?, processedHeight = ?, processedWidth = ?";
        values = {*masterWidth, *masterHeight, *masterWidth, *masterHeight};
    }
    // The swapped sizes are bound first and the WHERE value last, in the order of the
    // placeholders. Each call builds its own copy of the bound values.
    const auto update = [&](const char* where, const std::string& value) {
        std::vector<browsers::SQLiteParameter> bound(values.begin(), values.end());
        bound.push_back(value);
        SQLiteResult result;
        unit.query({"UPDATE RKVersion SET " + assignments + " WHERE " + where + " = ?", std::move(bound)}, result);
        return result.isOK();
    };
    // The same reset goes to the photo's own version and then to the master's original version.
    if (!update("modelId", key)) return PhotoOutcome::NotCleaned;
    SQLiteResult master;
    unit.query({"SELECT originalVersionUuid FROM RKMaster WHERE modelId = ?", {*masterId}}, master);
    if (!master.isOK() || master.rows().empty() || master.rows().front().empty()) return PhotoOutcome::NotCleaned;
    if (!update("uuid", sqliteValueText(master.rows().front().front()))) return PhotoOutcome::NotCleaned;

    // Staging comes before commit, so a copy that cannot be made leaves the database uncommitted.
    StagedCopy copy(*imageFile, *originalFile);
    if (!copy.ready()) {
        platform::NSLogf("iPhoto: cannot copy %s beside its original", imageFile->c_str());
        return PhotoOutcome::NotCleaned;
    }
    if (!unit.commit()) return PhotoOutcome::NotCleaned;
    *changed = true;
    // From here the database is changed whatever happens to the file. A failed rename is reported
    // apart so the caller does not treat the photo as cleaned.
    if (!copy.replace(*originalFile)) {
        platform::NSLogf("iPhoto: cannot replace %s: %s", originalFile->c_str(), std::strerror(errno));
        return PhotoOutcome::ChangedButNotMoved;
    }
    // A leftover edited image is only logged; the photo still counts as cleaned.
    if (::unlink(imageFile->c_str()) != 0)
        platform::NSLogf("iPhoto: cannot remove the edited image %s: %s", imageFile->c_str(), std::strerror(errno));
    return PhotoOutcome::Cleaned;
}

}  // namespace

// The roots are taken by value, pruned and handed back in the end, on every path.
IPhotoJobEnd cleanIPhotoLibrary(const IPhotoLibrary& library, IPhotoRoots roots, browsers::SQLite& database,
                                const std::atomic<bool>& abortIPhotoClean, const IPhotoJobServices& services) {
    // This wait has no limit; it ends only when allScansAndCleansAborted reports true.
    services.updateProgress(iphotoprogress::start());
    while (!services.allScansAndCleansAborted()) platform::Clock::sleepFor(kPollSeconds);

    // An abort during the wait returns before any file or database is touched.
    if (abortIPhotoClean) {
        services.updateProgress(iphotoprogress::stop1("Aborted..."));
        services.updateProgress(iphotoprogress::stop2());
        services.updateProgress(iphotoprogress::stop3());
        IPhotoJobEnd end;
        end.kind = IPhotoJobEnd::Kind::AbortedBeforeStart;
        end.roots = std::move(roots);
        return end;
    }

    std::error_code ec;
    const std::optional<fs::path> databasePath = library.databasePath();
    // A missing database path or a missing AlbumData.xml ends with the missing-file text.
    if (!fs::is_regular_file(library.albumData(), ec) || !databasePath)
        return failedEnd(services, std::move(roots), kIPhotoLibraryFileMissing);
    std::optional<PlistValue> albumData = platform::plistFromFile(library.albumData());
    if (!albumData || !albumData->isDict())
        return failedEnd(services, std::move(roots), kIPhotoLibraryFileCorrupt);

    // masterList points into this copy. Entries are edited in place and the copy is what gets
    // written back.
    PlistValue copy = std::move(*albumData);
    PlistValue* masterList = copy.find("Master Image List");
    double maximum = 0;
    // The progress maximum is the sum of the roots' selected counts, e.g. 3 + 5 gives 8.
    for (const auto& root : roots) maximum += double(root->itemsSelected);
    services.updateProgress(iphotoprogress::walkBegins1());
    services.updateProgress(iphotoprogress::walkBegins2(maximum));
    services.updateProgress(iphotoprogress::status("Cleaning iPhoto Library..."));
    database.setfilePath(databasePath->string());

    IPhotoJobEnd end;
    end.kind = IPhotoJobEnd::Kind::Finished;
    std::uint64_t count = 0, cleaned = 0;
    bool cutShort = false;
    for (const auto& root : roots) {
        if (abortIPhotoClean) {
            cutShort = true;
            break;
        }
        for (const auto& photo : root->photos()) {
            if (abortIPhotoClean) {
                cutShort = true;
                break;
            }
            // Only photos whose selected field equals 1 are cleaned.
            if (photo->selected != 1) continue;
            services.updateProgress(iphotoprogress::statusAndValue(
                iPhotoFormat("Cleaning Photo: %@", {photo->contentString(kIPhotoCaption)}), double(count)));
            const std::string key = photo->contentString(kIPhotoImageKey);
            PlistValue* entryValue = masterList ? masterList->find(key) : nullptr;
            PlistDict* entry = entryValue ? entryValue->dict() : nullptr;
            // An entry without both paths is counted as not cleaned without touching the database.
            if (!entry || !entry->count(kIPhotoImagePath) || !entry->count(kIPhotoOriginalPath)) {
                end.photosNotCleaned += 1;
                continue;
            }
            bool changed = false;
            const PhotoOutcome outcome = cleanPhoto(library, database, key, *entry, &changed);
            // `count` drives the progress value and includes ChangedButNotMoved photos, whose
            // database did change.
            if (changed) count += 1;
            if (outcome == PhotoOutcome::Cleaned) {
                cleaned += 1;
                // The entry now names the former original as its image, and its original-path key
                // goes away. The photo is flagged for pruning.
                const PlistValue storedOriginal = (*entry)[kIPhotoOriginalPath];
                (*entry)[kIPhotoImagePath] = storedOriginal;
                entry->erase(kIPhotoOriginalPath);
                photo->contents[kIPhotoRemove] = true;
            } else {
                end.photosNotCleaned += 1;
            }
            services.updateProgress(iphotoprogress::value(double(count)));
        }
        // The inner break only leaves the photo loop; this stops the remaining roots too.
        if (cutShort) break;
    }

    // AlbumData.xml is written only when at least one photo was cleaned. A failed write is
    // recorded, and the clean is not undone.
    if (cleaned > 0) {
        platform::PlistError error;
        if (!platform::plistToFile(copy, library.albumData(), platform::PlistFormat::Xml, &error)) {
            platform::NSLogf("iPhoto: cannot write %s: %s", library.albumData().c_str(), error.message.c_str());
            end.albumDataNotWritten = true;
        }
    }
    // Pruning: the cleaned photos leave the results, and so do categories
    // left without photos.
    for (auto& root : roots) {
        // The last-root flag is cleared everywhere and set again on whichever root is last after
        // pruning.
        root->isLastCategoryRoot = false;
        std::vector<NewDir*> gone;
        for (const auto& photo : root->photos())
            if (auto it = photo->contents.find(kIPhotoRemove); it != photo->contents.end() && it->second.toBool())
                gone.push_back(photo.get());
        for (NewDir* photo : gone) root->removeChild(photo);
    }
    // Roots left with no photos are dropped.
    std::erase_if(roots, [](const auto& root) { return root->photos().empty(); });
    if (!roots.empty()) roots.back()->isLastCategoryRoot = true;

    services.updateProgress(iphotoprogress::done1(maximum));
    services.updateProgress(iphotoprogress::done2());
    services.updateProgress(iphotoprogress::done3());

    // The remaining totals come from each root's own size and items fields.
    std::uint64_t remainingSize = 0, remainingItems = 0;
    for (const auto& root : roots) {
        remainingSize += root->size;
        remainingItems += root->items;
    }
    const std::string sizeText = engine::getFormattedStringForSize(remainingSize);
    end.totalsText = iPhotoTotalsText(remainingSize, remainingItems);
    end.shortText = cutShort ? "Clean Aborted" : "Clean Complete";
    // With 12 MB left, for example, the subtitle reads the formatted size in brackets and the
    // detailed results open.
    if (remainingSize > 0) {
        end.longText = iPhotoFormat(
            "There is still %@ occupied by hidden service copies of photos, which cannot be deleted automatically by "
            "iPhoto",
            {sizeText});
        end.enableDetailedResults = true;
        end.subtitle = std::string("(").append(sizeText).append(")");
    } else {
        end.longText = "All hidden service copies of photos removed";
    }
    // A refused change is never reported as a complete clean.
    if (end.photosNotCleaned > 0) {
        // Replaces both texts, still naming how much space the copies hold.
        end.shortText = kIPhotoCleanIncomplete;
        end.longText = iPhotoFormat(
            "%@ of the marked photos could not be cleaned and were left as they were: the library's database "
            "could not be changed or their files could not be replaced. There is still %@ occupied by hidden "
            "service copies of photos.",
            {std::to_string(end.photosNotCleaned), sizeText});
    }
    // Appended to whichever long text was chosen above.
    if (end.albumDataNotWritten) {
        end.shortText = kIPhotoCleanIncomplete;
        end.longText += " The library's AlbumData.xml could not be written; open the library in iPhoto once to "
                        "bring it up to date.";
    }
    // Every end built past the start checks both changes the subtitle and returns to the library
    // page.
    end.subtitleChanges = true;
    end.backToLibraryPage = true;
    end.roots = std::move(roots);
    return end;
}

}  // namespace ostrelle
