#pragma once
// Measures a shred-list entry: how many items it stands for and how many
// bytes they hold. A file counts 1 item and its size; a folder counts every
// item below it (not itself) and the sizes the file system reports for them.
// Nothing is followed through a link: a listed link counts as one item of its
// own size (a link whose target is gone counts as nothing, as the clean
// skips it), and a walk counts links as items without entering them. Walks
// stay on the folder's mount: another file system, or a bind mount of the
// same one, counts as one item and is not entered. Runs on any thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace morventa {

struct Measure {
    std::uint64_t items = 0;
    std::uint64_t bytes = 0;
};

// Either flag set before an item ends the walk: nullopt.
std::optional<Measure> measurePath(const std::string& path, const std::atomic<bool>& abortScan,
                                   const std::atomic<bool>& abortClean);
// What the folder `name` of the open folder `folderFd` holds, reached
// relative to it: every item below it, as measurePath counts a folder.
// Nothing when either flag ends the walk, or when a folder of it cannot be
// read because its device is gone (engine::isDeviceGone): what it holds is
// not known then.
std::optional<Measure> measureFolderAt(int folderFd, const std::string& name, const std::atomic<bool>& abortScan,
                                       const std::atomic<bool>& abortClean);

// "Total Size To Clean: %@\nTotal Items To Clean: %@ items"
std::string resultText(std::uint64_t bytes, std::uint64_t items);

}  // namespace morventa
