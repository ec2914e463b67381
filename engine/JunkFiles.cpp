#include "JunkFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Clock.h"
#include "ErrorText.h"
#include "NoFollowWalk.h"
#include "Paths.h"
#include "SizeOnDisk.h"

namespace engine {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Reads the names of the folder open at `fd` (which stays open), sorted.
// Nothing when it cannot be read; `error` (may be null) gets why. `stop` (may
// be empty) ends the listing early, with what it had read.
std::optional<std::vector<std::string>> readNames(int fd, int* error = nullptr,
                                                  const std::function<bool()>& stop = {}) {
    const auto fail = [error] {
        if (error) *error = errno;
        return std::nullopt;
    };
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return fail();
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        const auto none = fail();
        ::close(listFd);
        return none;
    }
    std::vector<std::string> names;
    bool stopped = false;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
            if (stop && names.size() % kNamesBetweenStopLooks == 0 && stop()) {
                stopped = true;
                break;
            }
        }
        errno = 0;
    }
    if (!stopped && errno != 0) {
        const auto none = fail();
        ::closedir(dir);
        return none;
    }
    ::closedir(dir);
    // A listing cut short is never walked: its order does not matter.
    if (!stopped) std::sort(names.begin(), names.end());
    return names;
}

bool lstatPath(const std::filesystem::path& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0;
}

// Why a top-level entry mounted from elsewhere is not cleaned.
constexpr const char* kOnOtherMount =
    "another mount (a file system or a bind mount) is there; it was left alone";

// The names of an open folder's top-level entries on the folder's own mount,
// sorted; those on another mount (another file system, or a bind mount of
// the same one) go to `otherMounts`: what is mounted in a folder is not its
// content. Nothing when the folder cannot be listed (`error` tells why).
// `stop` is looked at as the names are read and looked at: once it says so,
// no name is answered (a stopped removal takes nothing more).
std::optional<std::vector<std::string>> topLevelNames(int fd, std::vector<std::string>& otherMounts, int& error,
                                                      const std::function<bool()>& stop) {
    bool stopped = false;
    const auto stopNow = [&] { return stopped = stopped || stop(); };
    auto names = readNames(fd, &error, stopNow);
    if (!names) return std::nullopt;
    if (stopped) return std::vector<std::string>{};
    WalkMount mount;
    if (!mountOf(fd, mount)) return names;
    std::vector<std::string> own;
    own.reserve(names->size());
    for (std::size_t n = 0; n < names->size(); ++n) {
        if (n % kNamesBetweenStopLooks == 0 && stopNow()) return std::vector<std::string>{};
        std::string& name = (*names)[n];
        (entryOnMount(fd, name, mount) ? own : otherMounts).push_back(std::move(name));
    }
    return own;
}

}  // namespace

std::optional<std::vector<std::string>> sortedFolderEntries(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), kFolderOpenFlags);
    if (fd < 0) return std::nullopt;
    auto names = readNames(fd);
    ::close(fd);
    return names;
}

// ---------------------------------------------------------------- walk

struct DirectoryWalk::Frame {
    int fd = -1;
    std::string prefix;  // relative path of this folder plus "/", or "" at the top
    std::vector<std::string> names;
    std::size_t index = 0;
    ~Frame() {
        if (fd >= 0) ::close(fd);
    }
};

DirectoryWalk::DirectoryWalk(const std::filesystem::path& folder, std::function<bool()> stop)
    : DirectoryWalk(AT_FDCWD, folder, std::move(stop)) {}

DirectoryWalk::DirectoryWalk(int atFd, const std::filesystem::path& folder, std::function<bool()> stop)
    : stop_(std::move(stop)) {
    const int fd = ::openat(atFd, folder.c_str(), kFolderOpenFlags);
    if (fd >= 0)
        push(fd, "");
    else if (isDeviceGone(errno))
        deviceGone_ = true;
}

DirectoryWalk::~DirectoryWalk() = default;

