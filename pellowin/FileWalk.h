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
#include <vector>

#include "ScannedFile.h"

namespace pellowin {

struct WalkResult {
    std::vector<ScannedFile> files;  // regular files, in walk order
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
