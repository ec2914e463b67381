#pragma once
// What a scan knows of one file: its full path and the identity it had when
// its contents were digested. The identity decides, just before a removal,
// whether the path still names the very file that was scanned.
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace pellowin {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    // What the file holds on disk (SizeOnDisk.h): what the figures count.
    std::uint64_t sizeOnDisk = 0;

    bool operator==(const FileIdentity&) const = default;
};

struct ScannedFile {
    std::string path;
    FileIdentity identity;
    // Entries the walk had met up to and including this file (folders and
    // links count too): the file count shown while digests are made.
    std::uint32_t entryNumber = 0;
};

// A file whose digest was seen before: `first` is the first file of that
// digest, `file` the one just digested.
struct DuplicateFound {
    std::string md5;
    ScannedFile first;
    ScannedFile file;
};

}  // namespace pellowin