void DirectoryWalk::push(int folderFd, std::string relativePrefix) {
    int error = 0;
    auto names = readNames(folderFd, &error, stop_);
    if (!names) {
        ::close(folderFd);
        // An unreadable folder is an entry with nothing inside, unless its
        // device is gone: then what it holds is not known.
        if (isDeviceGone(error)) deviceGone_ = true;
        return;
    }
    auto frame = std::make_unique<Frame>();
    frame->fd = folderFd;
    frame->prefix = std::move(relativePrefix);
    frame->names = std::move(*names);
    stack_.push_back(std::move(frame));
}

std::uint64_t DirectoryWalk::listedNotWalked() const {
    std::uint64_t listed = 0;
    for (const std::unique_ptr<Frame>& frame : stack_) listed += frame->names.size() - frame->index;
    return listed;
}

std::optional<DirectoryWalk::Entry> DirectoryWalk::next() {
    while (!stack_.empty()) {
        Frame& top = *stack_.back();
        if (top.index >= top.names.size()) {
            stack_.pop_back();
            continue;
        }
        const std::string& name = top.names[top.index++];
        Entry entry;
        entry.relativePath = top.prefix + name;
        struct stat st;
        if (::fstatat(top.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.size = platform::sizeOnDisk(st);
            if (S_ISDIR(st.st_mode)) {
                // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
                const int childFd = ::openat(top.fd, name.c_str(), kFolderOpenFlags);
                if (childFd >= 0)
                    push(childFd, entry.relativePath + "/");
                else if (isDeviceGone(errno))
                    deviceGone_ = true;
            }
        } else if (isDeviceGone(errno)) {
            deviceGone_ = true;
        }
        return entry;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- junk files

JunkFiles::JunkFiles(const std::atomic<bool>& abortScan, Hooks hooks)
    : abortScan_(abortScan), hooks_(std::make_shared<const Hooks>(std::move(hooks))) {}

bool JunkFiles::aborted() const { return abortScan_.load() || (hooks_->abort && hooks_->abort()); }

void JunkFiles::notReached(std::uint64_t entries) const {
    if (hooks_->notReached) hooks_->notReached(entries);
}

void JunkFiles::post(std::function<void()> update) const {
    if (hooks_->postToMainQueue)
        hooks_->postToMainQueue(std::move(update));
    else
        update();
}

void JunkFiles::pause(double seconds, double& owed) const {
    if (hooks_->sleep) {
        hooks_->sleep(seconds);
        return;
    }
    // A pause shorter in real time than the screen shows one path (the clock
    // scaled down for a test or a benchmark, or the Trash's short pauses) is
    // added to the next one: the count keeps its length in program time, but
    // wakes at most twenty times a second instead of once per entry, and a
    // busy machine no longer stretches it.
    owed += seconds;
    if (!platform::Clock::isFake() && owed * platform::Clock::timeScale() < kShortestRealSleep) return;
    platform::Clock::sleepFor(owed);
    owed = 0;
}

void JunkFiles::settle(double& owed) const {
    if (owed > 0) platform::Clock::sleepFor(owed);
    owed = 0;
}

CountResult JunkFiles::countSystemDetailsToClear(const platform::PlistValue& root) {
    const auto description = itemDescription(root);
    if (description == rootname::kJunkFiles) return countJunkFiles();
    if (description == rootname::kTrashFiles) return countTrashFiles();
    return {0, 0};
}

void JunkFiles::deleteSystemData(const platform::PlistValue& root) {
    const auto description = itemDescription(root);
    if (description == rootname::kJunkFiles)
        deleteJunkFiles();
    else if (description == rootname::kTrashFiles)
        deleteTrashFiles();
}

std::unique_ptr<DirectoryWalk> JunkFiles::walkOf(int at, const std::filesystem::path& folder) const {
    // A listing looks at the count's stop as it goes: a folder of a million
    // names is not read to its end after a quit.
    std::function<bool()> stop = [this] { return aborted(); };
    if (const HeldFolder* held = hooks_->heldFolder)
        return std::make_unique<DirectoryWalk>(held->fd(), ".", std::move(stop));
    return std::make_unique<DirectoryWalk>(at, folder, std::move(stop));
}

void JunkFiles::tellUnreadable(const DirectoryWalk& walk) const {
    if (walk.metDeviceGone() && hooks_->unreadable) hooks_->unreadable();
}

CountResult JunkFiles::countJunkFiles() {
    const HeldFolder* held = hooks_->heldFolder;
    if (held && !held->valid()) return {0, 0};
    const std::filesystem::path logs = held ? std::filesystem::path(held->path()) : platform::logsDirectory();
    // Through the Library held open when there is one: "Logs" in it.
    const int at = hooks_->libraryFolder >= 0 ? hooks_->libraryFolder : AT_FDCWD;
    const std::filesystem::path folder = at == AT_FDCWD ? logs : std::filesystem::path("Logs");
    struct stat st;
    if (!held && ::fstatat(at, folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {0, 0};

    const std::unique_ptr<DirectoryWalk> walked = walkOf(at, folder);
    DirectoryWalk& walk = *walked;
    std::optional<DirectoryWalk::Entry> entry = walk.next();
    tellUnreadable(walk);
    if (entry && aborted()) {
        notReached(1 + walk.listedNotWalked());
        return {0, 0};
    }
    if (!entry) return {0, 0};
    CountResult result{0, 0};
    double owed = 0;
    while (entry) {
        if (hooks_->postToMainQueue)
            post([hooks = hooks_, path = entry->relativePath] {
                if (hooks->setProgressText) hooks->setProgressText(path);
            });
        else if (hooks_->setProgressText)
            hooks_->setProgressText(entry->relativePath);
        pause(kLogEntryPause, owed);
        if (hooks_->counted) hooks_->counted((logs / entry->relativePath).string());
        result.first += 1;
        result.second += entry->size;
        entry = walk.next();
        if (entry && aborted()) {
            notReached(1 + walk.listedNotWalked());
            break;
        }
    }
    settle(owed);
    tellUnreadable(walk);
    return result;
}

CountResult JunkFiles::countTrashFiles() {
    const HeldFolder* held = hooks_->heldFolder;
    if (held && !held->valid()) return {0, 0};
    // The home resolved once: a link of the user's own above it is followed,
    // nothing below it is.
    const std::filesystem::path trash = held ? std::filesystem::path(held->path()) : platform::resolvedTrashDirectory();
    if (trash.empty()) return {0, 0};
    struct stat st;
    if (!held && !lstatPath(trash, st)) return {0, 0};
    // A link in place of the Trash is not followed: it counts as the one item it is.
    if (!held && !S_ISDIR(st.st_mode)) {
        if (hooks_->counted) hooks_->counted(trash.string());
        return {1, platform::sizeOnDisk(st)};
    }

    // One progress value for the whole count, read and raised only by the
    // updates on the main queue; they may run after the count has returned.
    auto progress = std::make_shared<float>(kTrashProgressStart);
    post([hooks = hooks_, progress] {
        if (hooks->setProgressAnimated) hooks->setProgressAnimated(*progress);
    });

    const std::unique_ptr<DirectoryWalk> walker = walkOf(AT_FDCWD, trash);
    DirectoryWalk& walk = *walker;
    std::uint64_t walked = 0;
    std::uint64_t bytes = 0;
    double owed = 0;
    while (auto entry = walk.next()) {
        if (aborted()) {
            notReached(1 + walk.listedNotWalked());
            break;
        }
        const auto show = [](const Hooks& hooks, float& value, const std::string& path) {
            if (hooks.setProgressText) hooks.setProgressText(path);
            if (value <= kTrashProgressLimit) {
                value += 0.01f;
                if (hooks.setProgressAnimated) hooks.setProgressAnimated(value);
            }
        };
        if (hooks_->postToMainQueue)
            post([hooks = hooks_, progress, path = entry->relativePath, show] { show(*hooks, *progress, path); });
        else
            show(*hooks_, *progress, entry->relativePath);
        pause(kTrashEntryPause, owed);
        // The folder-view file the file manager keeps at the Trash's top is
        // no item the user threw away.
        if (entry->relativePath == kFolderViewFile) continue;
        if (hooks_->counted) hooks_->counted((trash / entry->relativePath).string());
        ++walked;
        bytes += entry->size;
    }
    settle(owed);
    tellUnreadable(walk);
    return {walked, bytes};
}

void JunkFiles::deleteJunkFiles() {
    HeldFolder own;
    HeldFolder* folder = hooks_->heldFolder;
    if (!folder) {
        own = HeldFolder(platform::logsDirectory().string(), "the clean");
        folder = &own;
    }
    if (!folder->valid()) {
        // No log folder holds no logs; anything else in its place is left.
        if (folder->error() != ENOENT)
            leaveInPlace(folder->path(), "the log folder could not be read: " + errorText(folder->error()));
        return;
    }
    empty(*folder, true, "the log folder");
}

void JunkFiles::leaveInPlace(const std::filesystem::path& path, const std::string& why) const {
    if (hooks_->leftInPlace) hooks_->leftInPlace(path.string(), why);
}

void JunkFiles::empty(HeldFolder& folder, bool plain, const char* what) const {
    std::vector<std::string> otherMounts;
    int error = 0;
    const auto names = topLevelNames(folder.fd(), otherMounts, error, [this] { return aborted(); });
    if (!names) {
        leaveInPlace(folder.path(), std::string(what) + " could not be read: " + errorText(error));
        return;
    }
    const std::filesystem::path top = folder.path();
    for (const std::string& mounted : otherMounts) leaveInPlace(top / mounted, kOnOtherMount);
    const auto& byName = plain ? hooks_->simpleDeleteEntries : hooks_->deleteEntries;
    if (byName) {
        byName(folder, *names);
        return;
    }
    std::vector<std::string> paths;
    paths.reserve(names->size());
    for (const std::string& name : *names) paths.push_back((top / name).string());
    if (const auto& byPath = plain ? hooks_->simpleDeleteFiles : hooks_->deleteFiles) byPath(paths);
}

void JunkFiles::deleteTrashFiles() {
    HeldFolder own;
    HeldFolder* folder = hooks_->heldFolder;
    if (!folder || !folder->valid()) {
        // The removal walks never follow a link, so they are handed paths in
        // the home's real path: a link of the user's own above the home is no
        // attack.
        int error = 0;
        const std::filesystem::path trash = platform::resolvedTrashDirectory(&error);
        if (trash.empty()) {
            // No home folder at all holds no Trash either.
            if (error != ENOENT)
                leaveInPlace(platform::trashDirectory(), std::string("the home folder could not be resolved: ") +
                                                           errorText(error));
            return;
        }
        struct stat st;
        if (!lstatPath(trash, st)) {
            if (errno != ENOENT) leaveInPlace(trash, std::string("the Trash could not be read: ") + errorText(errno));
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            leaveInPlace(trash, "the Trash is a symbolic link or no folder; it was left alone");
            return;
        }
        // A Trash made after the caller held its folder is not the one
        // counted; one that could not be opened is told.
        if (folder) {
            if (folder->error() != ENOENT)
                leaveInPlace(trash, std::string("the Trash could not be read: ") + errorText(folder->error()));
            return;
        }
        own = HeldFolder(trash.string(), "the clean");
        if (!own.valid()) {
            leaveInPlace(trash, std::string("the Trash could not be read: ") + errorText(own.error()));
            return;
        }
        folder = &own;
    }
    empty(*folder, false, "the Trash");
}

}  // namespace engine
