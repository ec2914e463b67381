#pragma once
// The shredder's deletion layer: overwrite in place with the chosen erase
// method, then remove; or, with the deletion option -1, only remove.
//
// Nothing is ever followed through a symbolic link: every path is reached
// through the descriptor walk of NoFollowWalk.h (each folder opened relative
// to the one before it with O_NOFOLLOW), so a path through a link, or a folder
// swapped for one while the shred runs, is refused in both modes; a listed or
// trashed link is removed as a link; every file is opened without following a
// link and checked to be a regular file before it is written, its extended
// attributes erased before its data (with those of the files beside it,
// engine::AttributeEraseBatch), looked at again after it
// (engine::eraseLateAttributes) and once more through a descriptor opened
// on it again once it is unlinked (engine::unlinkErasedFile); a file holding a value no
// overwrite reaches, or whose overwrite failed (no room, an I/O error), is
// named and left where it is. Only the data a file holds is written, never
// its holes (engine::overwriteOpenFile), and erased files are unlinked
// together once their data is on the disk (engine::AttributeEraseBatch). Walks stay on
// the mount of the item they start from. A file with more than one hard
// link is removed but never overwritten: writing it would change what its
// other names hold. Nothing on another mount than the walk's (another file
// system, or a bind mount of the same one) is entered, written or removed;
// the mount point is named in the outcome as left in place. Whatever is left,
// or removed without overwriting, is logged and noted in the outcome with the
// reason.
//
// All routines run on the calling worker thread and block it; `abortCleaning`
// is set by the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <string>
#include <vector>

#include "AttributeErasure.h"
#include "ErasePatterns.h"
#include "EraseWriter.h"
#include "NoFollowWalk.h"
#include "ShredList.h"
#include "VolumeGround.h"

namespace morventa {

// What the front door did since the outcome was last taken.
struct ShredOutcome {
    struct Note {
        std::string path;
        std::string why;
    };
    std::uint64_t filesOverwritten = 0;  // every pass of the method written
    // Items gone, counted as the size scan counts them: every item at every
    // depth, but a folder named on the list only by what it held (that
    // folder itself, once gone, counts in `listedFoldersRemoved`).
    std::uint64_t itemsRemoved = 0;
    std::uint64_t listedFoldersRemoved = 0;
    std::uint64_t trashFoldersRemoved = 0;  // folders of the Trash itself, counted as listed ones are
    bool plainDeletion = false;  // items were only deleted, nothing overwritten
    bool secureDeletion = false; // items were overwritten before they were deleted
    std::vector<Note> notes;     // left in place, or not overwritten, and why
    // What the erasure of the files' attributes says once for them all
    // (engine::kAttributesJournalled, engine::kTrustedAttributesNotCovered).
    std::vector<std::string> onceNotes;

    // What the result page says: a title for the mode used, the counts and
    // what became of the data, then one line per note. Aborted, the summary
    // says that what the work had not reached is still there.
    std::string titleText(bool aborted) const;
    std::string summaryText(bool aborted = false) const;
    // "path — why", one line each, the path as displayName shows it.
    std::vector<std::string> noteLines() const;
};

// How the front door counts the paths it is handed.
enum class CountAs {
    Items,         // each path is an item, a folder with everything in it
    ListedEntries, // list entries: a folder counts what it holds, as the size scan does
    TrashItems,    // the Trash's items, counted as list entries are
};

class ShredEngine {
public:
    // `deletionOption` answers the General preset's option at the moment of
    // the call (-1 plain removal, 0 to 8 an erase method).
    ShredEngine(const std::atomic<bool>& abortCleaning, std::function<int()> deletionOption,
                const engine::PatternBuffers& buffers);

    // Front door: nothing when cancelled; otherwise overwrite (unless the
    // option is -1), then remove, then `filesHandled`. Each item's folder is
    // held as the call begins (engine::HeldFolder): nothing more is written
    // or removed in it once its path no longer leads to it (its volume
    // unmounted, the folder moved or replaced), and what went is counted
    // into the outcome as measured through the folder held, which still
    // reads a volume lazily unmounted; such a folder is noted once as left
    // in place with why, its volume named, while it keeps something. A
    // plain removal a stop ended notes every item of `paths` still there.
    void deleteFiles(const std::vector<std::string>& paths, CountAs counting = CountAs::Items);
    // Overwrites every regular file of the paths (below folders too) and
    // removes the files named directly; folders stay for the removal.
    void eraseFiles(const std::vector<std::string>& paths);
    // Removes each item (a folder with everything in it), never overwriting,
    // whatever the option; counted into the outcome as deleteFiles counts.
    void removeFiles(const std::vector<std::string>& paths, CountAs counting);
    // Removes each item (a folder with everything in it). What could not go
    // is noted item by item: the files and folders left inside a folder, not
    // only the folder that still holds them.
    void simpleDeleteFiles(const std::vector<std::string>& paths);
    // Overwrites the first `size` bytes (never more than the file holds) of
    // the regular file at `path` with every pass of the current method.
    void fillFilePath(const std::string& path, std::uint64_t size);

