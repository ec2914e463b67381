#pragma once
// The free-space fill: a hidden folder at the root of a volume, then temporary
// files of a fixed size written one after the other with every pass of an
// erase method, chunk by chunk, each write flushed to the disk. Every file
// stays until the volume is full or the last one is written, so the files
// together cover the free space; then the folder goes with all it holds.
//
// One object is one fill, run on one worker thread; the stop flag is the only
// thing another thread touches. However the fill ends (done, full volume,
// cancel, failure, the object destroyed), the folder is removed by the thread
// that wrote into it, after its last write.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "ErasePatterns.h"
#include "FillIO.h"

namespace tindrel {

inline constexpr const char* kHiddenFolderName = ".$$XE8AQU";
inline constexpr const char* kTempFilePrefix = ".temp";

struct FillGeometry {
    std::uint64_t fileSize = 128'000'000;       // bytes of every temporary file
    std::uint32_t chunkSize = engine::kPatternSize;  // bytes of every write (at most a pattern buffer)
};

struct FillRequest {
    std::filesystem::path mountPath;
    std::uint64_t freeSpace = 0;  // as recorded when the volumes were listed
    int method = 0;
    int passes = 1;
};

enum class FillEnd {
    Completed,     // every file written, or the volume became full
    Cancelled,     // the stop flag was seen
    VolumeGone,    // the volume could not be opened or is no longer mounted
    FolderFailed,  // the hidden folder could not be made, or is not a folder of ours
    CreateFailed,  // a temporary file could not be created
    WriteFailed,
    FlushFailed,
};

// What became of the free blocks no file write reaches, after a completed fill.
enum class TrimEnd {
    NotTried,     // the fill did not complete
    Done,         // the file system discarded its free blocks, the kept-back ones too
    Refused,      // not permitted (discarding needs administrator rights)
    Unsupported,  // the file system or the device cannot discard
    Failed,
};

// What became of the file system's journal after a completed fill.
enum class JournalEnd {
    NotTried,   // the fill did not complete
    Cleared,    // written out and its blocks zeroed
    NoJournal,  // the file system has no journal the fill knows how to clear
    Refused,    // not permitted (clearing it needs administrator rights)
    Unsupported,
    Failed,
};

struct FillOutcome {
    FillEnd end = FillEnd::Completed;
    int error = 0;                  // errno of a failure
    std::uint64_t filesWritten = 0;
    std::uint64_t bytesErased = 0;  // bytes of free space the files covered
    bool volumeFull = false;        // a write or flush found no space left
    TrimEnd trim = TrimEnd::NotTried;
    int trimError = 0;              // errno of a trim that did not happen
    // Bytes the file system keeps back from this process; 0 when not known.
    std::uint64_t keptBackBytes = 0;
    JournalEnd journal = JournalEnd::NotTried;
    int journalError = 0;           // errno of a clearing that did not happen
    // Free space that went while the files were written without becoming
    // theirs: another program wrote to the volume meanwhile. 0 when no more
    // than the files' own bookkeeping went, or when the volume cannot tell.
    std::uint64_t takenByOthersBytes = 0;
};

// What a completed fill must add to "done": nothing when the free blocks were
// discarded and the journal cleared (or there is none), else how much free
// space no file could reach, what the journal may still hold, and why; and
// how much free space another program took while the fill ran.
std::string unwipedSpaceNote(const FillOutcome& outcome);

// Where the fill stands while it writes, updated after every chunk has had
// all its passes; any thread may read it (the window looks several times a
// second, so the bar and the figure move while a large file is written).
struct FillProgress {
    std::atomic<int> percent{-1};                // the bar; -1 until the first file starts
    std::atomic<std::uint64_t> bytesErased{0};   // free space covered so far, the file being written included
    void reset() {
        percent = -1;
        bytesErased = 0;
    }
};

// What the fill tells its owner, on the fill's thread.
struct FillEvents {
    std::function<void(int percent)> progress;            // before each file
    // After each file, with the bytes of free space covered so far.
    std::function<void(std::uint64_t index, std::uint64_t bytesErased)> fileWritten;
    // Asked before each file; false ends the fill as a vanished volume.
    std::function<bool()> volumeStillMounted;
    // Kept up to date while the files are written, when given.
    FillProgress* live = nullptr;
};

class FreeSpaceFill {
public:
    FreeSpaceFill(const engine::PatternBuffers& buffers, FillIO& io, const std::atomic<bool>& stop,
                  FillGeometry geometry = {});
    ~FreeSpaceFill();
    FreeSpaceFill(const FreeSpaceFill&) = delete;
    FreeSpaceFill& operator=(const FreeSpaceFill&) = delete;

