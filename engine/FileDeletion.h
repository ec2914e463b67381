#pragma once
// The one front door through which the main application's cleaners remove
// files and folders: plain removal or secure erasure, as the user's "File
// Deletion Option" says, with the privileged helper tool taking every path the
// user may not remove or overwrite.
//
// Every routine runs on the calling worker thread and blocks it. Nothing here
// ever follows a symbolic link: every path is reached through the descriptor
// walk of NoFollowWalk.h, a link is removed as a link, files are opened with
// O_NOFOLLOW and checked to be the regular file the walk saw, and no walk
// leaves the mount of the path it was given (nor enters a bind mount of the
// same file system).
//
// Secure erasure overwrites a file's extended attributes before its data,
// and what was set on them meanwhile after it, just before the file goes; once
// the file is unlinked, and no other program reaches it by name, its
// attributes are listed once more through the descriptor still open and what
// was set in between is erased there. It never overwrites a file that has
// other names (its data and attributes are theirs too: it is only unlinked),
// never lengthens a file, and never removes a file it could not overwrite,
// attributes included (a value its file system keeps out of an overwrite's
// reach too): such a file stays where it is, is logged and is counted in
// filesLeftUnerased(). A value set in the moment before the unlink that cannot
// be erased through the descriptor is counted there too, the file gone.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "AttributeBlocks.h"
#include "ErasePatterns.h"
#include "NoFollowWalk.h"

namespace engine {

// What a file system does with the values of a file's extended attributes
// that an erase through the open file cannot reach.
struct AttributeKeeping {
    // Which values are kept where a new value set in their place does not
    // write over them (the old one stays on the disk, freed or unchanged).
    enum class Apart {
        None,         // every value is written over where it lies
        LargeValues,  // ext4: a value too large for the attribute block, or one
                      // beside others that fill it, may have an inode of its
                      // own (ea_inode); a new value gets a new one
        Every,        // XFS (only its log gets the new value before the file
                      // goes) and btrfs (every change written to a new place)
    };
    Apart apart = Apart::None;
    std::uint64_t blockSize = 0;  // the file system's block size, for LargeValues
    // The values as they were set stay in the file system's journal until
    // it is reused (ext4 with a journal, XFS's log).
    bool journalled = false;
    // XFS: a value whose entry (3 bytes, its name without the namespace and
    // the value, rounded up to 4) takes this many bytes or more is written
    // straight to blocks of its own, not through the log; a value
    // set in its place gets new blocks and the old ones are freed, so it is
    // reached only where a later pass is given them (attributeBlocks tells).
    // 0: no value is.
    std::uint64_t ownBlocksFrom = 0;
};

// The file system of the open file `fd`, as the erase of its attributes sees
// it (statfs; for ext4 whether it has a journal, from /sys/fs/ext4).
AttributeKeeping attributeKeepingOf(int fd);

// Where the overwrite passes go. The default writes to the file and forces it
// to disk; tests put in their own to watch or fail the writes.
class EraseWriter {
public:
    virtual ~EraseWriter() = default;
    // Writes `length` bytes at `offset`; answers the bytes written or -1.
    // Anything short of `length` counts as a failed write.
    virtual ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) = 0;
    // Forces what was written to disk; answers 0, or -1 on failure.
    virtual int flush(int fd) = 0;

    // The file's extended attributes, through its open descriptor; each
    // answers 0, or -1 with errno set. Sets the attribute `name`, which
    // must exist already, to the `size` bytes at `value`.
    virtual int setAttribute(int fd, const char* name, const uint8_t* value, size_t size);
    virtual int removeAttribute(int fd, const char* name);
    // Brings what was set to the attributes to its own place on the disk,
    // not only into the file system's journal: the attributes' blocks are
    // written where they lie (syncfs), so a block freed afterwards does not
    // keep what it held before.
    virtual int flushAttributes(int fd);
    // What the file system of `fd` keeps of the attributes' values out of an
    // overwrite's reach (attributeKeepingOf). Asked only of a file that has
    // attributes.
    virtual AttributeKeeping attributeKeeping(int fd);
    // Whether this process lists every attribute a file has: the trusted.*
    // ones are listed only to the administrator (CAP_SYS_ADMIN).
    virtual bool listsTrustedAttributes();
    // Where the file's attribute values lie on the disk (attributeBlocksOf).
    // Asked only where values get blocks of their own (ownBlocksFrom).
    virtual std::optional<AttributeBlockMap> attributeBlocks(int fd);
    // Called once a file's data passes are done, just before its attributes
    // are listed again (eraseLateAttributes); does nothing. Tests set an
    // attribute here, as another program may at that moment.
    virtual void dataPassesDone(int fd);
    // Called after that last listing, just before the file is unlinked
    // (unlinkErasedFile); does nothing. Tests set an attribute here.
    virtual void lastListingDone(int fd);
};

