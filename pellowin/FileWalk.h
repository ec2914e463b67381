#pragma once
// The first pass of a scan: every entry below a folder, at any depth, hidden
// entries and package contents included, in a fixed order (each folder's
// entries sorted by name, a folder's contents right after the folder itself).
// Links are never followed; pseudo file systems (proc, sysfs, ...) met below
// the folder are not entered (tmpfs and overlays are: they hold user files);
// a file reached twice (a hard link, a bind mount) is listed once. Runs on the
// scan thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ScannedFile.h"

namespace pellowin {

// The regular files a walk listed, in walk order. Each file's name is kept
// once, in one buffer beside the number of its folder, and each folder's path
// once: a file costs its identity, its name and two numbers, not a whole path
// of its own. The whole path is made when it is asked for.
class FileList {
public:
    std::size_t size() const { return files_.size(); }
    bool empty() const { return files_.empty(); }
    // File `i` as a scan uses it: its whole path, identity and entry number.
    ScannedFile operator[](std::size_t i) const;
    std::string path(std::size_t i) const;
    const FileIdentity& identity(std::size_t i) const { return files_[i].identity; }
    FileIdentity& identity(std::size_t i) { return files_[i].identity; }
    std::uint32_t entryNumber(std::size_t i) const { return files_[i].entryNumber; }

    // Room for `files` files whose names take `nameBytes` bytes in all.
    void reserve(std::size_t files, std::size_t nameBytes);
    // A folder's path, kept once; answers its number.
    std::uint32_t addFolder(std::string path);
    void add(std::uint32_t folder, std::string_view name, const FileIdentity& identity, std::uint32_t entryNumber);
    // Drops every file `drop` marks; the others keep their order.
    void dropMarked(const std::vector<bool>& drop);

private:
    struct Entry {
        FileIdentity identity;
        std::uint64_t name = 0;  // where it starts in names_, a zero byte after it
        std::uint32_t folder = 0;
        std::uint32_t entryNumber = 0;
    };
    std::vector<Entry> files_;
    std::string names_;
    std::vector<std::string> folders_;
};

struct WalkResult {
    FileList files;                  // regular files, in walk order
    std::uint32_t entries = 0;       // every entry met: files, folders, links
    std::uint64_t totalSize = 0;     // sum of the listed files' sizes
};

// Lists the regular files below `folder`; stops early (with what it has) when
// `abort` is set. A path that is not a folder lists nothing. With `threads`
// above 1, that many threads read folders at once; the result is the same.
WalkResult walkRegularFiles(const std::string& folder, const std::atomic<bool>& abort, unsigned threads = 0);

// "folder/relative", without doubling a slash the folder already ends with.
std::string joinPath(const std::string& folder, const std::string& relative);

}  // namespace pellowin
