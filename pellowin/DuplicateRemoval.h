#pragma once
// Removing marked duplicates: permanently (unlink) or by a move into the
// Trash of the file's own volume (VolumeTrash.h) under a free name. A path is
// touched only when it still names the very regular file that was scanned
// (device, inode, size, modification time), reached through folders opened
// one by one without following links, and still holds the same bytes as the
// copy that stays (equal digests alone never remove a file); no group ever
// loses its last copy. Runs on the removal thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DuplicateList.h"

namespace pellowin {

struct RemovalItem {
    std::string path;
    std::uint64_t size = 0;
    FileIdentity identity;
    std::string keptPath;  // a member of the same group that stays
};

enum class RemovalMode { DeletePermanently, MoveToTrash };
enum class RemovalOutcome { Removed, NotSameFile, NotSameContent, Failed };

// The volume mute around a move to the Trash. This system plays no sound when
// it moves a file, so the stand-in only records what it was asked.
class VolumeMute {
public:
    virtual ~VolumeMute() = default;
    virtual void setMuted(bool muted) = 0;
};

class RecordingVolumeMute : public VolumeMute {
public:
    void setMuted(bool muted) override { calls_.push_back(muted); }
    const std::vector<bool>& calls() const { return calls_; }

private:
    std::vector<bool> calls_;
};

// True when `path` (a final link not followed) is a regular file with this identity.
bool isSameFileAsScanned(const std::string& path, const FileIdentity& identity);

// The marked members to hand to removal, group by group. Members whose file
// is still the one scanned are listed, and marked members whose folder cannot
// be reached (a link on the way), so that the removal gives the reason they
// stay; a member gone since the scan is not. When no unmarked member of a
// group is still there as scanned, the first marked one is kept back.
std::vector<RemovalItem> planRemoval(const DuplicateList& list);

// The confirmation's message for a permanent delete, followed by the paths
// that will go, each with the path of the copy that stays (at most
// `maxPaths`, then a count of the rest): equal digests are shown, not trusted
// blindly.
std::string deleteConfirmationText(const std::vector<RemovalItem>& items, std::size_t maxPaths = 20);

// `why` (may be null) gets the reason of a failure: a folder on the file's
// path that is a link or cannot be opened, an unlink that failed.
RemovalOutcome deleteScannedFile(const RemovalItem& item, std::string* why = nullptr);
// Moves into `trash` (the home's, made when missing) under the file's own
// name or, when taken, "name 2.ext", "name 3.ext", ... A file on another
// volume than the home's, by `mountTops`, goes into that volume's trash
// instead. `why` (may be null) gets the reason of a failure.
RemovalOutcome moveScannedFileToTrash(const RemovalItem& item, const std::filesystem::path& trash,
                                      const std::vector<std::filesystem::path>& mountTops = {},
                                      std::string* why = nullptr);

// The removal loop with its counters, read by the window while it runs.
class RemovalRun {
public:
    RemovalRun(RemovalMode mode, const std::atomic<bool>& abortClean, VolumeMute& mute);

    // Removes the items in order until `abortClean` is set. Every file handed
    // over counts in filesCleaned and sizeCleaned, whatever the outcome;
    // filesRemoved and sizeRemoved count only what really went, and
    // notRemoved (read once the run is over) says what stayed and why: a
    // file not found or not removed on a volume unmounted during the run
    // stayed with it, the volume named, and once a volume went nothing more
    // on it is tried (what went before it counts).
    void run(const std::vector<RemovalItem>& items);

    struct NotRemoved {
        std::string path;
        std::string why;
    };

    std::uint32_t filesCleaned() const { return filesCleaned_.load(std::memory_order_relaxed); }
    std::uint64_t sizeCleaned() const { return sizeCleaned_.load(std::memory_order_relaxed); }
    std::uint64_t totalFilesToClean() const { return totalFilesToClean_.load(std::memory_order_relaxed); }
    std::uint64_t filesRemoved() const { return filesRemoved_.load(std::memory_order_relaxed); }
    std::uint64_t sizeRemoved() const { return sizeRemoved_.load(std::memory_order_relaxed); }
    const std::vector<NotRemoved>& notRemoved() const { return notRemoved_; }

    // Seconds waited, muted, after each move to the Trash.
    static constexpr double kTrashPause = 1.0;

private:
    RemovalOutcome trashOne(const RemovalItem& item, const std::vector<std::filesystem::path>& tops, std::string* why);

    RemovalMode mode_;
    const std::atomic<bool>& abortClean_;
    VolumeMute& mute_;
    std::atomic<std::uint32_t> filesCleaned_{0};
    std::atomic<std::uint64_t> sizeCleaned_{0};
    std::atomic<std::uint64_t> totalFilesToClean_{0};
    std::atomic<std::uint64_t> filesRemoved_{0};
    std::atomic<std::uint64_t> sizeRemoved_{0};
    std::vector<NotRemoved> notRemoved_;
};

}  // namespace pellowin