// How a file to be overwritten in place is opened (relative to its open
// folder): for writing only, never created or cut short, never through a
// link; O_NONBLOCK keeps a FIFO put in the file's place from blocking the open
// (clear it once the file is known to be regular). O_DSYNC: each write returns
// only once its data is on the disk, so the flush after it has nothing left
// to do and costs the disk no second cache flush.
constexpr int kOverwriteOpenFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_DSYNC;

// Whether the descriptor was opened with O_DSYNC (or O_SYNC): each write on
// it returns only once its data is on the disk.
bool writesReachDisk(int fd);

// pwrite (finishing short writes, retrying on EINTR) and fdatasync; on a
// descriptor opened with O_DSYNC every write already reached the disk, and
// the flush answers 0 at once.
class PosixEraseWriter : public EraseWriter {
public:
    ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) override;
    int flush(int fd) override;
    static PosixEraseWriter& shared();
};

// What to do with the last block of a file after a write of an earlier block
// failed: leave it (the main application's erasure), or still run its passes
// at the offset of the block where the loop stopped (the file shredder's).
enum class FinalBlockAfterFailedWrite { Skip, Write };

struct OverwriteOutcome {
    bool writeFailed = false;   // a write or flush went wrong
    bool aborted = false;       // the abort flag stopped it
    bool stillGrowing = false;  // it kept growing: the bytes added last were not overwritten
    int error = 0;              // errno of the first failure, when known
    uint64_t writes = 0;        // writes attempted
    // Every pass reached every byte the file still holds.
    bool complete() const { return !writeFailed && !aborted && !stillGrowing; }
};

// Why what the helper tool was to remove stays when it could not be installed.
inline constexpr const char* kHelperNotInstalled = "the helper tool could not be installed";

// Why a file that kept growing while it was overwritten is left.
inline constexpr const char* kStillGrowing = "another program kept adding to it while it was overwritten";

// How many times overwriteWholeFile overwrites what was added to a file
// while it was overwritten before it gives the file up as still growing.
constexpr int kGrowthRounds = 4;

// Why an attribute whose value the file system keeps out of an overwrite's
// reach (AttributeKeeping::Apart) is left as it is, and why all of a file's
// attributes are named when some of them may be kept so.
inline constexpr const char* kAttributeKeptApart = "is kept by the file system where an overwrite does not reach it";
inline constexpr const char* kAttributesMaybeKeptApart =
    "may be kept in part by the file system where an overwrite does not reach them";
// Why a value the file system moves to new blocks at every pass is named
// when the blocks it had were not given to a later pass.
inline constexpr const char* kAttributeNotReached =
    "was moved by the file system to new blocks at each overwrite, and the blocks it held were not written over";

// Said once for all the files erased: the journal's copies of the attributes,
// and the attributes an ordinary user cannot list.
inline constexpr const char* kAttributesJournalled =
    "The file system's journal may still hold copies of the erased files' extended attributes until it is reused.";
inline constexpr const char* kTrustedAttributesNotCovered =
    "Extended attributes that only the administrator can list (trusted.*) were not erased.";

// What became of a file's extended attributes in eraseAttributes.
struct AttributeEraseOutcome {
    struct Left {
        enum class Kind {
            Failed,      // it could not be erased, or not told to be
            OutOfReach,  // the file system keeps its value where no overwrite reaches
            Appeared,    // another program set it while others were erased: not tried yet
        };
        std::string name;  // empty: all of them (they could not be listed, or may be kept apart)
        std::string why;
        Kind kind = Kind::Failed;
    };
    std::vector<Left> left;  // attributes whose values stay as they were, and why
    bool aborted = false;    // the abort flag stopped it
    // Attributes overwritten but not removed, or kept by the system, each
    // with the value it was left with: one that holds another value once the
    // data passes are done was set again meanwhile.
    std::vector<std::pair<std::string, std::string>> kept;
    // Attributes were erased on a file system that journals them
    // (kAttributesJournalled).
    bool journalled = false;
    // The file system keeps attributes this process cannot list
    // (kTrustedAttributesNotCovered).
    bool trustedUnlisted = false;
    // Nothing the file's attributes held stays.
    bool complete() const { return left.empty() && !aborted; }
    // A value stays that no overwrite reaches (Left::Kind::OutOfReach).
    bool keptOutOfReach() const;
    // What stayed, for a log or a note: "its extended attribute “user.a”
    // could not be removed (Operation not permitted)", each in turn.
    std::string leftText() const;
    // What is said once for all the files erased (kAttributesJournalled,
    // kTrustedAttributesNotCovered), in that order.
    std::vector<std::string> onceNotes() const;
};

