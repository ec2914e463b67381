#pragma once
// The secure erasure of a file's extended attributes, before its data passes
// (in a batch of files) and after them up to its unlink, for the main
// application's deleter, the helper tool and the file shredder. Every routine
// runs on the calling worker thread and blocks it.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "ErasePatterns.h"
#include "EraseWriter.h"
#include "NoFollowWalk.h"
#include "RemovalHold.h"

namespace engine {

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

// What became of a file's extended attributes in their erasure
// (AttributeEraseBatch, eraseLateAttributes, unlinkErasedFile).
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

// Files of one secure erasure held open so that their extended attributes
// are erased together, before their data passes: pass by pass for them all
// (pass k of every file's attributes, then one writer.flushAttributes for
// each file system written, not one per file and pass, then pass k+1), then
// each file's removals, and its listing again. A failed flush names every
// attribute it was to bring to disk, in every file; `abort` is looked at
// before each pass and stops them all. Each file then goes through the rest
// of its erasure (its data passes, its attributes listed again, its removal)
// in turn, in the order it was added. At most kFiles files and kDescriptors
// open descriptors are held, all on one file system and for one method: a
// file that does not fit has what is held run first.
//
// Each attribute that holds what a program stored (user.*, trusted.* where
// it is listed) gets every pass of `method`, a value of its own size from
// the pass's pattern, every attribute of a pass brought to disk before the
// next pass, and is then removed; one that cannot be overwritten is left as
// it is and named. The file system's own attributes (system.*: access
// control lists) are removed but never overwritten, as a pattern is no valid
// value of theirs; one that cannot be removed is named. The security
// modules' labels (security.*) are removed where that is allowed and
// otherwise kept without being named: the system sets them for every file
// and checks every value written to them, and they hold nothing the file's
// owner stored. What another program adds meanwhile, or sets again between
// the passes (read back before each removal: its value went to the disk with
// the passes), is named as well (Left::Kind::Appeared). A value the file
// system keeps out of an overwrite's reach (AttributeKeeping) is left as it
// is and named; where it may keep some of them so without telling which,
// they are all overwritten and the file is named. A value XFS gives new
// blocks at every pass gets the last pass again until the blocks it left
// were given to a pass, and is named where they were not. Nothing is
// reserved nor asked of the file system beyond one listing for a file
// without attributes.
//
// The files' removals follow their data together: each file's rest runs up
// to its removal and answers what is left to do (its unlink, and what is
// told of it), and the file stays open for it. Those removals wait while
// their descriptors leave room for the next batch within kDescriptors, and
// then run together, in the order the files were added; run() (and the
// batch's end) runs every one that waits, and so does a wait on a hold or a
// look at a held folder (RemovalHold::HalfDone).
// A removal between two synchronous writes gets a journal commit of its
// own; removals that wait for one another share one, as a folder's removal
// after its files' data would.
class AttributeEraseBatch {
public:
    static constexpr std::size_t kFiles = 64;
    static constexpr std::size_t kDescriptors = 128;
    // What is left of a file's erasure once its data is on the disk: its
    // removal (unlinkErasedFile), and what is told of it. Runs while the
    // `keep` of its file is held and the file is still open.
    using Finish = std::function<void()>;
    // The rest of a file's erasure once its attributes were erased, up to its
    // removal (its data passes, eraseLateAttributes); answers its Finish
    // (which keeps what it needs of `attributes`, and may keep `fd`: the
    // file stays open until its Finish has run), or nothing when nothing is
    // left to do (`fd` is closed once it returns).
    using Rest = std::function<Finish(int fd, AttributeEraseOutcome& attributes)>;

    AttributeEraseBatch(const PatternBuffers& buffers, EraseWriter& writer, const std::atomic<bool>& abort);
    // What was never run is closed untouched; the removals that wait run.
    ~AttributeEraseBatch();
    AttributeEraseBatch(const AttributeEraseBatch&) = delete;
    AttributeEraseBatch& operator=(const AttributeEraseBatch&) = delete;

    // Holds the open regular file `file` of the file system `device`, to be
    // erased with `method`. `keep` holds open what its rest needs (the folder
    // it is removed from), `keepDescriptors` descriptors counted once for all
    // the files that share it.
    void add(Fd file, dev_t device, int method, Rest rest, std::shared_ptr<const void> keep = nullptr,
             std::size_t keepDescriptors = 0);
    // Erases the attributes of every file held, then hands each file to its
    // rest in turn, then runs every Finish that waits. Once `abort` is set
    // the files not yet handed on are let go, their data untouched (false
    // then); the Finishes of those that were still run. Nothing is held
    // afterwards.
    bool run();
    bool empty() const { return files_.empty() && removals_.empty(); }

private:
    struct File {
        Fd fd;
        Rest rest;
        std::shared_ptr<const void> keep;
    };
    struct Removal {
        Finish finish;
        std::shared_ptr<const void> keep;
        Fd fd;  // the file, open until its Finish has run
    };
    // The held files' attributes, data and rests; their Finishes wait.
    bool eraseHeld();
    // Runs the Finishes that wait.
    void removeWaiting();
    // Runs the Finishes that wait, leaving what is held as counted.
    void runWaiting();
    bool isKept(const void* keep) const;
    const PatternBuffers& buffers_;
    EraseWriter& writer_;
    const std::atomic<bool>& abort_;
    std::vector<File> files_;
    std::vector<Removal> removals_;
    // The `keep`s of the files held and of the removals that wait, each once,
    // with the descriptors each holds.
    std::vector<std::pair<const void*, std::size_t>> kept_;
    std::size_t descriptors_ = 0;  // the files held or waiting, and the `keep`s
    dev_t device_ = 0;
    int method_ = 0;
    // The removals that wait are finished before the thread waits on a hold
    // or looks at a held folder.
    RemovalHold::HalfDone halfDone_{[this] { runWaiting(); }};
};

// After the data passes, just before the file goes (writer.dataPassesDone
// first): lists the attributes again and erases, as AttributeEraseBatch does,
// every one set or changed since `outcome` (the batch's on this file) was
// made, adding to it, and those another program set while earlier ones
// were erased (Left::Kind::Appeared); one that cannot be erased, or another
// program sets while these are erased, is named there. One listing for a
// file that still has no attributes.
void eraseLateAttributes(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                         const std::atomic<bool>& abort, AttributeEraseOutcome& outcome);

// Unlinks the erased file `name` of `folderFd`, open as `fd`, where the name
// (not followed if a link) still leads to the file `inode` of `device`
// (writer.lastListingDone first), and then lists its attributes once more
// through `fd`: no other program reaches it by name now, so what was set
// since eraseLateAttributes listed them is erased here as it erases, and
// what cannot be, or is set through another descriptor meanwhile, is named
// in `outcome` (the file gone: its caller says so). Answers 0; ENOENT when
// nothing has the name any more (another program removed it); ESTALE when
// the name leads to another file now (nothing removed:
// kOtherFileTookItsName); else the look's or the unlink's errno (nothing
// listed then).
int unlinkErasedFile(int folderFd, const std::string& name, int fd, dev_t device, ino_t inode, int method,
                     const PatternBuffers& buffers, EraseWriter& writer, const std::atomic<bool>& abort,
                     AttributeEraseOutcome& outcome);

// Why an erased file is not removed: unlinkErasedFile found another file at
// its name (answering ESTALE); that file is left as it is.
inline constexpr const char* kOtherFileTookItsName = "another file took its name while it was erased";

}  // namespace engine
