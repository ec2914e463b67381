#pragma once
// The shredder's deletion layer: overwrite in place with the chosen erase
// method, then remove; or, with the deletion option -1, only remove.
//
// Nothing is ever followed through a symbolic link: a listed or trashed link
// is removed as a link, folders are walked relative to their open parent with
// O_NOFOLLOW, every file is opened without following a link and checked to be
// a regular file before it is written, and walks stay on the file system of
// the item they start from. A file with more than one hard link is removed
// but never overwritten: writing it would change what its other names hold.
//
// All routines run on the calling worker thread and block it; `abortCleaning`
// is set by the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

#include "ErasePatterns.h"
#include "FileDeletion.h"
#include "ShredList.h"

namespace morventa {

class ShredEngine {
public:
    // `deletionOption` answers the General preset's option at the moment of
    // the call (-1 plain removal, 0 to 8 an erase method).
    ShredEngine(const std::atomic<bool>& abortCleaning, std::function<int()> deletionOption,
                const engine::PatternBuffers& buffers);

    // Front door: nothing when cancelled; otherwise overwrite (unless the
    // option is -1), then remove, then `filesHandled`.
    void deleteFiles(const std::vector<std::string>& paths);
    // Overwrites every regular file of the paths (below folders too) and
    // removes the files named directly; folders stay for the removal.
    void eraseFiles(const std::vector<std::string>& paths);
    // Removes each item (a folder with everything in it); failures are dropped.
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

private:
    void overwriteAt(int dirfd, const std::string& name, const std::string& shownPath, std::optional<dev_t> device,
                     std::uint64_t sizeLimit);
    bool overwriteFolder(int dirfd, const std::string& shownPath, dev_t device);
    void eraseOne(const std::string& path);

    const std::atomic<bool>& abortCleaning_;
    std::function<int()> deletionOption_;
    const engine::PatternBuffers& buffers_;
    engine::EraseWriter* writer_;
    std::function<void()> eraseStarted_;
    std::function<void()> filesHandled_;
};

// The direct children of a folder as absolute paths, hidden ones included,
// sorted by name; empty when it cannot be listed or is no folder (a link to
// a folder is not listed).
std::vector<std::string> folderChildren(const std::string& folder);

}  // namespace morventa
