#include "FileOperations.h"

#include "AttributeErasure.h"
#include "DisplayName.h"
#include "EraseWriter.h"
#include "ErrorText.h"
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
    platform::NSLogf("Cannot remove %s: %s", platform::displayName(name).c_str(), std::strerror(errno));
    return false;
}

// What an erase tells beyond true or false: why the first file it left stayed,
// and what it says once for all the files it erased.
struct EraseNotes {
    std::string firstLeft;
    std::vector<std::string> once;
    void add(const engine::AttributeEraseOutcome& attributes) {
        for (const std::string& note : attributes.onceNotes())
            if (std::find(once.begin(), once.end(), note) == once.end()) once.push_back(note);
    }
};

// The rest of a file's erasure once its attributes were erased (in a
// batch): its data and what was set on its attributes meanwhile. Answers its
// removal and a last look at its attributes (with the batch's others), or
// what is told of it instead; either clears `erased` when the file stays, or
// went with a value that could not be erased.
engine::AttributeEraseBatch::Finish finishErase(int parentFd, const std::string& name, int fd, dev_t device,
                                                ino_t inode, int method, const engine::PatternBuffers& buffers,
                                                engine::EraseWriter& writer,
                                                const std::atomic<bool>& abort,
                                                engine::AttributeEraseOutcome& attributes, EraseNotes& notes,
                                                const std::shared_ptr<bool>& erased) {
    // What is told waits for the removals of the files before it, so that
    // the first file left is told first.
    auto leave = [&](const std::string& why) -> engine::AttributeEraseBatch::Finish {
        return [name, why, &notes, erased] {
            platform::NSLogf("Not removing %s: %s", platform::displayName(name).c_str(),
                             platform::displayName(why).c_str());
            if (notes.firstLeft.empty()) notes.firstLeft = name + ": " + why;
            *erased = false;
        };
    };
    auto stopped = [erased]() -> engine::AttributeEraseBatch::Finish { return [erased] { *erased = false; }; };
    notes.add(attributes);
    if (!attributes.complete()) return leave(attributes.leftText());
    const engine::OverwriteOutcome outcome = engine::overwriteWholeFile(fd, method, buffers, writer, abort);
    if (abort) return stopped();
    if (!outcome.complete()) return leave(outcome.stillGrowing ? engine::kStillGrowing : "overwriting it failed");
    // What another program set on it meanwhile goes as well, or keeps it.
    engine::eraseLateAttributes(fd, method, buffers, writer, abort, attributes);
    if (abort) return stopped();
    notes.add(attributes);
    if (!attributes.complete()) return leave(attributes.leftText());
    // Gone by name, it is looked at once more through a descriptor: what
    // was set in the moment before goes too, or is told.
    return [parentFd, name, fd, device, inode, method, &buffers, &writer, &abort, attributes = std::move(attributes),
            &notes, erased]() mutable {
        if (const int error = engine::unlinkErasedFile(parentFd, name, fd, device, inode, method, buffers, writer,
                                                       abort, attributes)) {
            const std::string why = error == ESTALE ? std::string(engine::kOtherFileTookItsName) : std::strerror(error);
            platform::NSLogf("Cannot remove %s: %s", name.c_str(), why.c_str());
            if (error == ESTALE && notes.firstLeft.empty()) notes.firstLeft = name + ": " + why;
            *erased = false;
            return;
        }
        notes.add(attributes);
        if (attributes.complete()) return;
        const std::string why = "removed, but not all erased: " + attributes.leftText();
        platform::NSLogf("Removed, not all erased: %s: %s", name.c_str(), why.c_str());
        if (notes.firstLeft.empty()) notes.firstLeft = name + ": " + why;
        *erased = false;
    };
}