    // The clean's walk over a copy of the list: marked entries whose path
    // exists are handed to deleteFiles (a folder with "Delete Option" as its
    // direct children, the folder kept) after `removeEntry` took them off the
    // list. Answers false when `abortShredderClean` ended it.
    bool shredEntries(const std::vector<ShredEntry>& entries, const std::atomic<bool>& abortShredderClean,
                      const std::function<void(const ShredEntry&)>& removeEntry);

    // Called on the worker when an overwrite starts and after each front-door
    // call; the window uses them to show the list page and reload the table.
    void setEraseStarted(std::function<void()> fn) { eraseStarted_ = std::move(fn); }
    void setFilesHandled(std::function<void()> fn) { filesHandled_ = std::move(fn); }
    // Where the passes go; nullptr restores the default (pwrite and a flush).
    void setWriter(engine::EraseWriter* writer);
    // What removes one item (answers 0, the first error met, or ECANCELED
    // when an abort ended it part-way); nullptr restores the default
    // no-follow removal, which an abort stops inside the item. Tests put in
    // one that refuses, or one that holds the worker.
    using Remover = std::function<int(const std::string& path)>;
    void setRemover(Remover remover);

    // The outcome so far, handed over and started afresh. Same thread as
    // the front door.
    ShredOutcome takeOutcome();
    // Logs what was left alone and why, and notes it in the outcome. Same
    // thread as the front door.
    void note(const std::string& path, std::string why);

private:
    void overwriteAt(int dirfd, const std::string& name, const std::string& shownPath,
                     const engine::WalkMount& mount, std::uint64_t sizeLimit);
    void overwriteWhole(int dirfd, const std::string& name, const std::string& shownPath,
                        const engine::WalkMount& mount, engine::AttributeEraseBatch& batch,
                        std::function<void()> then = {}, std::shared_ptr<const void> keep = nullptr,
                        std::size_t keepDescriptors = 0);
    engine::Fd openToOverwrite(int dirfd, const std::string& name, const std::string& shownPath,
                               const engine::WalkMount& mount, engine::AttributeEraseBatch* batch, struct stat& st);
    engine::AttributeEraseBatch::Finish finishOverwrite(int dirfd, const std::string& name, int fd, dev_t device,
                                                        ino_t inode, const std::string& shownPath, int method,
                                                        std::uint64_t length,
                                                        engine::AttributeEraseOutcome& attributes);
    bool overwriteFolder(engine::Fd folder, const std::string& shownPath, const engine::WalkMount& mount,
                         engine::AttributeEraseBatch& batch);
    // Runs what the batch holds; false when the shred was stopped.
    bool settle(engine::AttributeEraseBatch& batch);
    bool noted(const std::string& path) const;
    void eraseOne(const std::string& path, engine::AttributeEraseBatch& batch);
    void handle(const std::vector<std::string>& paths, CountAs counting, bool plain);
    // Notes what is left of `path` after its removal met `error`.
    void noteLeftovers(const std::string& path, int error);
    // Once a stop ended a removal: notes each of `paths` still there that
    // nothing was noted of, at or below it (kNotReachedWhenStopped).
    void noteNotReached(const std::vector<std::string>& paths);
    // The default remover: the no-follow removal, stopped by the abort flag,
    // relative to the item's folder where that is held.
    Remover stoppableRemover();
    class ItemFolders;
    // Removes the item as simpleDeleteFiles does, all but the files the
    // erase kept (and the folders holding them); where the item's folder is
    // `held` (may be null), nothing more once its path leads elsewhere.
    void removeAround(const std::string& path, engine::HeldFolder* held);
    // The folder the item at `path` lies in no longer holds (its path left
    // it during this front-door call).
    bool folderLost(const std::string& path);

    const std::atomic<bool>& abortCleaning_;
    std::function<int()> deletionOption_;
    const engine::PatternBuffers& buffers_;
    engine::EraseWriter* writer_;
    Remover remover_;
    std::function<void()> eraseStarted_;
    std::function<void()> filesHandled_;
    ShredOutcome outcome_;
    std::vector<std::string> kept_;  // files the erase left where they are, named
    // Of the front-door call under way: the items' folders held, and the one
    // the erase works in (its walks end where it no longer holds).
    ItemFolders* folders_ = nullptr;
    engine::HeldFolder* guard_ = nullptr;
};

// Said of an aborted run: what it had not reached is not gone.
inline constexpr const char* kStoppedBeforeDone =
    "It was stopped before it was done: what it had not reached is still there.";

// Why an item whose removal an abort ended part-way is still there.
inline constexpr const char* kLeftWhenStopped = "left in place: the deletion was stopped before it was all removed";

// Why an item a stopped removal did not reach is still there.
inline constexpr const char* kNotReachedWhenStopped = "left in place: the deletion was stopped before it reached it";

// Why an entry on another mount than its folder's is left alone.
inline constexpr const char* kLeftOnOtherMount =
    "left in place: another mount (a file system or a bind mount) is there, and nothing on it is touched";

// The direct children of a folder as absolute paths, hidden ones included,
// sorted by name; empty when it cannot be listed, is no folder, or is reached
// through a symbolic link (a link to a folder is not listed either). Children
// on another mount than the folder's go to `otherMounts` instead when it is
// given.
std::vector<std::string> folderChildren(const std::string& folder, std::vector<std::string>* otherMounts = nullptr);

}  // namespace morventa
