#pragma once
// The two categories that are plain folders of the user: "Junk Files" is
// ~/Library/Logs and "Trash Files" is ~/.Trash. The scan thread counts them
// (entries at any depth, hidden ones included, and their bytes) and the clean
// thread hands their top-level entries to the file deletion routines.
//
// Folders are found afresh on every call, unless the caller holds them open
// (Hooks::heldFolder). Listings are sorted by name, walks never follow a
// symbolic link (a link is one entry, sized by lstat), and a folder that
// cannot be read yields no entries.
//
// The counts are paced for the screen - every entry's path shows in the
// progress text for a moment - so a log folder of 600 entries takes about a
// minute to count.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "PlistValue.h"
#include "ScanItem.h"
#include "VolumeGround.h"

namespace engine {

// The names in one folder, "." and ".." left out, sorted by name. Nothing when
// the folder cannot be opened (missing, unreadable, not a folder, or a
// symbolic link).
std::optional<std::vector<std::string>> sortedFolderEntries(const std::filesystem::path& folder);

// A depth-first walk below a folder, in the order a directory enumeration
// gives: each entry, then (for a folder) everything inside it. Names within a
// folder come sorted. Links are reported, never followed.
class DirectoryWalk {
public:
    struct Entry {
        std::string relativePath;  // "a/b/c.log", relative to the walked folder
        std::uint64_t size = 0;    // lstat size; 0 when it cannot be read
    };

    // `stop` (may be empty), asked every few thousand names of a folder's
    // listing, ends that listing early: a folder of a million names takes a
    // good part of a second to list.
    explicit DirectoryWalk(const std::filesystem::path& folder, std::function<bool()> stop = {});
    // The folder `folder` opened relative to the open folder `atFd` (a
    // relative path is never resolved again from the root).
    DirectoryWalk(int atFd, const std::filesystem::path& folder, std::function<bool()> stop = {});
    ~DirectoryWalk();
    DirectoryWalk(const DirectoryWalk&) = delete;
    DirectoryWalk& operator=(const DirectoryWalk&) = delete;

    // The next entry, or nothing when the walk is done.
    std::optional<Entry> next();
    // The entries listed and not yet given by next(): each is there, in a
    // folder the walk was in when it ended.
    std::uint64_t listedNotWalked() const;
    // A folder of the walk (the walked one included) could not be read
    // because its device is gone (isDeviceGone): what it held was not seen.
    bool metDeviceGone() const { return deviceGone_; }

private:
    struct Frame;
    void push(int folderFd, std::string relativePrefix);
    std::function<bool()> stop_;
    std::vector<std::unique_ptr<Frame>> stack_;
    bool deviceGone_ = false;
};

class JunkFiles {
public:
    // Pauses per counted entry.
    static constexpr double kLogEntryPause = 0.1;
    static constexpr double kTrashEntryPause = 0.0083;
    // Real seconds below which pauses are gathered before sleeping: a
    // twentieth of a second, as long as the screen shows one path at least.
    static constexpr double kShortestRealSleep = 0.05;
    // The file manager's folder-view file, left out of the Trash count.
    static constexpr const char* kFolderViewFile = ".DS_Store";
    // Where the Trash count starts the progress ring, and how far it raises it.
    static constexpr float kTrashProgressStart = 0.41f;
    static constexpr float kTrashProgressLimit = 0.5f;