// Erases the entry `name` of `parentFd`. A file to be overwritten joins
// `batch` (its attributes erased with those of the files beside it) and
// clears `*erased` should it stay; anything else waits for the files before
// it and answers for itself. `keep` holds `parentFd` open for the batch.
bool eraseEntry(int parentFd, const std::string& name, int method, const engine::PatternBuffers& buffers,
                engine::EraseWriter& writer, const engine::WalkMount& mount, const std::atomic<bool>& abort,
                EraseNotes& notes, engine::AttributeEraseBatch& batch, const std::shared_ptr<const Fd>& keep,
                const std::shared_ptr<bool>& erased) {
    auto settle = [&] {
        batch.run();
        return !abort;
    };
    struct stat st{};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    const bool joins = S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_dev == mount.device;
    if (!joins && !settle()) return false;
    if (S_ISLNK(st.st_mode)) return unlinkEntry(parentFd, name, false);
    // Another file system mounted (or a file bound) inside the tree is not ours.
    if (st.st_dev != mount.device) {
        platform::NSLogf("Not erasing %s: on another file system", platform::displayName(name).c_str());
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        auto folder = std::make_shared<const Fd>(engine::openSeenFolder(parentFd, name, st));
        if (!folder->valid()) return false;
        if (!engine::onMount(folder->get(), mount)) {
            platform::NSLogf("Not erasing %s: another mount", platform::displayName(name).c_str());
            return false;
        }
        bool all = true;
        const auto inside = std::make_shared<bool>(true);
        for (const std::string& entry : engine::sortedEntries(folder->get())) {
            if (abort) return false;
            all = eraseEntry(folder->get(), entry, method, buffers, writer, mount, abort, notes, batch, folder,
                             inside) &&
                  all;
        }
        if (!settle()) return false;
        return unlinkEntry(parentFd, name, true) && all && *inside;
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
            if (!settle()) return false;
            platform::NSLogf("Not erasing %s: it cannot be opened for overwriting",
                             platform::displayName(name).c_str());
            return false;
        }
        if (!engine::onMount(file.get(), mount)) {
            if (!settle()) return false;
            platform::NSLogf("Not erasing %s: another mount", platform::displayName(name).c_str());
            return false;
        }
        if (opened.st_nlink == 1) {
            const int flags = ::fcntl(file.get(), F_GETFL);
            if (flags != -1) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
            batch.add(
                std::move(file), opened.st_dev, method,
                [parentFd, name, method, &buffers, &writer, &abort, &notes, erased, device = opened.st_dev,
                 inode = opened.st_ino](int fd, engine::AttributeEraseOutcome& attributes) {
                    return finishErase(parentFd, name, fd, device, inode, method, buffers, writer, abort, attributes,
                                       notes, erased);
                },
                keep, 1);
            return true;
        }
        if (!settle()) return false;
    }
    return unlinkEntry(parentFd, name, false);
}

}  // namespace

std::optional<std::string> unacceptablePath(const std::string& path) {
    if (path.empty()) return "an empty path";
    if (path.find('\0') != std::string::npos) return "a path with a zero byte inside it";
    if (path.front() != '/') return "a relative path";
    std::vector<std::string> parts = engine::pathComponents(path);
    if (parts.empty()) return "the root folder itself";
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; }))
        return "a path that climbs with \"..\"";
    return std::nullopt;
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
    if (auto why = unacceptablePath(path)) {
        *refusal = "not served: " + *why;
        return std::nullopt;
    }
    const std::vector<std::string> parts = engine::pathComponents(path);
    // The home's real path as well: the application sends paths below its
    // home resolved (/home -> /var/home, a link of root's).
    if (home.served())
        for (const std::string* spelling : {&home.given, &home.real})
            if (auto below = strictlyInside(parts, *spelling)) return ServedPath{path, home.folder, std::move(*below), true};
    static const auto root = std::make_shared<const Fd>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    bool system = false;
    for (const std::string& folder : cleanedSystemFolders()) system = system || strictlyInside(parts, folder);
    for (const std::string& entry : cleanedSystemEntries())
        system = system || parts == engine::pathComponents(entry) || strictlyInside(parts, entry);
    if (system && root->valid()) return ServedPath{path, root, parts, false};
    if (!home.served() && (strictlyInside(parts, home.given) || strictlyInside(parts, home.real)))
        *refusal = "the home folder is not served: " + home.refusal;
    else
        *refusal = "outside the user's home and the cleaned system folders";
    return std::nullopt;
}

