#pragma once
// The one front door through which the main application's cleaners remove
// files and folders: plain removal or secure erasure, as the user's "File
// Deletion Option" says, with the privileged helper tool taking every path the
// user may not remove or overwrite.
//
// Every routine runs on the calling worker thread and blocks it; a hold on
// that thread's removals (RemovalHold.h) holds each at its next item, also
// inside a folder and between the files of an erase batch. Nothing here
// ever follows a symbolic link: every path is reached through the descriptor
// walk of NoFollowWalk.h, a link is removed as a link, files are opened with
// O_NOFOLLOW and checked to be the regular file the walk saw, and no walk
// leaves the mount of the path it was given (nor enters a bind mount of the
// same file system).
//
// Secure erasure overwrites a file's extended attributes before its data,
// and what was set on them meanwhile after it, just before the file goes; once
// the file is unlinked, and no other program reaches it by name, its
// attributes are listed once more through a descriptor opened on it again
// just before, and what was set in between is erased there. Erased files
// are removed together once their data is on the disk (AttributeEraseBatch);
// one whose name another file took meanwhile is not removed, and that file
// is left as it is, named (kOtherFileTookItsName). It never overwrites a file that has
// other names (its data and attributes are theirs too: it is only unlinked),
// never lengthens a file, and never removes a file it could not overwrite,
// attributes included (a value its file system keeps out of an overwrite's
// reach too): such a file stays where it is, is logged and is counted in
// filesLeftUnerased(). A value set in the moment before the unlink that cannot
// be erased through the descriptor is counted there too, the file gone, and
// so is a file with other names (kOtherNameSharesData), this name gone.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace engine {

class AttributeEraseBatch;
struct AttributeEraseOutcome;
class EraseWriter;
class HeldFolder;
struct PatternBuffers;
class WalkGuard;
struct WalkMount;

// Why a file with another name is not erased (only the name given goes).
inline constexpr const char* kOtherNameSharesData = "not erased: another name shares its data";

// Why what the helper tool was to remove stays when it could not be installed.
inline constexpr const char* kHelperNotInstalled = "the helper tool could not be installed";

// Removes a file, a link (as a link, never followed) or a folder with
// everything under it; each step is taken relative to an open parent folder,
// and folders of another mount met below `path` are not entered (their
// mount points then fail to go). Answers 0 or the first error met; the rest
// of the tree is still tried. `abort` (may be null) is looked at before
// every entry, also inside one folder: once it is set the walk ends there,
// what it had not reached stays, and ECANCELED is answered (the deleters
// leave it with the reason kCleanStopped, CleanTally.h).
int removeItemNoFollow(const std::string& path, const std::atomic<bool>* abort = nullptr);
// The same for the entry `name` of the open folder `folderFd`, reached
// relative to it and never by a path again. `guard` (may be null) is asked as
// removeTree asks it; once it no longer holds, the walk ends there and
// ESTALE is answered.
int removeEntryNoFollow(int folderFd, const std::string& name, const std::atomic<bool>* abort = nullptr,
                        WalkGuard* guard = nullptr);

class FileDeleter {
public:
    // `fileDeletionOption` answers the "File Deletion Option" of the General
    // preset at the moment of the call: -1 plain removal, 0 to 8 an erase method.
    // `deleteViaHelperTool` sends one path to the helper tool (which picks
    // "delete" or "erase" from the same setting), sets `helperOpsRunning` and
    // returns before the operation ends; the reply handler clears the flag.
    FileDeleter(std::atomic<bool>& abortCleaning, std::atomic<bool>& helperOpsRunning,
                std::function<int()> fileDeletionOption,
                std::function<void(const std::string&)> deleteViaHelperTool,
                const PatternBuffers& buffers);

    // Removes or erases every path in order, then waits until no helper-tool
    // operation is left running.
    void deleteFiles(const std::vector<std::string>& paths);
    // Plain removal (a folder with everything under it), the helper tool taking
    // the paths the user may not delete and the removals that fail; both are
    // waited for, and what is still there afterwards is left in place.
    void simpleDeleteFiles(const std::vector<std::string>& paths);
    // Overwrites every file with the passes of the current method and removes
    // it; folders depth-first, removed after their contents.
    void eraseFiles(const std::vector<std::string>& paths);
    // The same three for the entries `names` of a folder held open: each
    // reached relative to its descriptor only, never by a path walked again
    // from "/". The folder is looked at (HeldFolder::holds) before each of
    // its entries, at each folder a walk enters and every
    // HeldFolder::kEntriesBetweenLooks entries inside one; once its path no
    // longer leads to it, nothing more is
    // removed or erased there and nothing is handed to the helper tool, and
    // nothing is reported left for that: the caller measures what stayed
    // through the folder and tells why (folder.lostWhy()). What the helper
    // tool takes goes by path, handed over only while that path leads into
    // the folder walked.
    void deleteEntries(HeldFolder& folder, const std::vector<std::string>& names);
    void simpleDeleteEntries(HeldFolder& folder, const std::vector<std::string>& names);
    void eraseEntries(HeldFolder& folder, const std::vector<std::string>& names);
    // Overwrites the first `size` bytes of a regular file (never more than it
    // holds) with every pass of the current method. Does not remove it.
    void fillFilePath(const std::string& path, uint64_t size);