    struct Hooks {
        // Hands a screen update to the main queue without waiting. Unset: the
        // update runs at once on the calling thread (for a caller that keeps
        // the latest values and draws them when it likes).
        std::function<void(std::function<void()>)> postToMainQueue;
        // Called inside the updates: the scanning screen's progress text
        // (the entry's relative path) and the progress ring (a fraction).
        std::function<void(const std::string&)> setProgressText;
        std::function<void(float)> setProgressAnimated;
        // The pause per entry. Unset: the clock's sleep (scaled).
        std::function<void(double)> sleep;
        // The file deletion routines, each taking full paths.
        std::function<void(const std::vector<std::string>&)> deleteFiles;
        std::function<void(const std::vector<std::string>&)> simpleDeleteFiles;
        // The same for the entries of a folder held open, by name (used in
        // their stead when set).
        std::function<void(HeldFolder&, const std::vector<std::string>&)> deleteEntries;
        std::function<void(HeldFolder&, const std::vector<std::string>&)> simpleDeleteEntries;
        // The category's folder (the log folder or the Trash) held open by
        // the caller (not owned): counted through its descriptor and emptied
        // through it, never by its path again. One that could not be opened
        // is neither counted nor emptied (why is told). Null: the folder is
        // found by its path, and held while it is emptied.
        HeldFolder* heldFolder = nullptr;
        // Told when a count met a folder it could not read because its
        // device is gone: what it held was not seen.
        std::function<void()> unreadable;
        // Told of a folder the clean could not reach and left as it was (a
        // Trash that is a link or no folder, or cannot be read), or of a
        // top-level entry mounted from elsewhere, with why: the category is
        // then not clean.
        std::function<void(const std::string& path, const std::string& why)> leftInPlace;
        // Told of each entry a count counts, by its full path, in the order
        // it counts them (the measure after a clean lists what stayed).
        std::function<void(const std::string& path)> counted;
        // Asked with the abort flag, once per counted entry (and every few
        // thousand names of a long listing): true ends the count as the flag
        // does (a caller whose stop is more than one flag).
        std::function<bool()> abort;
        // Told, as a count ends early, how many entries it had listed and
        // not reached: each is there, uncounted.
        std::function<void(std::uint64_t)> notReached;
        // The Library the run resolved, held open (not owned): the log folder
        // is counted through it, never by its path again, which a ~/Library
        // swapped for a link meanwhile would lead to another Library's logs.
        // -1: by its path.
        int libraryFolder = -1;
    };

    // `abortScan` (and the `abort` hook) is polled once per counted entry.
    JunkFiles(const std::atomic<bool>& abortScan, Hooks hooks);

    // Dispatches on the root's "Description": "Junk Files" or "Trash Files".
    // Any other root counts (0, 0) and deletes nothing.
    CountResult countSystemDetailsToClear(const platform::PlistValue& root);
    void deleteSystemData(const platform::PlistValue& root);

    // Every entry below the log folder and its bytes, folders included; an
    // abort keeps what was counted so far (nothing when it comes at the first
    // entry).
    CountResult countJunkFiles();
    // Every entry below the Trash with its bytes, except the folder-view file
    // (".DS_Store") at the Trash's top, which the user never put there. A
    // file in place of the Trash folder is (1, its size). Raises the progress ring from 0.41 by 0.01 per
    // entry while it is at most 0.5.
    CountResult countTrashFiles();

    // The log folder's top-level entries, always plainly deleted: log files
    // hold nothing worth erasing. The folder itself stays. Here and in the
    // Trash, an entry on another mount than its folder's (another file
    // system, or a bind mount of the same one) is not the folder's content:
    // it is left alone and told to `leftInPlace`.
    void deleteJunkFiles();
    // The Trash's top-level entries, deleted or erased as the user's deletion
    // setting says. The folder itself stays. The Trash is found in the home's
    // real path (a link of the user's own above the home is followed, nothing
    // below it is); a Trash that is a link or no folder, or cannot be read,
    // is left alone and told to `leftInPlace`.
    void deleteTrashFiles();

private:
    void post(std::function<void()> update) const;
    // The pause after an entry; `owed` carries pauses too short to sleep
    // alone, and settle() sleeps what is left of them at the end.
    void pause(double seconds, double& owed) const;
    void settle(double& owed) const;
    void leaveInPlace(const std::filesystem::path& path, const std::string& why) const;
    // The entries of the open folder to the deletion routines (plainly with
    // `plain`), those mounted from elsewhere told as left; `what` names the
    // folder where it cannot be read ("the Trash").
    void empty(HeldFolder& folder, bool plain, const char* what) const;
    // A count's walk of the held folder when there is one, else of `folder`
    // (relative to `at`).
    std::unique_ptr<DirectoryWalk> walkOf(int at, const std::filesystem::path& folder) const;
    void tellUnreadable(const DirectoryWalk& walk) const;
    // The abort flag or hook asks the count to end.
    bool aborted() const;
    // A count ended early with `entries` listed and not reached.
    void notReached(std::uint64_t entries) const;

    const std::atomic<bool>& abortScan_;
    // Shared with the posted updates, which may outlive this object.
    std::shared_ptr<const Hooks> hooks_;
};

}  // namespace engine