std::optional<OpenedPath> openServedPath(const ServedPath& path, std::string* refusal) {
    if (path.below.empty() || !path.start || !path.start->valid()) {
        *refusal = "nothing to act on";
        return std::nullopt;
    }
    // The request's own spelling of the folders reached, for the reasons.
    const std::vector<std::string> spelled = engine::pathComponents(path.path);
    const std::size_t above = spelled.size() >= path.below.size() ? spelled.size() - path.below.size() : 0;
    auto shown = [&](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < above + depth && i < spelled.size(); ++i) text += "/" + spelled[i];
        return text.empty() ? std::string("/") : text;
    };
    engine::WalkMount home;
    if (path.inHome && !engine::mountOf(path.start->get(), home)) {
        *refusal = "the mount of the home folder cannot be told";
        return std::nullopt;
    }
    const char* otherMount = " lies on another mount than the home folder (a file system or a bind mount "
                             "inside it), which is not the user's to change";
    Fd current(::fcntl(path.start->get(), F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) {
        *refusal = "the starting folder cannot be opened: " + engine::errorText(errno);
        return std::nullopt;
    }
    for (std::size_t i = 0; i + 1 < path.below.size(); ++i) {
        Fd next(::openat(current.get(), path.below[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // A link opened with O_PATH|O_NOFOLLOW|O_DIRECTORY fails with ENOTDIR.
            *refusal = shown(i + 1) + (errno == ENOTDIR || errno == ELOOP
                                           ? std::string(" is a link or not a folder, and is not followed")
                                           : " cannot be reached: " + engine::errorText(errno));
            return std::nullopt;
        }
        if (path.inHome && !engine::onMount(next.get(), home)) {
            *refusal = shown(i + 1) + otherMount;
            return std::nullopt;
        }
        current = std::move(next);
    }
    const std::string& name = path.below.back();
    // A mount point named itself: what is mounted there is another mount's.
    if (path.inHome && !engine::entryOnMount(current.get(), name, home)) {
        *refusal = shown(path.below.size()) + otherMount;
        return std::nullopt;
    }
    OpenedPath opened;
    opened.path = path.path;
    opened.mount = path.inHome ? home : engine::holderMount(current.get());
    opened.parent = std::make_shared<const Fd>(std::move(current));
    opened.name = name;
    return opened;
}

bool removePath(const OpenedPath& path, const std::atomic<bool>& abort, std::string* why) {
    int error = 0;
    const bool removed = engine::removeTree(path.parent->get(), path.name, path.mount, &abort, &error);
    if (removed) return true;
    std::string reason = abort                ? std::string("the removal was stopped")
                         : error == EXDEV    ? std::string("another mount lies in it and is left alone")
                         : error != 0        ? engine::errorText(error)
                                             : std::string("not all of it could be removed");
    platform::NSLogf("Cannot remove all of %s: %s", platform::displayName(path.path).c_str(), reason.c_str());
    if (why) *why = std::move(reason);
    return false;
}

bool erasePath(const OpenedPath& path, int method, const engine::PatternBuffers& buffers,
               const std::atomic<bool>& abort, std::string* why, engine::EraseWriter* writer) {
    EraseNotes notes;
    engine::EraseWriter& eraseWriter = writer ? *writer : engine::PosixEraseWriter::shared();
    const auto fileErased = std::make_shared<bool>(true);
    bool erased;
    {
        engine::AttributeEraseBatch batch(buffers, eraseWriter, abort);
        erased = eraseEntry(path.parent->get(), path.name, method, buffers, eraseWriter, path.mount, abort, notes,
                            batch, path.parent, fileErased);
        // A file let go by a stop was not erased.
        erased = batch.run() && erased && *fileErased;
    }
    for (const std::string& note : notes.once)
        platform::NSLogf("Erasing %s: %s", platform::displayName(path.path).c_str(), note.c_str());
    if (erased) return true;
    if (why) {
        if (abort)
            *why = "the erasure was stopped";
        else if (!notes.firstLeft.empty())
            *why = "not all of it could be erased (" + notes.firstLeft + ")";
        else
            *why = "not all of it could be erased (the helper tool's log names what stayed)";
        for (const std::string& note : notes.once) *why += " " + note;
    }
    return false;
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
