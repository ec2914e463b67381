#pragma once
// The program's deletion front door as the cleaners and tools see it: they
// hand it paths to remove or erase, ask what it left and why, stop it, and
// ask the privileged helper tool through it to free memory. Each part that
// deletes is given one of its own when it is made (the clean and the
// browsers' cleaners it runs share the clean's) and calls it directly: a
// part's stop and resume, and what it left, are its own.
//
// Removal runs on the calling worker thread and blocks it; stop and resume
// may be asked from any thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class HeldFolder;

class DeletionFrontDoor {
public:
    virtual ~DeletionFrontDoor() = default;

    // Removes or erases the paths by the live "File Deletion Option";
    // returns when no helper operation is left running.
    virtual void deleteFiles(const std::vector<std::string>& paths) = 0;
    // Removes the paths plainly, whatever the option.
    virtual void simpleDeleteFiles(const std::vector<std::string>& paths) = 0;
    // The same two for the entries `names` of a folder held open, reached
    // through its descriptor only; nothing more goes once the folder's path
    // no longer leads to it (folder.lostWhy() then says why), and nothing is
    // reported left for that: the caller measures the folder.
    virtual void deleteEntries(HeldFolder& folder, const std::vector<std::string>& names) = 0;
    virtual void simpleDeleteEntries(HeldFolder& folder, const std::vector<std::string>& names) = 0;
    // Counts a path as left in place, for this reason (logged).
    virtual void leaveInPlace(const std::string& path, const std::string& why) = 0;
    // How many paths have been left in place so far, and what was left
    // (path, why) since that count read `mark`.
    virtual std::uint64_t filesLeftUnerased() = 0;
    virtual std::vector<std::pair<std::string, std::string>> leftSince(std::uint64_t mark) = 0;

    // Every deletion routine of this front door stops at its next item (also
    // inside one folder), until resume(); another part's go on.
    virtual void stop() = 0;
    virtual void resume() = 0;

    // Sends the helper tool its "purge" request and returns;
    // helperOpsRunning() answers true until the tool has finished.
    virtual void freeRAMViaHelperTool() = 0;
    virtual bool helperOpsRunning() const = 0;
};

}  // namespace engine