// Erases the extended attributes of the open regular file `fd`, before its
// data passes. Each attribute that holds what a program stored (user.*,
// trusted.* where it is listed) gets every pass of `method`, a value of its
// own size from the pass's pattern, every attribute of a pass brought to
// disk before the next pass, and is then removed; one that cannot be
// overwritten is left as it is and named. The file system's own attributes
// (system.*: access control lists) are removed but never overwritten, as a
// pattern is no valid value of theirs; one that cannot be removed is named.
// The security modules' labels (security.*) are removed where that is
// allowed and otherwise kept without being named: the system sets them for
// every file and checks every value written to them, and they hold nothing
// the file's owner stored. What another program adds meanwhile, or sets
// again between the passes (read back before each removal: its value went to
// the disk with the passes), is named as well (Left::Kind::Appeared). A
// value the file system keeps out of an overwrite's reach (AttributeKeeping)
// is left as it is and named; where it may keep some of them so without
// telling which, they are all overwritten and the file is named. A value XFS
// gives new blocks at every pass gets the last pass again until the blocks it
// left were given to a pass, and is named where they were not. `abort` is
// looked at before each pass. Nothing is reserved nor
// asked of the file system beyond one listing for a file without attributes.
AttributeEraseOutcome eraseAttributes(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                                      const std::atomic<bool>& abort);

// Erases the extended attributes of several open regular files as
// eraseAttributes does each of them, but pass by pass for them all: pass k
// of every file's attributes, then one writer.flushAttributes for each file
// system written (one, for files on one), then pass k+1; then each file's
// removals, and its listing again. A failed flush names every attribute it
// was to bring to disk, in every file. One outcome per descriptor, in order;
// `abort` stops them all between passes.
std::vector<AttributeEraseOutcome> eraseAttributesTogether(const std::vector<int>& fds, int method,
                                                           const PatternBuffers& buffers, EraseWriter& writer,
                                                           const std::atomic<bool>& abort);

// Files of one secure erasure held open so that their attributes are erased
// together (eraseAttributesTogether: one flush per pass for the batch, not
// one per file and pass); each file then goes through the rest of its
// erasure (its data passes, its attributes listed again, its removal) in
// turn, in the order it was added. At most kFiles files and kDescriptors
// open descriptors are held, all on one file system and for one method: a
// file that does not fit has what is held run first.
class AttributeEraseBatch {
public:
    static constexpr std::size_t kFiles = 64;
    static constexpr std::size_t kDescriptors = 128;
    // The rest of a file's erasure, once its attributes were erased.
    using Rest = std::function<void(int fd, AttributeEraseOutcome& attributes)>;

    AttributeEraseBatch(const PatternBuffers& buffers, EraseWriter& writer, const std::atomic<bool>& abort);
    // What was never run is closed untouched.
    ~AttributeEraseBatch() = default;
    AttributeEraseBatch(const AttributeEraseBatch&) = delete;
    AttributeEraseBatch& operator=(const AttributeEraseBatch&) = delete;

    // Holds the open regular file `file` of the file system `device`, to be
    // erased with `method`. `keep` holds open what its rest needs (the folder
    // it is removed from), `keepDescriptors` descriptors counted once for all
    // the files that share it.
    void add(Fd file, dev_t device, int method, Rest rest, std::shared_ptr<const void> keep = nullptr,
             std::size_t keepDescriptors = 0);
    // Erases the attributes of every file held, then hands each file to its
    // rest in turn. Once `abort` is set the files not yet handed on are let
    // go, their data untouched: false then. Nothing is held afterwards.
    bool run();
    bool empty() const { return files_.empty(); }

private:
    struct File {
        Fd fd;
        Rest rest;
        std::shared_ptr<const void> keep;
    };
    const PatternBuffers& buffers_;
    EraseWriter& writer_;
    const std::atomic<bool>& abort_;
    std::vector<File> files_;
    std::vector<const void*> kept_;  // the `keep`s of the files held, each once
    std::size_t descriptors_ = 0;
    dev_t device_ = 0;
    int method_ = 0;
};

