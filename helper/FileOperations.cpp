#include "FileOperations.h"

#include "FileDeletion.h"
#include "Log.h"
#include "NoFollowWalk.h"
#include "Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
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
    // A file with other names keeps its data and attributes for them: only
    // this name goes. An empty file may still hold attributes.
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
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
            const engine::AttributeEraseOutcome attributes =
                engine::eraseAttributes(file.get(), method, buffers, engine::PosixEraseWriter::shared(), abort);
            if (abort) return false;
            if (!attributes.complete()) {
                platform::NSLogf("Not removing %s: %s", name.c_str(), attributes.leftText().c_str());
                return false;
            }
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
bool onPath(const ServedPath& path, Work work) {
    engine::ParentFolders folders = engine::openParentFolders(path.start->get(), path.below);
    if (!folders.parent.valid()) {
        if (folders.error != ENOENT)
            platform::NSLogf("Not following %s: a folder on its way is not a folder", path.path.c_str());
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

namespace {

// The components of `path` below `folder`, when it lies strictly inside it.
std::optional<std::vector<std::string>> strictlyInside(const std::vector<std::string>& path,
                                                       const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    const std::vector<std::string> base = engine::pathComponents(folder);
    if (path.size() <= base.size() || !std::equal(base.begin(), base.end(), path.begin())) return std::nullopt;
    return std::vector<std::string>(path.begin() + std::ptrdiff_t(base.size()), path.end());
}

}  // namespace

std::optional<ServedPath> servedPath(const std::string& path, const AccountHome& home, std::string* refusal) {
    if (!isAcceptablePath(path)) {
        *refusal = "not an absolute path without \"..\"";
        return std::nullopt;
    }
    const std::vector<std::string> parts = engine::pathComponents(path);
    // The home's real path as well: the application sends paths below its
    // home resolved (/home -> /var/home, a link of root's).
    if (home.served())
        for (const std::string* spelling : {&home.given, &home.real})
            if (auto below = strictlyInside(parts, *spelling)) return ServedPath{path, home.folder, std::move(*below)};
    static const auto root = std::make_shared<const Fd>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    bool system = false;
    for (const std::string& folder : cleanedSystemFolders()) system = system || strictlyInside(parts, folder);
    for (const std::string& entry : cleanedSystemEntries())
        system = system || parts == engine::pathComponents(entry) || strictlyInside(parts, entry);
    if (system && root->valid()) return ServedPath{path, root, parts};
    if (!home.served() && (strictlyInside(parts, home.given) || strictlyInside(parts, home.real)))
        *refusal = "the home folder is not served: " + home.refusal;
    else
        *refusal = "outside the user's home and the cleaned system folders";
    return std::nullopt;
}

bool removePath(const ServedPath& path, const std::atomic<bool>& abort) {
    return onPath(path, [&](int parent, const std::string& name, const engine::WalkMount& mount) {
        int error = 0;
        const bool removed = engine::removeTree(parent, name, mount, &abort, &error);
        if (error != 0) platform::NSLogf("Cannot remove all of %s: %s", path.path.c_str(), std::strerror(error));
        return removed;
    });
}

bool erasePath(const ServedPath& path, int method, const engine::PatternBuffers& buffers,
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
