#include "FreeSpaceFill.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Log.h"
#include "NoFollowWalk.h"
#include "SizeText.h"

namespace tindrel {

namespace {

int openDirectoryAt(int parentFd, const char* name) {
    return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes everything inside the open folder on `device`, never following a
// link and staying on the folder's mount: anything on another mount
// (something mounted or bound inside) is left alone.
bool removeContents(int folderFd, dev_t device) {
    engine::WalkMount mount;
    if (!engine::mountOf(folderFd, mount) || mount.device != device) return false;
    int error = 0;
    const std::vector<std::string> names = engine::sortedEntries(folderFd, &error);
    bool ok = error == 0;
    for (const std::string& name : names) ok = engine::removeTree(folderFd, name, mount, nullptr, nullptr) && ok;
    return ok;
}

// The hidden folder inside the open volume root when it is a real folder of
// ours on the root's own mount; -1 otherwise (nothing there, a link, a file,
// someone else's folder, a folder bound there from elsewhere).
int openOwnFolder(int rootFd, dev_t device) {
    const int fd = openDirectoryAt(rootFd, kHiddenFolderName);
    if (fd < 0) return -1;
    struct stat st {};
    engine::WalkMount root;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || st.st_dev != device ||
        !engine::mountOf(rootFd, root) || !engine::onMount(fd, root)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

}  // namespace

FreeSpaceFill::FreeSpaceFill(const engine::PatternBuffers& buffers, FillIO& io, const std::atomic<bool>& stop,
                             FillGeometry geometry)
    : buffers_(buffers), io_(io), stop_(stop), geometry_(geometry) {
    if (geometry_.chunkSize == 0 || geometry_.chunkSize > engine::kPatternSize) geometry_.chunkSize = engine::kPatternSize;
    if (geometry_.fileSize == 0) geometry_.fileSize = geometry_.chunkSize;
}

FreeSpaceFill::~FreeSpaceFill() {
    deleteFiles();
    if (rootFd_ >= 0) close(rootFd_);
}

std::uint64_t FreeSpaceFill::getNumbOfFiles(std::uint64_t freeSpace, std::uint64_t fileSize) {
    return fileSize ? freeSpace / fileSize : 0;
}

std::filesystem::path FreeSpaceFill::folderPath(const std::filesystem::path& mountPath) {
    return mountPath / kHiddenFolderName;
}

std::string FreeSpaceFill::fileName(std::uint64_t index) { return kTempFilePrefix + std::to_string(index); }

int FreeSpaceFill::progressBefore(std::uint64_t index, std::uint64_t count) {
    if (count == 0) return 1;
    const int percent = static_cast<int>(static_cast<double>(index) / static_cast<double>(count) * 100.0);
    return percent == 0 ? 1 : percent;
}

int FreeSpaceFill::progressWithin(std::uint64_t index, std::uint64_t count, std::uint64_t fileBytes,
                                  std::uint64_t fileExpected) {
    if (count == 0 || index >= count) return 99;
    const double within =
        fileExpected ? std::min(1.0, static_cast<double>(fileBytes) / static_cast<double>(fileExpected)) : 0.0;
    const int percent =
        static_cast<int>((static_cast<double>(index) + within) / static_cast<double>(count) * 100.0);
    return std::clamp(percent, 1, 99);
}

FillOutcome FreeSpaceFill::fail(FillEnd end, int error) {
    outcome_.end = end;
    outcome_.error = error;
    return outcome_;
}

bool FreeSpaceFill::createFile(const FillRequest& request, const FillEvents& events) {
    const bool ready = openFolder(request, events);
    if (!ready) deleteFiles();
    return ready;
}

bool FreeSpaceFill::openFolder(const FillRequest& request, const FillEvents& events) {
    request_ = request;
    outcome_ = {};
    if (stop_) {
        fail(FillEnd::Cancelled, 0);
        return false;
    }
    if (events.volumeStillMounted && !events.volumeStillMounted()) {
        fail(FillEnd::VolumeGone, ENOENT);
        return false;
    }
    rootFd_ = open(request.mountPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat root {};
    if (rootFd_ < 0 || fstat(rootFd_, &root) != 0) {
        fail(FillEnd::VolumeGone, errno);
        return false;
    }
    device_ = root.st_dev;
    bool leftOver = false;
    if (mkdirat(rootFd_, kHiddenFolderName, 0700) != 0) {
        if (errno != EEXIST) {
            fail(FillEnd::FolderFailed, errno);
            return false;
        }
        leftOver = true;
    }
    folderFd_ = openOwnFolder(rootFd_, device_);
    if (folderFd_ < 0) {
        fail(FillEnd::FolderFailed, errno);
        return false;
    }
    // Held while the fill writes, so that another start of the program
    // never takes the folder for a leftover and removes it under the fill.
    if (flock(folderFd_, LOCK_EX | LOCK_NB) != 0) {
        fail(FillEnd::FolderFailed, errno == EWOULDBLOCK ? EBUSY : errno);
        return false;
    }
    folderIsOurs_ = true;
    struct statvfs volume {};
    if (fstatvfs(folderFd_, &volume) == 0) {
        const std::uint64_t block = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
        smallestWrite_ = static_cast<size_t>(std::clamp<std::uint64_t>(block, 512, geometry_.chunkSize));
    }
    if (fchmod(folderFd_, 0700) != 0) {
        fail(FillEnd::FolderFailed, errno);
        return false;
    }
    // Files of an earlier run would stand in the way of the new ones.
    if (leftOver && !removeContents(folderFd_, device_)) {
        fail(FillEnd::FolderFailed, errno ? errno : EEXIST);
        return false;
    }
    numTempFiles_ = getNumbOfFiles(request.freeSpace, geometry_.fileSize);
    freeAtStartKnown_ = io_.freeBytes(folderFd_, &freeAtStart_);
    if (stop_) {
        fail(FillEnd::Cancelled, 0);
        return false;
    }
    return true;
}

FillOutcome FreeSpaceFill::wipeFreeSpace(const FillEvents& events) {
    if (folderFd_ < 0) return outcome_;
    writeFiles(events);
    if (!deleteFiles()) platform::NSLog("The temporary files of the fill could not all be removed");
    else if (outcome_.end == FillEnd::Completed) {
        // The journal first: writing it out puts the file system's records
        // in their places, and the discard is then the last thing done to
        // the free blocks.
        clearJournal();
        trimFreeSpace();
    }
    return outcome_;
}

void FreeSpaceFill::clearJournal() {
    if (io_.clearJournal(rootFd_) == 0) {
        outcome_.journal = JournalEnd::Cleared;
        return;
    }
    const int error = errno;
    if (error == ENODEV) {
        outcome_.journal = JournalEnd::NoJournal;
        return;
    }
    outcome_.journalError = error;
    if (error == EPERM || error == EACCES)
        outcome_.journal = JournalEnd::Refused;
    else if (error == EOPNOTSUPP || error == ENOTTY || error == ENOSYS || error == EINVAL)
        outcome_.journal = JournalEnd::Unsupported;  // a kernel before the request (or its zeroing flag)
    else
        outcome_.journal = JournalEnd::Failed;
}

void FreeSpaceFill::trimFreeSpace() {
    // The file system keeps some clusters back from every file (for its own
    // later use, and from all but root); only a discard of the free blocks
    // reaches what they held.
    if (io_.trimFreeSpace(rootFd_) == 0) {
        outcome_.trim = TrimEnd::Done;
        return;
    }
    const int error = errno;
    outcome_.trimError = error;
    if (error == EPERM || error == EACCES)
        outcome_.trim = TrimEnd::Refused;
    else if (error == EOPNOTSUPP || error == ENOTTY || error == ENOSYS)
        outcome_.trim = TrimEnd::Unsupported;
    else
        outcome_.trim = TrimEnd::Failed;
    std::uint64_t keptBack = 0;
    if (io_.keptBackBytes(rootFd_, &keptBack)) outcome_.keptBackBytes = keptBack;
}

namespace {

std::string journalNote(const FillOutcome& outcome) {
    const std::string note =
        "The file system's journal may still hold copies of recently changed folders, with names of deleted files";
    switch (outcome.journal) {
    case JournalEnd::Refused: return note + ": clearing it needs administrator rights.";
    case JournalEnd::Unsupported: return note + ": this system cannot clear it.";
    case JournalEnd::Failed: return note + ": clearing it failed (" + std::strerror(outcome.journalError) + ").";
    default: return {};
    }
}

std::string freeSpaceNote(const FillOutcome& outcome) {
    if (outcome.trim == TrimEnd::Done || outcome.trim == TrimEnd::NotTried) return {};
    std::string note = outcome.keptBackBytes
                           ? "At least " + engine::getFormattedStringForSize(outcome.keptBackBytes) +
                                 " of free space that the file system keeps back could not be wiped"
                           : "Some free space that the file system keeps back could not be wiped";
    switch (outcome.trim) {
    case TrimEnd::Refused: return note + ": discarding free blocks needs administrator rights.";
    case TrimEnd::Unsupported: return note + ": the volume cannot discard its free blocks.";
    default: return note + ": discarding free blocks failed (" + std::strerror(outcome.trimError) + ").";
    }
}

}  // namespace

std::string unwipedSpaceNote(const FillOutcome& outcome) {
    if (outcome.end != FillEnd::Completed) return {};
    std::string note;
    const std::string others =
        outcome.takenByOthersBytes
            ? "Another program took " + engine::getFormattedStringForSize(outcome.takenByOthersBytes) +
                  " of the free space while the wipe ran; the wipe could not reach what it took."
            : std::string();
    for (const std::string& part : {freeSpaceNote(outcome), journalNote(outcome), others})
        if (!part.empty()) note += (note.empty() ? "" : " ") + part;
    return note;
}

void FreeSpaceFill::writeFiles(const FillEvents& events) {
    const std::uint64_t count = numTempFiles_ + 1;
    // Once a file has run the volume full, a fresh file may still be given
    // the last few blocks the file system held back for the previous one, so
    // files go on (past the count if need be) until one takes nothing.
    bool reachedFull = false;
    std::uint64_t freeBefore = 0;  // free bytes before the last file past the count
    for (std::uint64_t i = 0;; ++i) {
        // The count comes from the free space recorded when the volumes were
        // listed, which is only what this user was then offered: root may
        // also write the reserve, and space may have been freed since. Past
        // the count, files go on while the file system still has free blocks
        // and each file lowers them (one that stores what we write in less
        // space than it takes, or in none, would otherwise never fill).
        if (i >= count && !reachedFull && !moreFreeBlocksToFill(i == count, &freeBefore)) break;
        if (stop_) return (void)fail(FillEnd::Cancelled, 0);
        if (events.progress && i < count) events.progress(progressBefore(i, count));
        if (events.live) {
            events.live->percent = i < count ? progressBefore(i, count) : progressWithin(i, count, 0, 0);
            events.live->bytesErased = outcome_.bytesErased;
        }
        if (events.volumeStillMounted && !events.volumeStillMounted()) return (void)fail(FillEnd::VolumeGone, ENOENT);
        const int fd = io_.createFile(folderFd_, fileName(i));
        if (fd < 0) {
            // No room left even for an empty file: the volume is full.
            if (errno == ENOSPC) {
                outcome_.volumeFull = true;
                break;
            }
            return (void)fail(FillEnd::CreateFailed, errno);
        }
        io_.announceLength(fd, geometry_.fileSize);
        const FileEnd end = fillFilePath(fd, i, count, events.live);
        io_.closeFile(fd);
        if (end == FileEnd::Stopped) return (void)fail(FillEnd::Cancelled, 0);
        if (end == FileEnd::Failed) return;
        if (end == FileEnd::Full) {
            outcome_.volumeFull = true;
            reachedFull = fileTookBytes_;
            if (!fileTookBytes_) break;
        }
        outcome_.filesWritten = i + 1;
        outcome_.bytesErased += fileBytes_;
        if (events.fileWritten) events.fileWritten(i, outcome_.bytesErased);
    }
    // Blocks the file system keeps for itself (the folder's entries, the
    // files' extent trees) are first written to its journal; they must reach
    // their own place on the disk before the files go, or those blocks keep
    // what they held before.
    if (io_.flushVolume(folderFd_) != 0) return (void)fail(FillEnd::FlushFailed, errno);
    measureTakenByOthers();
    outcome_.end = FillEnd::Completed;
}

void FreeSpaceFill::measureTakenByOthers() {
    std::uint64_t freeAtEnd = 0;
    if (!freeAtStartKnown_ || !io_.freeBytes(folderFd_, &freeAtEnd) || freeAtEnd >= freeAtStart_) return;
    const std::uint64_t gone = freeAtStart_ - freeAtEnd;
    // The file system's own bookkeeping for the files also takes free space:
    // each file's last block whole and a block of its extents, checksums
    // and copied records (btrfs keeps about 1% of a small volume's fill so),
    // never less than 512 blocks. Up to that much is no one else's.
    const std::uint64_t block = smallestWrite_;
    const std::uint64_t bookkeeping =
        std::max<std::uint64_t>(512 * block, (outcome_.filesWritten + 1) * 2 * block + outcome_.bytesErased / 256);
    const std::uint64_t ours = outcome_.bytesErased + bookkeeping;
    if (gone > ours) outcome_.takenByOthersBytes = gone - outcome_.bytesErased;
}

bool FreeSpaceFill::moreFreeBlocksToFill(bool first, std::uint64_t* freeBefore) {
    std::uint64_t free = 0;
    if (!io_.freeBytes(folderFd_, &free) || free == 0 || (!first && free >= *freeBefore)) return false;
    *freeBefore = free;
    return true;
}

FreeSpaceFill::FileEnd FreeSpaceFill::fillFilePath(int fd, std::uint64_t index, std::uint64_t count,
                                                  FillProgress* live) {
    // What this file is meant to cover: a whole file, or for the last one
    // counted, what is left of the recorded free space.
    const std::uint64_t before = index * geometry_.fileSize;
    const std::uint64_t expected =
        index + 1 < count ? geometry_.fileSize
                          : std::min(geometry_.fileSize, request_.freeSpace > before ? request_.freeSpace - before : 0);
    const std::uint64_t chunk = geometry_.chunkSize;
    const std::uint64_t chunks = (geometry_.fileSize + chunk - 1) / chunk;
    const std::uint64_t remainder = geometry_.fileSize % chunk;
    const std::uint8_t* previous = nullptr;
    bool full = false;
    fileTookBytes_ = false;
    fileBytes_ = 0;
    for (std::uint64_t j = 0; j < chunks && !full; ++j) {
        const off_t offset = static_cast<off_t>(j * chunk);
        // Bytes of this chunk the volume holds for us; lowered when it runs full.
        size_t length = (j + 1 == chunks && remainder) ? remainder : chunk;
        for (int pass = 0; pass < request_.passes; ++pass) {
            if (stop_) return FileEnd::Stopped;
            const std::uint8_t* pattern =
                engine::fillBuffer(buffers_, previous, static_cast<std::uint32_t>(chunk), request_.method, pass);
            if (!pattern) continue;
            previous = pattern;
            size_t done = 0;
            size_t piece = length;
            while (done < length) {
                const size_t ask = std::min(piece, length - done);
                const ssize_t written = io_.writeAt(fd, pattern + done, ask, offset + static_cast<off_t>(done));
                if (written > 0) {
                    done += static_cast<size_t>(written);
                    fileTookBytes_ = true;
                    // A byte taken after a block was refused lies in a block
                    // the file already holds: the rest of that block is ours.
                    if (piece < smallestWrite_) {
                        const size_t into = static_cast<size_t>((offset + static_cast<off_t>(done)) % smallestWrite_);
                        piece = into ? smallestWrite_ - into : smallestWrite_;
                    }
                    if (piece < length && io_.flush(fd) != 0 && errno != ENOSPC) {
                        fail(FillEnd::FlushFailed, errno);
                        return FileEnd::Failed;
                    }
                    continue;
                }
                if (written < 0 && errno == ENOSPC) {
                    // Near the end a file system may refuse a whole chunk yet
                    // still take it block by block, each block on the disk
                    // before the next is asked for.
                    // A block refused may still leave the tail of one the
                    // file holds, so the last try is a single byte.
                    if (piece > 1) {
                        piece = piece > smallestWrite_ ? smallestWrite_ : 1;
                        if (io_.flush(fd) != 0 && errno != ENOSPC) {
                            fail(FillEnd::FlushFailed, errno);
                            return FileEnd::Failed;
                        }
                        continue;
                    }
                    full = true;
                    break;
                }
                fail(FillEnd::WriteFailed, written < 0 ? errno : EIO);
                return FileEnd::Failed;
            }
            length = done;
            if (pass == 0) fileBytes_ += done;
            if (length == 0) break;
            if (io_.flush(fd) != 0) {
                if (errno != ENOSPC) {
                    fail(FillEnd::FlushFailed, errno);
                    return FileEnd::Failed;
                }
                full = true;
            }
        }
        // Every pass of this chunk is written: it counts as covered.
        if (live) {
            live->bytesErased = outcome_.bytesErased + fileBytes_;
            live->percent = progressWithin(index, count, fileBytes_, expected);
        }
    }
    return full ? FileEnd::Full : FileEnd::Written;
}

bool FreeSpaceFill::deleteFiles() {
    if (folderFd_ < 0) return true;
    bool ok = false;
    if (folderIsOurs_) {
        ok = removeContents(folderFd_, device_);
        ok = (unlinkat(rootFd_, kHiddenFolderName, AT_REMOVEDIR) == 0 || errno == ENOENT) && ok;
    }
    close(folderFd_);
    folderFd_ = -1;
    return ok;
}

bool FreeSpaceFill::removeHiddenFolder(const std::filesystem::path& mountPath, bool* removed) {
    if (removed) *removed = false;
    int rootFd = -1;
    const std::string path = mountPath.lexically_normal().string();
    if (path == "/") {
        rootFd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        const engine::ParentFolders parent = engine::openParentFolders(path);
        if (parent.parent.valid())
            rootFd = openat(parent.parent.get(), parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (rootFd < 0) return false;
    struct stat root {};
    bool ok = fstat(rootFd, &root) == 0;
    const int folderFd = ok ? openOwnFolder(rootFd, root.st_dev) : -1;
    if (folderFd >= 0) {
        if (flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
            // A fill runs in it now; that fill removes it when it ends.
            ok = false;
        } else {
            ok = removeContents(folderFd, root.st_dev);
            ok = unlinkat(rootFd, kHiddenFolderName, AT_REMOVEDIR) == 0 && ok;
            if (removed) *removed = ok;
        }
        close(folderFd);
    } else {
        ok = ok && errno == ENOENT;
    }
    close(rootFd);
    return ok;
}

void removeLeftOverFolders(const std::vector<std::filesystem::path>& mountPaths) {
    for (const std::filesystem::path& mountPath : mountPaths) {
        const std::filesystem::path folder = FreeSpaceFill::folderPath(mountPath);
        struct stat st {};
        if (lstat(folder.c_str(), &st) != 0) continue;  // nothing left there
        bool removed = false;
        if (FreeSpaceFill::removeHiddenFolder(mountPath, &removed) && removed)
            platform::NSLogf("Removed the folder of fill files %s left by a wipe that did not end", folder.c_str());
        else if (S_ISDIR(st.st_mode) && st.st_uid == geteuid())
            platform::NSLogf("The folder of fill files %s could not be removed (in use, or not all of it could go)",
                             folder.c_str());
    }
}

std::string elapsedTimeText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace tindrel
