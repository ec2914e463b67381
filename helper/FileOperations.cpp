#include "FileOperations.h"

#include "FileDeletion.h"
#include "Log.h"
#include "NoFollowWalk.h"
#include "Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helper {

namespace {

using engine::Fd;

bool unlinkEntry(int parentFd, const std::string& name, bool folder) {
    if (::unlinkat(parentFd, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0) return true;
    platform::NSLogf("Cannot remove %s: %s", name.c_str(), std::strerror(errno));
    return false;
}

bool eraseEntry(int parentFd, const std::string& name, int method, const engine::PatternBuffers& buffers,
                const engine::WalkMount& mount, const std::atomic<bool>& abort) {
    struct stat st{};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) return unlinkEntry(parentFd, name, false);
    // Another file system mounted (or a file bound) inside the tree is not ours.
    if (st.st_dev != mount.device) {
        platform::NSLogf("Not erasing %s: on another file system", name.c_str());
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        Fd folder = engine::openSeenFolder(parentFd, name, st);
        if (!folder.valid()) return false;
        if (!engine::onMount(folder.get(), mount)) {
            platform::NSLogf("Not erasing %s: another mount", name.c_str());
            return false;
        }
        bool all = true;
        for (const std::string& entry : engine::sortedEntries(folder.get())) {
            if (abort) return false;
            all = eraseEntry(folder.get(), entry, method, buffers, mount, abort) && all;
        }
        if (abort) return false;
        return unlinkEntry(parentFd, name, true) && all;
    }
    // A file with other names keeps its data for them: only this name goes.
    if (S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size > 0) {
        // O_NONBLOCK: should the name turn into a FIFO meanwhile, opening it
        // must not hang; fstat then tells us it is no longer the file we saw.
        Fd file(::openat(parentFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened{};
        if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            // Not overwritten, so not removed either.
            platform::NSLogf("Not erasing %s: it cannot be opened for overwriting", name.c_str());
            return false;
        }
        if (!engine::onMount(file.get(), mount)) {
            platform::NSLogf("Not erasing %s: another mount", name.c_str());
            return false;
        }
        if (opened.st_nlink == 1) {
            const int flags = ::fcntl(file.get(), F_GETFL);
            if (flags != -1) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
            const engine::OverwriteOutcome outcome = engine::overwriteWholeFile(
                file.get(), method, buffers, engine::PosixEraseWriter::shared(), abort);
            if (abort) return false;
            if (!outcome.complete()) {
                platform::NSLogf("Not removing %s: %s", name.c_str(),
                                 outcome.stillGrowing ? engine::kStillGrowing : "overwriting it failed");
                return false;
            }
        }
    }
    return unlinkEntry(parentFd, name, false);
}

template <typename Work>
bool onPath(const std::string& path, Work work) {
    if (!isAcceptablePath(path)) return false;
    engine::ParentFolders folders = engine::openParentFolders(path);
    if (!folders.parent.valid()) {
        if (folders.error != ENOENT) platform::NSLogf("Not following %s: a folder on its way is not a folder", path.c_str());
        return false;
    }
    return work(folders.parent.get(), folders.name, engine::holderMount(folders.parent.get()));
}

}  // namespace

bool isAcceptablePath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return false;
    std::vector<std::string> parts = engine::pathComponents(path);
    if (parts.empty()) return false;
    return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; });
}

std::vector<std::string> cleanedSystemFolders() {
    // The add-on folders of the extensions manager and the system login items.
    static const char* const kFolders[] = {
        "/Library/Dictionaries", "/Library/Internet Plug-Ins", "/Library/QuickLook",    "/Library/Spotlight",
        "/Library/StartupItems", "/Library/LaunchAgents",      "/Library/LaunchDaemons",
    };
    std::vector<std::string> folders;
    for (const char* folder : kFolders) folders.push_back(platform::systemPath(folder).lexically_normal().string());
    return folders;
}

std::vector<std::string> cleanedSystemEntries() {
    // The two leftovers an update leaves beside the application.
    static const char* const kEntries[] = {"/Applications/Ostrelle/Ostrelle.zip",
                                           "/Applications/Ostrelle/SoftwareZelvane"};
    std::vector<std::string> entries;
    for (const char* entry : kEntries) entries.push_back(platform::systemPath(entry).lexically_normal().string());
    return entries;
}

std::string homeFolderOf(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return {};
    return platform::systemPath(found->pw_dir).lexically_normal().string();
}

namespace {

// `path` names something strictly below `folder`, component by component.
bool strictlyInside(const std::vector<std::string>& path, const std::string& folder) {
    if (folder.empty()) return false;
    const std::vector<std::string> base = engine::pathComponents(folder);
    if (path.size() <= base.size()) return false;
    return std::equal(base.begin(), base.end(), path.begin());
}

}  // namespace

bool isServedPath(const std::string& path, uid_t requester) {
    if (!isAcceptablePath(path)) return false;
    const std::vector<std::string> parts = engine::pathComponents(path);
    const std::string home = homeFolderOf(requester);
    if (strictlyInside(parts, home)) return true;
    // The home's real path as well: the application sends paths below its
    // home resolved (/home -> /var/home). The links above a home and the
    // home's own entry are the system's, not the user's to swap.
    if (!home.empty()) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(home.c_str(), nullptr), &std::free);
        if (real && strictlyInside(parts, real.get())) return true;
    }
    for (const std::string& folder : cleanedSystemFolders())
        if (strictlyInside(parts, folder)) return true;
    for (const std::string& entry : cleanedSystemEntries())
        if (parts == engine::pathComponents(entry) || strictlyInside(parts, entry)) return true;
    return false;
}

bool removePath(const std::string& path, const std::atomic<bool>& abort) {
    return onPath(path, [&](int parent, const std::string& name, const engine::WalkMount& mount) {
        int error = 0;
        const bool removed = engine::removeTree(parent, name, mount, &abort, &error);
        if (error != 0) platform::NSLogf("Cannot remove all of %s: %s", path.c_str(), std::strerror(error));
        return removed;
    });
}

bool erasePath(const std::string& path, int method, const engine::PatternBuffers& buffers,
               const std::atomic<bool>& abort) {
    return onPath(path, [&](int parent, const std::string& name, const engine::WalkMount& mount) {
        return eraseEntry(parent, name, method, buffers, mount, abort);
    });
}

void purgeMemory() {
    const std::filesystem::path root = platform::systemRoot();
    if (root == "/") {
        ::sync();
    } else {
        // Under a stand-in root only its own file system is ours to flush.
        Fd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid()) ::syncfs(folder.get());
    }
    Fd control(::open(platform::systemPath("/proc/sys/vm/drop_caches").c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!control.valid()) return;
    if (::write(control.get(), "1", 1) != 1)
        platform::NSLogf("Cannot drop the page cache: %s", std::strerror(errno));
}

}  // namespace helper
