#pragma once
// The three files every size that is found or cleaned is checked against: a
// sparse file that holds no block at all, a file of written bytes, and an
// empty file, with the bytes each must be counted at.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace testenv {

struct SizeCase {
    const char* name;
    std::uint64_t length;  // what the file's length says
    bool written;          // its bytes written, not a hole
    std::uint64_t counted;
};

// `sparseLength` is the sparse file's length: a terabyte where nothing reads
// it, less where its bytes are read (a digest reads a hole as zeros).
inline std::vector<SizeCase> sizeCases(std::uint64_t sparseLength = 1ull << 40) {
    return {{"sparse", sparseLength, false, 0}, {"written", 5000, true, 5000}, {"empty", 0, true, 0}};
}

// Makes `path` as the case says; false when this file system keeps no hole
// (the sparse file got blocks), so the case cannot be told here.
inline bool makeSizeCase(const std::filesystem::path& path, const SizeCase& c) {
    std::filesystem::create_directories(path.parent_path());
    if (c.written) {
        writeFile(path, std::string(static_cast<std::size_t>(c.length), 'x'));
    } else {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool sized = ::ftruncate(fd, static_cast<off_t>(c.length)) == 0;
        ::close(fd);
        if (!sized) return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != c.length) return false;
    return c.written || st.st_blocks == 0;
}

}  // namespace testenv
