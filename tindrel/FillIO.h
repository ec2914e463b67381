#pragma once
// Where the free-space fill creates and writes its temporary files. The POSIX
// one is the real thing; tests wrap it to watch every write and flush or to
// play a full, failing or vanishing volume. Called on the fill's thread.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tindrel {

class FillIO {
public:
    virtual ~FillIO() = default;
    // Creates `name` inside the open folder: exclusively, never through a
    // link, for writing only, mode 0600. Answers the descriptor, or -1 with errno.
    virtual int createFile(int folderFd, const std::string& name) = 0;
    // One positioned write; answers the bytes written (possibly fewer than
    // asked when the volume runs full) or -1 with errno.
    virtual ssize_t writeAt(int fd, const std::uint8_t* data, size_t length, off_t offset) = 0;
    // Forces the file's data to the disk: 0, or -1 with errno. (The POSIX
    // one creates its files with O_DSYNC, so each write is on the disk when
    // it returns and this has nothing left to do.)
    virtual int flush(int fd) = 0;
    virtual int closeFile(int fd) = 0;
    // Gives the new, empty file the length it is meant to reach, before its
    // first write, where that costs no blocks (ext4, which leaves the rest a
    // hole). ext4 takes a short file for a small one and serves it from a
    // pool of blocks set aside for small files; that pool outlives the files,
    // and the free blocks it still holds are passed over by the discard that
    // ends the fill, with whatever they held. A file of the full length is
    // given blocks of its own instead, and what it set aside goes when it is
    // closed. Nothing elsewhere (FAT would write the length out in zeros).
    virtual void announceLength(int fd, std::uint64_t length);
    // Writes everything of the file system that holds the open folder to
    // the disk, its own bookkeeping included: 0, or -1 with errno.
    virtual int flushVolume(int folderFd) = 0;
    // Has the file system that holds `fd` discard its free blocks (FITRIM),
    // which also reaches the blocks it keeps back from every file; what was
    // removed is written to the disk first, so its blocks are free: 0, or -1
    // with errno. By default nothing is discarded (EOPNOTSUPP), so a stand-in
    // never reaches the disk under the test's folder.
    virtual int trimFreeSpace(int fd);
    // Has the file system that holds `fd` write out its journal and then
    // overwrite the journal's blocks with zeros: the journal keeps copies of
    // the file system's recently changed records (folders with the names of
    // deleted files among them), which no file write and no discard of free
    // blocks reaches. 0, or -1 with errno: ENODEV where the file system has
    // no journal of that kind. By default nothing is done (ENODEV), so a
    // stand-in never reaches the disk under the test's folder.
    virtual int clearJournal(int fd);
    // The bytes the file system keeps back from this process (the reserve:
    // free blocks less those it may use). False when that is not known.
    virtual bool keptBackBytes(int fd, std::uint64_t* bytes);
    // The bytes the file system that holds `fd` has free now, for anyone
    // (its reserve included). False when that is not known: then the fill
    // makes no file past the count worked out from the recorded free space,
    // so a stand-in never grows past the test's own figures.
    virtual bool freeBytes(int fd, std::uint64_t* bytes);
};

class PosixFillIO : public FillIO {
public:
    int createFile(int folderFd, const std::string& name) override;
    ssize_t writeAt(int fd, const std::uint8_t* data, size_t length, off_t offset) override;
    int flush(int fd) override;
    int closeFile(int fd) override;
    void announceLength(int fd, std::uint64_t length) override;
    int flushVolume(int folderFd) override;
    int trimFreeSpace(int fd) override;
    int clearJournal(int fd) override;
    bool keptBackBytes(int fd, std::uint64_t* bytes) override;
    bool freeBytes(int fd, std::uint64_t* bytes) override;
    static PosixFillIO& shared();
};

}  // namespace tindrel
