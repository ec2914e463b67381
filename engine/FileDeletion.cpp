#include "FileDeletion.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

#include "AttributeErasure.h"
#include "CleanTally.h"
#include "Clock.h"
#include "DisplayName.h"
#include "ErasePatterns.h"
#include "EraseWriter.h"
#include "ErrorText.h"
#include "FileAccess.h"
#include "Log.h"
#include "NoFollowWalk.h"
#include "RemovalHold.h"
#include "VolumeGround.h"

namespace engine {

namespace {

// How long to sleep between looks at the helper tool's "operation running" flag.
constexpr double kHelperPollSeconds = 0.5;

// An absolute path with no "." or ".." component and no NUL byte, trailing
// slashes removed (a trailing slash would make lstat resolve a link to a
// folder). The root itself is refused: it has no parent to be removed from.
std::optional<std::string> checkedPath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    std::string clean = path;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    if (clean == "/") return std::nullopt;
    size_t start = 1;
    while (start <= clean.size()) {
        size_t end = clean.find('/', start);
        if (end == std::string::npos) end = clean.size();
        const std::string_view part(clean.data() + start, end - start);
        if (part == "." || part == "..") return std::nullopt;
        start = end + 1;
    }
    return clean;
}

std::optional<std::string> acceptPath(const std::string& path) {
    auto clean = checkedPath(path);
    if (!clean)
        platform::NSLogf("Refusing to remove \"%s\": not an absolute path free of \".\" and \"..\"",
                         platform::displayName(path).c_str());
    return clean;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// A name an open folder may hold: no slash, not "." nor "..".
bool isEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// removeEntryNoFollow, `seen` (may be null) getting the entry as the walk
// found it, when it reached it.
int removeEntryAt(int folderFd, const std::string& name, const std::atomic<bool>* abort, WalkGuard* guard,
                  struct stat* seen) {
    struct stat st {};
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (seen) *seen = st;
    int error = 0;
    if (removeTree(folderFd, name, holderMount(folderFd), abort, &error, guard)) return 0;
    // Stopped: what the walk did not reach is not a failure of the removal.
    if (guard && guard->lost()) return ESTALE;
    if (abort && abort->load()) return ECANCELED;
    return error != 0 ? error : EIO;
}

// Removes a file, a link (as a link) or a folder with everything under it,
// through the descriptor walk and on the path's own file system. Answers 0, or
// the first error met (the rest of the tree is still tried), or ECANCELED
// when `abort` (may be null) ended the walk before it was done. `seen` (may
// be null) gets the entry as the walk found it, when it reached it.
int removeItem(const std::string& path, const std::atomic<bool>* abort, struct stat* seen = nullptr) {
    ParentFolders folders = openParentFolders(path);
    if (!folders.parent.valid()) return folders.error != 0 ? folders.error : ENOENT;
    return removeEntryAt(folders.parent.get(), folders.name, abort, nullptr, seen);
}

// Errors of a removal that the helper tool, root or not, meets the same way:
// it is not handed what failed with them.
bool helperWouldFailToo(int error) { return error == EROFS || error == EBUSY; }

// Why the folder holding an entry the user may not remove keeps it: its file
// system is mounted read-only (no one may remove it then), or a permission.
int notDeletableError(int folderFd) {
    struct statvfs vfs {};
    if (::fstatvfs(folderFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return EROFS;
    return EACCES;
}

int notDeletableError(const std::string& folder) {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return EROFS;
    return EACCES;
}

void logRemovalError(const std::string& path, int error) {
    const std::string description =
        "\u201c" + platform::displayName(lastComponent(path)) + "\u201d couldn\u2019t be removed.";
    const std::string reason = std::error_code(error, std::generic_category()).message() + ".";
    platform::NSLogf("Error removing item:%s, error:%s, reason:%s", platform::displayName(path).c_str(),
                     description.c_str(),
                     reason.c_str());
}

}  // namespace

int removeItemNoFollow(const std::string& path, const std::atomic<bool>* abort) { return removeItem(path, abort); }

int removeEntryNoFollow(int folderFd, const std::string& name, const std::atomic<bool>* abort, WalkGuard* guard) {
    if (!isEntryName(name)) return EINVAL;
    return removeEntryAt(folderFd, name, abort, guard, nullptr);
}

FileDeleter::FileDeleter(std::atomic<bool>& abortCleaning, std::atomic<bool>& helperOpsRunning,
                         std::function<int()> fileDeletionOption,
                         std::function<void(const std::string&)> deleteViaHelperTool,
                         const PatternBuffers& buffers)
    : abortCleaning_(abortCleaning),
      helperOpsRunning_(helperOpsRunning),
      fileDeletionOption_(std::move(fileDeletionOption)),
      deleteViaHelperTool_(std::move(deleteViaHelperTool)),
      buffers_(buffers),
      writer_(&PosixEraseWriter::shared()) {}

void FileDeleter::setWriter(EraseWriter* writer) {
    writer_ = writer ? writer : &PosixEraseWriter::shared();
}

void FileDeleter::waitWhileHelperRuns() const {
    while (helperOpsRunning_.load()) platform::Clock::sleepFor(kHelperPollSeconds);
}

// One helper-tool operation at a time: wait for the running one, send the
// path, give the request a moment to set the flag, and wait for it to end.
void FileDeleter::handToHelperAndWait(const std::string& path) {
    waitWhileHelperRuns();
    deleteViaHelperTool_(path);
    platform::Clock::sleepFor(kHelperPollSeconds);
    waitWhileHelperRuns();
}

void FileDeleter::deleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    helperOpsRunning_.store(false);
    if (fileDeletionOption_() != -1)
        eraseFiles(paths);
    else
        simpleDeleteFiles(paths);
    waitWhileHelperRuns();
}

FileDeleter::AfterFailure FileDeleter::removalFailed(const std::string& path, int error) {
    if (error == ECANCELED) {
        // Stopped inside the item: the rest of it stays, counted.
        leaveInPlace(path, kCleanStopped);
        return AfterFailure::Stop;
    }
    logRemovalError(path, error);
    if (error == EXDEV) {
        // A mount met on the way is left alone by any walk, the helper
        // tool's too: the item stays, counted.
        leaveInPlace(path, "another mount (a file system or a bind mount) lies in it and is left alone");
        return AfterFailure::Next;
    }
    if (helperWouldFailToo(error)) {
        leaveInPlace(path, errorText(error));
        return AfterFailure::Next;
    }
    return AfterFailure::ToHelper;
}

void FileDeleter::simpleDeleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    for (const std::string& given : paths) {
        if (RemovalHold::stopAt(&abortCleaning_)) break;
        const auto path = acceptPath(given);
        if (!path) continue;
        if (isDeletablePath(*path)) {
            struct stat seen {};
            const int error = removeItem(*path, &abortCleaning_, &seen);
            struct stat now {};
            if (error == 0 || (error == ENOENT && ::lstat(path->c_str(), &now) != 0)) continue;  // gone
            const AfterFailure next = removalFailed(*path, error);
            if (next == AfterFailure::Stop) break;
            if (next == AfterFailure::Next) continue;
            // Retried once by the helper tool, and waited for: what is still
            // there afterwards (the entry the walk met, or, when a link on
            // the way kept the walk from it, whatever the path names) stays.
            handToHelperAndWait(*path);
            struct stat after {};
            if (::lstat(path->c_str(), &after) == 0 &&
                (seen.st_ino == 0 || (after.st_dev == seen.st_dev && after.st_ino == seen.st_ino)))
                leaveInPlace(*path, helperLeftWhy("its removal failed (" + errorText(error) +
                                                      ") and the helper tool did not remove it",
                                                  error));
        } else {
            struct stat before {};
            const bool there = ::lstat(path->c_str(), &before) == 0;
            // On a file system mounted read-only nothing is removed, by the
            // helper tool neither.
            if (there && notDeletableError(parentOf(*path)) == EROFS) {
                leaveInPlace(*path, errorText(EROFS));
                continue;
            }
            // Whatever the helper tool did not remove (absent, refusing or
            // failing) is still there, and the item is not clean.
            handToHelperAndWait(*path);
            struct stat after {};
            if (there && ::lstat(path->c_str(), &after) == 0 && after.st_dev == before.st_dev &&
                after.st_ino == before.st_ino)
                leaveInPlace(*path, helperLeftWhy("the helper tool did not remove it"));
        }
    }
}

void FileDeleter::deleteEntries(HeldFolder& folder, const std::vector<std::string>& names) {
    if (abortCleaning_.load()) return;
    helperOpsRunning_.store(false);
    if (fileDeletionOption_() != -1)
        eraseEntries(folder, names);
    else
        simpleDeleteEntries(folder, names);
    waitWhileHelperRuns();
}

bool FileDeleter::handToHelperInto(const std::string& path, int folderFd, HeldFolder& held) {
    // The path is read again by the tool: it must lead where the walk is.
    if (!held.lookAgain().empty()) return false;
    const ParentFolders folders = openParentFolders(path);
    struct stat there {}, walked {};
    if (!folders.parent.valid() || ::fstat(folders.parent.get(), &there) != 0 || ::fstat(folderFd, &walked) != 0 ||
        there.st_dev != walked.st_dev || there.st_ino != walked.st_ino)
        return false;
    handToHelperAndWait(path);
    return true;
}

void FileDeleter::simpleDeleteEntries(HeldFolder& folder, const std::vector<std::string>& names) {
    if (abortCleaning_.load() || !folder.valid()) return;
    for (const std::string& name : names) {
        if (RemovalHold::stopAt(&abortCleaning_)) break;
        if (!isEntryName(name)) continue;
        const std::string path = folder.path() + "/" + name;
        const bool deletable = platform::FileAccess::isDeletableAt(folder.fd(), name, path) &&
                               (folder.parentFd() < 0 ||
                                platform::FileAccess::isDeletableAt(folder.parentFd(), folder.name(), folder.path()));
        // Nothing more goes once the folder's path no longer leads to it:
        // looked at before each of its own entries.
        if (!folder.holds(true)) break;
        struct stat seen {};
        if (::fstatat(folder.fd(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
        int error = 0;
        if (deletable) {
            error = removeEntryAt(folder.fd(), name, &abortCleaning_, &folder, nullptr);
            if (error == ESTALE && folder.lost()) break;
            struct stat now {};
            if (error == 0 || (error == ENOENT && ::fstatat(folder.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0))
                continue;  // gone
            const AfterFailure next = removalFailed(path, error);
            if (next == AfterFailure::Stop) break;
            if (next == AfterFailure::Next) continue;
        } else if (notDeletableError(folder.fd()) == EROFS) {
            leaveInPlace(path, errorText(EROFS));
            continue;
        }
        // The helper tool takes it by its path, while that leads into the
        // folder held; what is still there afterwards stays.
        if (!handToHelperInto(path, folder.fd(), folder)) break;
        struct stat after {};
        if (::fstatat(folder.fd(), name.c_str(), &after, AT_SYMLINK_NOFOLLOW) == 0 &&
            after.st_dev == seen.st_dev && after.st_ino == seen.st_ino)
            leaveInPlace(path, deletable ? helperLeftWhy("its removal failed (" + errorText(error) +
                                                             ") and the helper tool did not remove it",
                                                         error)
                                         : helperLeftWhy("the helper tool did not remove it"));
    }
}

bool FileDeleter::isDeletablePath(const std::string& path) const {
    return platform::FileAccess::isDeletable(path) && platform::FileAccess::isDeletable(parentOf(path));
}

bool FileDeleter::isWriteDeletablePath(const std::string& path) const {
    const std::string parent = parentOf(path);
    return platform::FileAccess::isWritable(path) && platform::FileAccess::isDeletable(path) &&
           platform::FileAccess::isWritable(parent) && platform::FileAccess::isDeletable(parent);
}

// An open folder of the erase walk: its descriptor, and its own name in the
// folder above (whose descriptor is -1 for "/"), for the access checks.
// `hold` keeps `fd` open (with `held` descriptors) for as long as a file of
// the folder waits in the erase's batch.
struct FileDeleter::Folder {
    int fd;
    int parentFd;
    std::string name;
    std::string path;
    std::shared_ptr<const void> hold;
    std::size_t held = 0;
};

void FileDeleter::eraseFiles(const std::vector<std::string>& paths) {
    AttributeEraseBatch batch(buffers_, *writer_, abortCleaning_);
    for (const std::string& given : paths) {
        if (RemovalHold::stopAt(&abortCleaning_)) return;
        if (const auto path = acceptPath(given)) eraseOne(*path, batch);
    }
    batch.run();
}

void FileDeleter::eraseEntries(HeldFolder& folder, const std::vector<std::string>& names) {
    if (!folder.valid()) return;
    AttributeEraseBatch batch(buffers_, *writer_, abortCleaning_);
    const Folder top{folder.fd(), folder.parentFd(), folder.name(), folder.path(), nullptr, 0};
    const WalkMount mount = holderMount(folder.fd());
    guard_ = &folder;
    for (const std::string& name : names) {
        if (RemovalHold::stopAt(&abortCleaning_)) break;
        if (!isEntryName(name)) continue;
        if (!folder.holds(true)) break;
        eraseListed(top, name, folder.path() + "/" + name, mount, batch);
    }
    settle(batch);
    guard_ = nullptr;
}

bool FileDeleter::settle(AttributeEraseBatch& batch) {
    // The folder held lost: what the batch holds is let go untouched.
    if (guard_ && guard_->lost()) return false;
    batch.run();
    return !abortCleaning_.load();
}

void FileDeleter::recordLeft(const std::string& path, const std::string& why) {
    std::lock_guard lock(leftMutex_);
    if (left_.size() >= kLeftKept) left_.pop_front();
    left_.emplace_back(path, why);
    leftUnerased_.fetch_add(1);
}

std::string FileDeleter::helperLeftWhy(const std::string& usual, int error) const {
    if (!helperToolMissing_ || !helperToolMissing_()) {
        const std::string reason = helperReason_ ? helperReason_() : std::string();
        return reason.empty() ? usual : usual + ": " + reason;
    }
    return errorText(error ? error : EACCES) + "; " + kHelperNotInstalled;
}

void FileDeleter::leaveUnerased(const std::string& path, const std::string& why) {
    recordLeft(path, why);
    platform::NSLogf("Not erased, left in place: %s (%s)", platform::displayName(path).c_str(), why.c_str());
}

void FileDeleter::leaveInPlace(const std::string& path, const std::string& why) {
    recordLeft(path, why);
    platform::NSLogf("Not cleaned, left in place: %s (%s)", platform::displayName(path).c_str(), why.c_str());
}

void FileDeleter::noteOnce(const AttributeEraseOutcome& attributes) {
    for (const std::string& note : attributes.onceNotes()) {
        {
            std::lock_guard lock(leftMutex_);
            if (std::find(erasureNotes_.begin(), erasureNotes_.end(), note) != erasureNotes_.end()) continue;
            erasureNotes_.push_back(note);
        }
        platform::NSLogf("Secure erasure: %s", note.c_str());
    }
}

std::vector<std::string> FileDeleter::erasureNotes() const {
    std::lock_guard lock(leftMutex_);
    return erasureNotes_;
}

std::vector<std::pair<std::string, std::string>> FileDeleter::leftSince(std::uint64_t mark) const {
    std::lock_guard lock(leftMutex_);
    const std::uint64_t total = leftUnerased_.load();
    const std::uint64_t wanted = total > mark ? total - mark : 0;
    const std::size_t from = wanted >= left_.size() ? 0 : left_.size() - std::size_t(wanted);
    return {left_.begin() + std::ptrdiff_t(from), left_.end()};
}

void FileDeleter::eraseOne(const std::string& path, AttributeEraseBatch& batch) {
    auto folders = std::make_shared<ParentFolders>(openParentFolders(path));
    if (!folders->parent.valid()) {
        if (folders->error == ENOENT) return;  // nothing there
        if (!settle(batch)) return;
        leaveUnerased(path, "a folder on its way is a link or cannot be opened");
        return;
    }
    const Folder parent{folders->parent.get(), folders->grandparent.valid() ? folders->grandparent.get() : -1,
                        folders->parentName, parentOf(path), folders,
                        std::size_t(folders->grandparent.valid() ? 2 : 1)};
    eraseListed(parent, folders->name, path, holderMount(parent.fd), batch);
}

void FileDeleter::eraseListed(const Folder& folder, const std::string& name, const std::string& path,
                              const WalkMount& mount, AttributeEraseBatch& batch) {
    struct stat st {};
    if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // nothing there
    if (S_ISLNK(st.st_mode)) {
        // A link whose target is gone counts as nothing. Any other link goes
        // as a link, never followed.
        struct stat target {};
        if (fstatat(folder.fd, name.c_str(), &target, 0) != 0) return;
    }
    eraseEntry(folder, name, path, mount, batch);
}

void FileDeleter::eraseEntry(const Folder& folder, const std::string& name, const std::string& path,
                             const WalkMount& mount, AttributeEraseBatch& batch) {
    struct stat st {};
    if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error != ENOENT && settle(batch)) leaveUnerased(path, "cannot be examined");
        return;
    }
    // Only a file to be overwritten joins the batch; anything else waits for
    // the files before it, so that what is done and told keeps the walk's
    // order.
    const bool joins = S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_dev == mount.device;
    if (!joins && !settle(batch)) return;
    if (S_ISLNK(st.st_mode)) {
        if (unlinkat(folder.fd, name.c_str(), 0) != 0) leaveUnremoved(path, errno);
        return;
    }
    if (st.st_dev != mount.device) {
        leaveUnerased(path, "on another file system");
        return;
    }
    const bool writeDeletable =
        folder.parentFd >= 0 && platform::FileAccess::isWritableAt(folder.fd, name, path) &&
        platform::FileAccess::isDeletableAt(folder.fd, name, path) &&
        platform::FileAccess::isWritableAt(folder.parentFd, folder.name, folder.path) &&
        platform::FileAccess::isDeletableAt(folder.parentFd, folder.name, folder.path);
    if (!writeDeletable && !settle(batch)) return;
    if (!writeDeletable && notDeletableError(folder.fd) == EROFS) {
        leaveUnerased(path, errorText(EROFS));
        return;
    }
    if (!writeDeletable) {
        // Held: the path the tool reads must lead into the folder walked.
        if (guard_ && !handToHelperInto(path, folder.fd, *guard_)) {
            if (!guard_->lost()) leaveUnerased(path, std::string("its ") + kFolderReplaced + " during the clean");
            return;
        }
        if (!guard_) handToHelperAndWait(path);
        // Whatever the helper tool could not erase (absent, refusing or
        // failing) is still there, and stays there.
        struct stat after {};
        if (fstatat(folder.fd, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) == 0 && after.st_ino == st.st_ino)
            leaveUnerased(path, helperLeftWhy("the helper tool did not erase it"));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        auto sub = std::make_shared<Fd>(openSeenFolder(folder.fd, name, st));
        if (!sub->valid()) {
            leaveUnerased(path, "the folder changed or cannot be opened");
            return;
        }
        if (!onMount(sub->get(), mount)) {
            leaveUnerased(path, "another mount");
            return;
        }
        if (guard_ && !guard_->holds(true)) return;
        const Folder inner{sub->get(), folder.fd, name, path, sub, 1};
        const std::uint64_t leftBefore = leftUnerased_.load();
        for (const std::string& entry : sortedEntries(sub->get())) {
            if (RemovalHold::stopAt(&abortCleaning_)) return;
            if (guard_ && !guard_->holds(false)) return;
            eraseEntry(inner, entry, path + "/" + entry, mount, batch);
        }
        if (!settle(batch)) return;
        // Only the emptied folder goes: what was left in it stays with it,
        // already told with its own reason.
        if (unlinkat(folder.fd, name.c_str(), AT_REMOVEDIR) != 0) {
            const int error = errno;
            if (error != ENOTEMPTY || leftUnerased_.load() == leftBefore) leaveUnremoved(path, error);
        }
        return;
    }
    // A file with other names keeps its data and attributes for them: only
    // this name goes, and the file is named as not erased. Special files hold
    // nothing to overwrite; an empty file may still hold attributes.
    bool shared = S_ISREG(st.st_mode) && st.st_nlink > 1;
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
        // O_NONBLOCK keeps a FIFO put in the file's place from blocking the open.
        Fd file(openat(folder.fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        struct stat opened {};
        if (!file.valid() || fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            if (settle(batch)) leaveUnerased(path, "cannot be opened for overwriting");
            return;
        }
        // A file bound over this one from the same file system is another's.
        if (!onMount(file.get(), mount)) {
            if (settle(batch)) leaveUnerased(path, "another mount");
            return;
        }
        if (opened.st_nlink == 1) {
            const int flags = fcntl(file.get(), F_GETFL);
            if (flags != -1) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
            const int method = fileDeletionOption_();
            // Its attributes are erased with those of the files beside it;
            // the rest of its erasure follows in its turn.
            batch.add(
                std::move(file), opened.st_dev, method,
                [this, folderFd = folder.fd, name, path, method, device = opened.st_dev, inode = opened.st_ino](
                    int fd, AttributeEraseOutcome& attributes) {
                    return finishErase(folderFd, name, path, fd, device, inode, method, attributes);
                },
                folder.hold, folder.held);
            return;
        }
        shared = true;
        if (!settle(batch)) return;
    }
    if (unlinkat(folder.fd, name.c_str(), 0) != 0) {
        leaveUnremoved(path, errno);
    } else if (shared) {
        recordLeft(path, kOtherNameSharesData);
        platform::NSLogf("Removed this name only, not erased: %s (%s)", platform::displayName(path).c_str(),
                         kOtherNameSharesData);
    }
}

AttributeEraseBatch::Finish FileDeleter::finishErase(int folderFd, const std::string& name, const std::string& path,
                                                     int fd, dev_t device, ino_t inode, int method,
                                                     AttributeEraseOutcome& attributes) {
    // What is told of the file waits for the removals of the files before
    // it, so that it keeps the walk's order.
    auto leave = [this, path](std::string why) -> AttributeEraseBatch::Finish {
        return [this, path, why = std::move(why)] { leaveUnerased(path, why); };
    };
    noteOnce(attributes);
    // The folder's path left it meanwhile: nothing more is erased or removed
    // there, as after a stop.
    if (guard_ && guard_->lost()) return {};
    // An attribute that stays keeps the file with it, its data untouched.
    if (!attributes.complete()) return leave(attributes.leftText());
    const OverwriteOutcome outcome = overwriteWholeFile(fd, method, buffers_, *writer_, abortCleaning_);
    // A cancelled overwrite leaves the file in place, partly overwritten.
    if (abortCleaning_.load()) return {};
    if (!outcome.complete()) return leave(outcome.stillGrowing ? kStillGrowing : "overwriting failed");
    // What another program set on it meanwhile goes as well, or keeps it.
    eraseLateAttributes(fd, method, buffers_, *writer_, abortCleaning_, attributes);
    if (abortCleaning_.load()) return {};
    noteOnce(attributes);
    if (!attributes.complete()) return leave(attributes.leftText());
    // Its removal follows with those of the files beside it. Gone by name,
    // it is looked at once more through a descriptor: what was set in the
    // moment before goes too, or is told. It waits at most until the folder
    // held is looked at again; once a look failed, the file stays, with the
    // folder named as left.
    return [this, folderFd, name, path, fd, device, inode, method, attributes = std::move(attributes),
            guard = guard_]() mutable {
        if (guard && guard->lost()) return;
        if (const int error = unlinkErasedFile(folderFd, name, fd, device, inode, method, buffers_, *writer_,
                                               abortCleaning_, attributes)) {
            if (error == ESTALE)
                leaveUnerased(path, kOtherFileTookItsName);
            else
                leaveUnremoved(path, error);
            return;
        }
        noteOnce(attributes);
        if (attributes.complete()) return;
        const std::string why = "removed, but not all erased: " + attributes.leftText();
        recordLeft(path, why);
        platform::NSLogf("Removed, not all erased: %s (%s)", platform::displayName(path).c_str(), why.c_str());
    };
}

void FileDeleter::leaveUnremoved(const std::string& path, int error) {
    logRemovalError(path, error);
    if (error != ENOENT) leaveUnerased(path, errorText(error));
}

void FileDeleter::fillFilePath(const std::string& givenPath, uint64_t size) {
    if (size == 0 || abortCleaning_.load()) return;
    const auto path = acceptPath(givenPath);
    if (!path) return;
    ParentFolders folders = openParentFolders(*path);
    if (!folders.parent.valid()) return;

    Fd file(openat(folders.parent.get(), folders.name.c_str(), kOverwriteOpenFlags));
    if (!file.valid()) return;
    struct stat st {};
    // A file with other names is theirs as well: it is never overwritten.
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return;
    const int flags = fcntl(file.get(), F_GETFL);
    if (flags != -1) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);

    // Overwrite what the file holds, never extend it.
    const uint64_t length = std::min<uint64_t>(size, static_cast<uint64_t>(st.st_size));
    if (length == 0) return;
    overwriteOpenFile(file.get(), length, fileDeletionOption_(), buffers_, *writer_, abortCleaning_);
}

}  // namespace engine