// After the data passes, just before the file goes (writer.dataPassesDone
// first): lists the attributes again and erases, as eraseAttributes does,
// every one set or changed since `outcome` (eraseAttributes's on this file)
// was made, adding to it, and those another program set while earlier ones
// were erased (Left::Kind::Appeared); one that cannot be erased, or another
// program sets while these are erased, is named there. One listing for a
// file that still has no attributes.
void eraseLateAttributes(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                         const std::atomic<bool>& abort, AttributeEraseOutcome& outcome);

// Unlinks the erased file `name` of `folderFd` (writer.lastListingDone
// first), its descriptor `fd` still open, and then lists its attributes once
// more through `fd`: no other program reaches it by name now, so what was set
// since eraseLateAttributes listed them is erased here as it erases, and what
// cannot be, or is set through another descriptor meanwhile, is named in
// `outcome` (the file gone: its caller says so). Answers 0, or the unlink's
// errno (nothing listed then).
int unlinkErasedFile(int folderFd, const std::string& name, int fd, int method, const PatternBuffers& buffers,
                     EraseWriter& writer, const std::atomic<bool>& abort, AttributeEraseOutcome& outcome);

// Overwrites the first `length` bytes of the open regular file `fd` with every
// pass of `method`, in kPatternSize blocks in file order, each block receiving
// all its passes before the next one (block-major); every write is flushed.
// The last block is written with its exact length. A failed write ends the
// block loop once the current block's passes are done; `abort` is looked at
// before each block and before each pass of the last block. The caller has
// checked that `fd` is a regular file and capped `length` at its size. Before
// every write the file's current size bounds it, so a file that shrank
// meanwhile is never written back to its old length.
OverwriteOutcome overwriteOpenFile(int fd, uint64_t length, int method, const PatternBuffers& buffers,
                                   EraseWriter& writer, const std::atomic<bool>& abort,
                                   FinalBlockAfterFailedWrite afterFailure = FinalBlockAfterFailedWrite::Skip);

// Overwrites all the open regular file holds, as overwriteOpenFile does from
// its start to its size at the call. Another program may append to it
// meanwhile: after the last pass its size is read again (fstat) and what was
// added, from the old end to the new, gets every pass too, up to
// kGrowthRounds times; a file longer still after that is answered
// `stillGrowing`, its newest bytes as they were written.
OverwriteOutcome overwriteWholeFile(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                                    const std::atomic<bool>& abort,
                                    FinalBlockAfterFailedWrite afterFailure = FinalBlockAfterFailedWrite::Skip);

// Removes a file, a link (as a link, never followed) or a folder with
// everything under it; each step is taken relative to an open parent folder,
// and folders of another mount met below `path` are not entered (their
// mount points then fail to go). Answers 0 or the first error met; the rest
// of the tree is still tried. `abort` (may be null) is looked at before
// every entry, also inside one folder: once it is set the walk ends there,
// what it had not reached stays, and ECANCELED is answered (the deleters
// leave it with the reason kCleanStopped, CleanTally.h).
int removeItemNoFollow(const std::string& path, const std::atomic<bool>* abort = nullptr);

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
    // for, that are still there after it. A caller compares it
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
    void eraseOne(const std::string& path, AttributeEraseBatch& batch);
    void eraseEntry(const Folder& folder, const std::string& name, const std::string& path, const WalkMount& mount,
                    AttributeEraseBatch& batch);
    // The rest of a file's erasure once its attributes were erased (in a
    // batch): its data, its attributes again, its removal from `folderFd`.
    void finishErase(int folderFd, const std::string& name, const std::string& path, int fd, int method,
                     AttributeEraseOutcome& attributes);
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
    std::function<bool()> helperToolMissing_;
    std::function<std::string()> helperReason_;
    std::atomic<std::uint64_t> leftUnerased_{0};
    mutable std::mutex leftMutex_;
    std::deque<std::pair<std::string, std::string>> left_;  // the last kLeftKept of leftUnerased_
    std::vector<std::string> erasureNotes_;                  // under leftMutex_
};


}  // namespace engine
