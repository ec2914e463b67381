#include "DuplicateRemoval.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "Clock.h"
#include "DisplayName.h"
#include "ErrorText.h"
#include "Log.h"
#include "NoFollowWalk.h"
#include "Paths.h"
#include "VolumeGround.h"
#include "VolumeTrash.h"

namespace pellowin {

namespace {

// The folder that holds `path`, reached one component at a time from the
// root without following a link; `name` gets the last component, `error`
// (may be null) the errno when the folder cannot be reached.
engine::Fd openParentNoFollow(const std::string& path, std::string* name, int* error = nullptr) {
    if (error) *error = EINVAL;
    if (path.empty() || path.front() != '/') return engine::Fd();
    for (const std::string& part : engine::pathComponents(path))
        if (part == "..") return engine::Fd();
    engine::ParentFolders folders = engine::openParentFolders(path);
    *name = folders.name;
    if (error) *error = folders.parent.valid() ? 0 : folders.error;
    return std::move(folders.parent);
}

// Why a file's folder could not be reached, for the list of what stayed. A
// missing folder is no such case: the file went since the scan.
bool unreachable(int error) { return error != 0 && error != ENOENT; }

std::string unreachableWhy(int error) {
    if (error == ELOOP || error == ENOTDIR)
        return "a folder on its path is a link, which is never followed (" + engine::errorText(error) + ")";
    return "its folder cannot be opened (" + engine::errorText(error) + ")";
}

bool matches(const struct stat& st, const FileIdentity& identity) {
    return S_ISREG(st.st_mode) && st.st_dev == identity.device && st.st_ino == identity.inode &&
           static_cast<std::uint64_t>(st.st_size) == identity.size && st.st_mtim.tv_sec == identity.mtimeSeconds &&
           st.st_mtim.tv_nsec == identity.mtimeNanoseconds;
}

bool sameFileAt(int dirFd, const std::string& name, const FileIdentity& identity) {
    struct stat st {};
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && matches(st, identity);
}

// The two open files hold the same bytes.
bool sameBytes(int a, int b) {
    struct stat sa {}, sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;  // two names of one file
    if (sa.st_size != sb.st_size) return false;
    std::vector<char> bufA(1 << 16), bufB(1 << 16);
    for (off_t at = 0; at < sa.st_size;) {
        const ssize_t n = pread(a, bufA.data(), bufA.size(), at);
        if (n <= 0 || pread(b, bufB.data(), static_cast<size_t>(n), at) != n) return false;
        if (std::memcmp(bufA.data(), bufB.data(), static_cast<size_t>(n)) != 0) return false;
        at += n;
    }
    return true;
}

// Equal digests are a strong hint, not proof: just before a copy goes, its
// bytes are compared with those of the copy that stays.
bool sameBytesAsKept(int dirFd, const std::string& name, const std::string& keptPath) {
    const engine::Fd file(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    std::string keptName;
    const engine::Fd keptDir = openParentNoFollow(keptPath, &keptName);
    if (!file.valid() || !keptDir.valid()) return false;
    const engine::Fd kept(openat(keptDir.get(), keptName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    return kept.valid() && sameBytes(file.get(), kept.get());
}

// The file about to go is still the one scanned and holds the kept copy's bytes.
RemovalOutcome checkBeforeRemoval(int dirFd, const std::string& name, const RemovalItem& item) {
    if (!sameFileAt(dirFd, name, item.identity)) return RemovalOutcome::NotSameFile;
    if (!sameBytesAsKept(dirFd, name, item.keptPath)) {
        platform::NSLogf("Not removed: %s does not hold the same bytes as %s, though their digests are equal",
                         platform::displayName(item.path).c_str(), platform::displayName(item.keptPath).c_str());
        return RemovalOutcome::NotSameContent;
    }
    return RemovalOutcome::Removed;
}

// The folder of a file about to go, opened without following a link, with
// the checks before its removal: Removed when it may go; otherwise why not
// (`why`, may be null, gets the reason when its folder cannot be reached).
RemovalOutcome openForRemoval(const RemovalItem& item, engine::Fd* dir, std::string* name, std::string* why) {
    int error = 0;
    *dir = openParentNoFollow(item.path, name, &error);
    if (!dir->valid()) {
        if (!unreachable(error)) return RemovalOutcome::NotSameFile;
        if (why) *why = unreachableWhy(error);
        return RemovalOutcome::Failed;
    }
    return checkBeforeRemoval(dir->get(), *name, item);
}

}  // namespace

bool isSameFileAsScanned(const std::string& path, const FileIdentity& identity) {
    std::string name;
    const engine::Fd dir = openParentNoFollow(path, &name);
    return dir.valid() && sameFileAt(dir.get(), name, identity);
}

std::vector<RemovalItem> planRemoval(const DuplicateList& list) {
    std::vector<RemovalItem> items;
    for (const DuplicateGroup& group : list.groups()) {
        std::string kept;
        std::vector<RemovalItem> marked;
        // Marked copies whose folder cannot be reached: handed over all the
        // same, never kept, so that the removal says why each stayed.
        std::vector<RemovalItem> refused;
        for (const DuplicateMember& member : group.children) {
            std::string name;
            int error = 0;
            const engine::Fd dir = openParentNoFollow(member.path, &name, &error);
            if (!dir.valid() || !sameFileAt(dir.get(), name, member.identity)) {
                if (member.mark == 1 && unreachable(error))
                    refused.push_back({member.path, member.size, member.identity, {}});
                continue;
            }
            if (member.mark == 1)
                marked.push_back({member.path, member.size, member.identity, {}});
            else if (kept.empty())
                kept = member.path;
        }
        // Never the last copy: with every remaining member marked, the first stays.
        std::size_t skip = 0;
        if (kept.empty() && !marked.empty()) {
            kept = marked.front().path;
            skip = 1;
        }
        for (std::size_t i = skip; i < marked.size(); ++i) {
            marked[i].keptPath = kept;
            items.push_back(std::move(marked[i]));
        }
        for (RemovalItem& item : refused) {
            item.keptPath = kept;
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::string deleteConfirmationText(const std::vector<RemovalItem>& items, std::size_t maxPaths) {
    std::string text = "Are you sure you want to permanently delete selected files?";
    if (items.empty()) return text;
    text += "\n";
    for (std::size_t i = 0; i < items.size() && i < maxPaths; ++i)
        text += "\n" + platform::displayName(items[i].path) + "\n    (same as " +
                platform::displayName(items[i].keptPath) + ")";
    if (items.size() > maxPaths) text += "\n(" + std::to_string(items.size() - maxPaths) + " more)";
    return text;
}

RemovalOutcome deleteScannedFile(const RemovalItem& item, std::string* why) {
    std::string name;
    engine::Fd dir;
    if (const RemovalOutcome ready = openForRemoval(item, &dir, &name, why); ready != RemovalOutcome::Removed)
        return ready;
    if (unlinkat(dir.get(), name.c_str(), 0) != 0) {
        const int error = errno;
        platform::NSLogf("Error removing item:%s, error:%s, reason:%s", platform::displayName(item.path).c_str(),
                         std::strerror(error),
                         std::strerror(error));
        if (why) *why = engine::errorText(error);
        return RemovalOutcome::Failed;
    }
    return RemovalOutcome::Removed;
}

RemovalOutcome moveScannedFileToTrash(const RemovalItem& item, const std::filesystem::path& trash,
                                      const std::vector<std::filesystem::path>& mountTops, std::string* why) {
    std::string name;
    engine::Fd dir;
    if (const RemovalOutcome ready = openForRemoval(item, &dir, &name, why); ready != RemovalOutcome::Removed)
        return ready;
    int error = EXDEV;
    const auto fileTop = volumeTop(item.path, mountTops);
    if (fileTop && fileTop != volumeTop(trash.parent_path(), mountTops)) {
        error = moveIntoVolumeTrash(dir.get(), name, item.path, *fileTop);
        if (error == 0) return RemovalOutcome::Removed;
    } else {
        std::string trashName;
        const engine::Fd home = openParentNoFollow(trash.string(), &trashName);
        if (home.valid()) mkdirat(home.get(), trashName.c_str(), 0700);
        const engine::Fd trashDir(home.valid() ? openat(home.get(), trashName.c_str(),
                                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                               : -1);
        error = trashDir.valid() ? 0 : errno;
        for (int n = 1; trashDir.valid() && n < 10000; ++n) {
            const std::string target = n == 1 ? name : numberedName(name, n);
            if (renameNoReplace(dir.get(), name, trashDir.get(), target)) return RemovalOutcome::Removed;
            error = errno;
            if (error != EEXIST) break;
        }
    }
    if (why) *why = engine::errorText(error);
    platform::NSLogf("Error deleting file:%s (%s)", platform::displayName(item.path).c_str(), std::strerror(error));
    return RemovalOutcome::Failed;
}

RemovalRun::RemovalRun(RemovalMode mode, const std::atomic<bool>& abortClean, VolumeMute& mute)
    : mode_(mode), abortClean_(abortClean), mute_(mute) {}

RemovalOutcome RemovalRun::trashOne(const RemovalItem& item, const std::vector<std::filesystem::path>& tops,
                                    std::string* why) {
    // The home's real path: the moves never follow a link, and a link of the
    // user's own above the home (/home -> /var/home) is no attack. A home
    // that cannot be resolved leaves the path as given, and the move fails
    // with the reason.
    const std::filesystem::path resolved = platform::resolvedTrashDirectory();
    const std::filesystem::path trash = resolved.empty() ? platform::trashDirectory() : resolved;
    mute_.setMuted(true);
    const RemovalOutcome outcome = moveScannedFileToTrash(item, trash, tops, why);
    platform::Clock::sleepFor(kTrashPause);
    mute_.setMuted(false);
    return outcome;
}

namespace {

std::string folderOf(const std::string& path) { return path.substr(0, std::max<std::size_t>(path.rfind('/'), 1)); }

// The volumes the items' folders lie on, kept before anything goes: a file
// that cannot be found afterwards, or whose removal failed, on a volume that
// went away meanwhile stayed there, for that reason.
class FolderGrounds {
public:
    explicit FolderGrounds(const std::vector<RemovalItem>& items) {
        std::vector<std::string> folders;
        for (const RemovalItem& item : items)
            if (grounds_.emplace(folderOf(item.path), Ground{}).second) folders.push_back(folderOf(item.path));
        std::vector<std::optional<engine::KeptGround>> kept = engine::keepGrounds(folders);
        for (std::size_t n = 0; n < folders.size(); ++n) grounds_[folders[n]].kept = std::move(kept[n]);
    }
    // Why the item at `path` stayed when its volume went away; empty while
    // its volume is there.
    std::string lost(const std::string& path) {
        const auto at = grounds_.find(folderOf(path));
        if (at == grounds_.end() || !at->second.kept) return {};
        // Once gone, gone for the rest of the run.
        if (at->second.why.empty()) at->second.why = engine::groundLost(*at->second.kept, "the removal");
        return at->second.why;
    }

private:
    struct Ground {
        std::optional<engine::KeptGround> kept;
        std::string why;
    };
    std::map<std::string, Ground> grounds_;
};

}  // namespace

void RemovalRun::run(const std::vector<RemovalItem>& items) {
    filesCleaned_ = 0;
    sizeCleaned_ = 0;
    filesRemoved_ = 0;
    sizeRemoved_ = 0;
    notRemoved_.clear();
    totalFilesToClean_ = items.size();
    const std::vector<std::filesystem::path> tops =
        mode_ == RemovalMode::MoveToTrash ? mountTops(platform::readMountTable()) : std::vector<std::filesystem::path>{};
    FolderGrounds grounds(items);
    for (const RemovalItem& item : items) {
        if (abortClean_.load()) break;
        // Once its volume went, nothing more is tried there: what its path
        // shows now is not what was scanned.
        if (std::string lost = grounds.lost(item.path); !lost.empty()) {
            filesCleaned_.fetch_add(1, std::memory_order_relaxed);
            sizeCleaned_.fetch_add(item.size, std::memory_order_relaxed);
            notRemoved_.push_back({item.path, std::move(lost)});
            continue;
        }
        std::string why;
        const RemovalOutcome outcome =
            mode_ == RemovalMode::DeletePermanently ? deleteScannedFile(item, &why) : trashOne(item, tops, &why);
        filesCleaned_.fetch_add(1, std::memory_order_relaxed);
        sizeCleaned_.fetch_add(item.size, std::memory_order_relaxed);
        // Not found, or not removed, on a volume that went away: it stayed
        // there, it did not change.
        if (outcome != RemovalOutcome::Removed) {
            if (std::string lost = grounds.lost(item.path); !lost.empty()) {
                notRemoved_.push_back({item.path, std::move(lost)});
                continue;
            }
        }
        switch (outcome) {
        case RemovalOutcome::Removed:
            filesRemoved_.fetch_add(1, std::memory_order_relaxed);
            sizeRemoved_.fetch_add(item.size, std::memory_order_relaxed);
            break;
        case RemovalOutcome::NotSameFile: notRemoved_.push_back({item.path, "changed since the scan"}); break;
        case RemovalOutcome::NotSameContent:
            notRemoved_.push_back({item.path, "not the same bytes as " + platform::displayName(item.keptPath)});
            break;
        case RemovalOutcome::Failed:
            notRemoved_.push_back({item.path, why.empty() ? "could not be removed" : why});
            break;
        }
    }
}

}  // namespace pellowin
