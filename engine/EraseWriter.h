#pragma once
// The erase writer: where the overwrite passes of a secure erasure go (the
// file's data and its extended attributes, each brought to disk), and the
// overwrite of an open file's data pass by pass through it, for the main
// application's deleter, the helper tool and the file shredder. Every
// routine runs on the calling worker thread and blocks it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <fcntl.h>
#include <sys/types.h>

#include "AttributeBlocks.h"
#include "AttributeKeeping.h"
#include "ErasePatterns.h"

namespace engine {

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
// at the offset of the block where the loop stopped, within the extent of
// data that block lies in (the file shredder's).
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

// Why a file that kept growing while it was overwritten is left.
inline constexpr const char* kStillGrowing = "another program kept adding to it while it was overwritten";

// How many times overwriteWholeFile overwrites what was added to a file
// while it was overwritten before it gives the file up as still growing.
constexpr int kGrowthRounds = 4;

// Overwrites the data the first `length` bytes of the open regular file `fd`
// hold with every pass of `method`, never its holes: extent by extent in file
// order (lseek's SEEK_DATA and SEEK_HOLE; a file system that keeps no holes
// answers the whole file as data), each extent in kPatternSize blocks from
// its start, each block receiving all its passes before the next one
// (block-major); every write is flushed. The last block of the last extent
// is written with its exact length. A failed write ends the block loop once
// the current block's passes are done; `abort` is looked at before each
// block and before each pass of the last block. The caller has checked that
// `fd` is a regular file and capped `length` at its size. Before every write
// the file's current size bounds it, so a file that shrank meanwhile is
// never written back to its old length. A file that is all holes gets no
// write at all.
OverwriteOutcome overwriteOpenFile(int fd, uint64_t length, int method, const PatternBuffers& buffers,
                                   EraseWriter& writer, const std::atomic<bool>& abort,
                                   FinalBlockAfterFailedWrite afterFailure = FinalBlockAfterFailedWrite::Skip);

// Overwrites all the data the open regular file holds, as overwriteOpenFile
// does from its start to its size at the call. Another program may append to it
// meanwhile: after the last pass its size is read again (fstat) and what was
// added, from the old end to the new, gets every pass too, up to
// kGrowthRounds times; a file longer still after that is answered
// `stillGrowing`, its newest bytes as they were written.
OverwriteOutcome overwriteWholeFile(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                                    const std::atomic<bool>& abort,
                                    FinalBlockAfterFailedWrite afterFailure = FinalBlockAfterFailedWrite::Skip);

}  // namespace engine