    // Free space divided by the file size, rounded down: the highest file index.
    static std::uint64_t getNumbOfFiles(std::uint64_t freeSpace, std::uint64_t fileSize);
    static std::filesystem::path folderPath(const std::filesystem::path& mountPath);
    static std::string fileName(std::uint64_t index);
    // The bar before file `index` of `count`: index / count in percent, cut
    // toward zero, never below 1.
    static int progressBefore(std::uint64_t index, std::uint64_t count);
    // The bar while file `index` of `count` has `fileBytes` of the
    // `fileExpected` bytes it is meant to cover: from its value before the
    // file toward the next one's, never below 1; 99 at most (and past the
    // count), as the end itself shows 100.
    static int progressWithin(std::uint64_t index, std::uint64_t count, std::uint64_t fileBytes,
                              std::uint64_t fileExpected);

    // Phase 1: opens the volume, makes the hidden folder (mode 0700) or takes
    // over one of ours left from an earlier run (emptied), and works out the
    // file count. False when the fill cannot go on (see outcome()).
    bool createFile(const FillRequest& request, const FillEvents& events);
    // Phase 2: files 0 to numTempFiles(), each created and written in turn;
    // further files while the file system has free blocks, and once the
    // volume runs full, until one takes nothing.
    // Then the folder is removed.
    FillOutcome wipeFreeSpace(const FillEvents& events);
    // Removes the hidden folder with everything in it (once; later calls do
    // nothing). False when something could not be removed.
    bool deleteFiles();

    const FillOutcome& outcome() const { return outcome_; }
    std::uint64_t numTempFiles() const { return numTempFiles_; }

    // For a cancel while no fill runs, and at start for a fill that was
    // killed part-way: removes a hidden folder of ours left on the volume.
    // Never follows a link (the mount path and the folder are each opened
    // relative to the folder above with O_NOFOLLOW), never leaves the
    // volume, and leaves a folder that a running fill holds. True when
    // nothing of ours is left there; `removed` tells whether a folder went.
    static bool removeHiddenFolder(const std::filesystem::path& mountPath, bool* removed = nullptr);

private:
    enum class FileEnd { Written, Full, Stopped, Failed };
    bool openFolder(const FillRequest& request, const FillEvents& events);
    void writeFiles(const FillEvents& events);
    // After a completed fill and the folder's removal: zero the journal,
    // which still holds copies of the folder's own records and of others
    // changed before (names of deleted files); then discard the free
    // blocks, or learn how much the file system keeps back.
    void clearJournal();
    void trimFreeSpace();
    FileEnd fillFilePath(int fd, std::uint64_t index, std::uint64_t count, FillProgress* live);
    // The file system still has free blocks, and fewer than before the last
    // file (unless this is the `first` look); false when it cannot tell.
    bool moreFreeBlocksToFill(bool first, std::uint64_t* freeBefore);
    // With the files all still there: how much of the free space the volume
    // had before the first file went elsewhere than into them.
    void measureTakenByOthers();
    FillOutcome fail(FillEnd end, int error);

    const engine::PatternBuffers& buffers_;
    FillIO& io_;
    const std::atomic<bool>& stop_;
    FillGeometry geometry_;
    FillRequest request_;
    FillOutcome outcome_;
    std::uint64_t numTempFiles_ = 0;
    int rootFd_ = -1;
    int folderFd_ = -1;
    dev_t device_ = 0;
    bool folderIsOurs_ = false;
    bool fileTookBytes_ = false;   // the file being written got at least one byte
    std::uint64_t fileBytes_ = 0;  // bytes the file being written holds
    bool freeAtStartKnown_ = false;
    std::uint64_t freeAtStart_ = 0;  // the volume's free bytes before the first file
    size_t smallestWrite_ = 4096;  // the volume's block: the piece tried when a chunk is refused (then one byte)
};

// At start: removes the hidden folder a fill that was killed part-way (power
// loss, kill) left on any of these volumes, which would keep the volume full,
// and logs each one removed or left. Folders of others are left alone.
void removeLeftOverFolders(const std::vector<std::filesystem::path>& mountPaths);

// The elapsed time as "hh:mm:ss"; hours are not wrapped and grow past 99.
std::string elapsedTimeText(std::int64_t seconds);

}  // namespace tindrel