    // The path and its parent folder are both deletable.
    bool isDeletablePath(const std::string& path) const;
    // The path and its parent folder are each both writable and deletable.
    bool isWriteDeletablePath(const std::string& path) const;

    // Where the overwrite passes go; nullptr restores the default.
    void setWriter(EraseWriter* writer);
    // Answers whether the helper tool could not be installed: what it was
    // handed and left is then told as such. Set before the first deletion.
    void setHelperToolMissing(std::function<bool()> missing) { helperToolMissing_ = std::move(missing); }
    // Answers why the last operation handed to the helper tool was not done,
    // in the tool's own words where it gave them (empty when none is known):
    // what the tool was handed and left is then told with it. Set before the
    // first deletion.
    void setHelperReason(std::function<std::string()> reason) { helperReason_ = std::move(reason); }

    // Files secure erasure has left in place since this deleter was made
    // because they could not be overwritten (the helper tool absent, refusing
    // or failing; an open or a write that failed; a link or another file
    // system in the way), and paths plain removal handed to the helper tool
    // (the user may not delete them, or their removal failed), and waited
    // for, that are still there after it, and files whose data another name
    // keeps (kOtherNameSharesData). A caller compares it
    // before and after an item to learn whether that item was really cleaned.
    std::uint64_t filesLeftUnerased() const { return leftUnerased_.load(); }
    // A cleaner's own report of something it could not reach and left as it
    // was (logged); it counts in filesLeftUnerased() too.
    void leaveInPlace(const std::string& path, const std::string& why);
    // What was left since filesLeftUnerased() read `mark`, in order, each as
    // (path, why); the latest kLeftKept only (any thread). How many were not
    // kept is what filesLeftUnerased() grew by less the entries answered: a
    // caller tells it rather than pass the list off as whole.
    std::vector<std::pair<std::string, std::string>> leftSince(std::uint64_t mark) const;
    static constexpr std::size_t kLeftKept = 4096;
    // What secure erasure has said once for all the files it erased since
    // this deleter was made (kAttributesJournalled,
    // kTrustedAttributesNotCovered), each logged when first met (any thread).
    std::vector<std::string> erasureNotes() const;

private:
    struct Folder;
    void waitWhileHelperRuns() const;
    void handToHelperAndWait(const std::string& path);
    // handToHelperAndWait, only while `path` leads into the open folder
    // `folderFd` and `held`'s path to `held`; false (nothing handed over)
    // otherwise.
    bool handToHelperInto(const std::string& path, int folderFd, HeldFolder& held);
    // What a simple deletion does after a removal failed with `error`:
    // stop (a stop came), go on with the next entry (it stays, told), or
    // hand it to the helper tool.
    enum class AfterFailure { Stop, Next, ToHelper };
    AfterFailure removalFailed(const std::string& path, int error);
    void eraseOne(const std::string& path, AttributeEraseBatch& batch);
    // The entry `name` of `folder` erased, as eraseOne found it: nothing
    // when it is not there or is a link whose target is gone.
    void eraseListed(const Folder& folder, const std::string& name, const std::string& path, const WalkMount& mount,
                     AttributeEraseBatch& batch);
    void eraseEntry(const Folder& folder, const std::string& name, const std::string& path, const WalkMount& mount,
                    AttributeEraseBatch& batch);
    // The rest of a file's erasure once its attributes were erased (in a
    // batch): its data and its attributes again; answers its removal from
    // `folderFd` (with the batch's others), or what is told of it instead.
    std::function<void()> finishErase(int folderFd, const std::string& name, const std::string& path, int fd,
                                      dev_t device, ino_t inode, int method, AttributeEraseOutcome& attributes);
    // Runs what the batch holds; false when the erase was stopped.
    bool settle(AttributeEraseBatch& batch);
    void leaveUnerased(const std::string& path, const std::string& why);
    // An unlink or rmdir of the erase that failed with `error`: logged, and
    // left with that error as its reason unless the entry is already gone.
    void leaveUnremoved(const std::string& path, int error);
    void recordLeft(const std::string& path, const std::string& why);
    // Keeps and logs, once each, what the erasure of a file's attributes
    // says for all the files.
    void noteOnce(const AttributeEraseOutcome& attributes);
    // Why what the helper tool was handed is still there: `usual` with the
    // tool's own reason after it when it gave one, or, when the tool could not
    // be installed, the refusal (`error`, or a permission denied when no
    // removal was tried here) and that.
    std::string helperLeftWhy(const std::string& usual, int error = 0) const;

    std::atomic<bool>& abortCleaning_;
    std::atomic<bool>& helperOpsRunning_;
    std::function<int()> fileDeletionOption_;
    std::function<void(const std::string&)> deleteViaHelperTool_;
    const PatternBuffers& buffers_;
    EraseWriter* writer_;
    // The folder an erase of held entries works in (eraseEntries), null
    // otherwise: its walks end where it no longer holds.
    HeldFolder* guard_ = nullptr;
    std::function<bool()> helperToolMissing_;
    std::function<std::string()> helperReason_;
    std::atomic<std::uint64_t> leftUnerased_{0};
    mutable std::mutex leftMutex_;
    std::deque<std::pair<std::string, std::string>> left_;  // the last kLeftKept of leftUnerased_
    std::vector<std::string> erasureNotes_;                  // under leftMutex_
};

}  // namespace engine
