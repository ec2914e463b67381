/*
 * Moves a file into the real user's trash folder at the top of its volume, ".Trash-" plus the user
 * id, with "files" and "info" inside. volumeTop picks that top as the deepest mount point
 * enclosing the path. moveIntoVolumeTrash opens each folder without following links, claims a free
 * name by creating its info file exclusively, then renames the file in without replacing anything.
 * Failures come back as errno values, and 0 means the file was moved.
 */
#include "VolumeTrash.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Clock.h"
#include "NoFollowWalk.h"
#include "Paths.h"

namespace pellowin {

namespace fs = std::filesystem;

namespace {

// Compares whole components, so /mnt/usb2/x is not under /mnt/usb; an empty component of top, left
// by a trailing separator, is skipped.
bool isUnder(const fs::path& path, const fs::path& top) {
    auto p = path.begin();
    for (auto t = top.begin(); t != top.end(); ++t, ++p) {
        if (t->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *t) return false;
    }
    return true;
}

// The folder `name` of `parentFd`, made with mode 0700 when missing, opened
// without following a link, and only when it is a folder the user owns.
engine::Fd ownedFolder(int parentFd, const char* name, int* error) {
    // An existing entry is accepted here; the checks after opening decide whether it will do.
    if (mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return engine::Fd();
    }
    engine::Fd folder(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        *error = errno;  // ENOTDIR or ELOOP for a link
        return engine::Fd();
    }
    struct stat st {};
    // Checked on the opened descriptor, so type and owner are those of what was opened; an owner
    // other than the real user gives EPERM.
    if (fstat(folder.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        *error = EPERM;
        return engine::Fd();
    }
    return folder;
}

// Every byte except letters, digits and "/-_.~" becomes % and two upper-case hex digits: a space
// becomes %20.
std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Carries on after short writes and interrupted calls; a write of zero bytes fails and may leave
// errno untouched.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::vector<fs::path> mountTops(const std::vector<platform::MountEntry>& table) {
    std::vector<fs::path> tops;
    for (const platform::MountEntry& entry : table) tops.push_back(platform::machinePath(entry.mountPoint));
    return tops;
}

// The enclosing top with the most components wins, the later one on a tie: /home/u/f with tops /
// and /home gives /home; no enclosing top gives nullopt.
std::optional<fs::path> volumeTop(const fs::path& path, const std::vector<fs::path>& tops) {
    std::optional<fs::path> best;
    for (const fs::path& top : tops)
        if (isUnder(path, top) && (!best || std::distance(top.begin(), top.end()) >=
                                                std::distance(best->begin(), best->end())))
            best = top;
    return best;
}

std::string trashInfoText(const fs::path& path, const fs::path& top) {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + percentEncoded(path.lexically_relative(top).string()) + "\nDeletionDate=" + date +
           "\n";
}

// "photo.jpg" with 2 gives "photo 2.jpg", and "a.tar.gz" gives "a.tar 2.gz"; a name with no dot,
// or only a leading one, gets " 2" at its end.
std::string numberedName(const std::string& name, int n) {
    const std::size_t dot = name.find_last_of('.');
    const std::string suffix = " " + std::to_string(n);
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS means the flag is unsupported; any other failure, EEXIST included, is
    // returned with errno set.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: look first, then rename.
    struct stat st {};
    if (fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
}

int moveIntoVolumeTrash(int fromDir, const std::string& name, const fs::path& path, const fs::path& top) {
    const std::string trashName = ".Trash-" + std::to_string(getuid());
    const engine::ParentFolders topFolder = engine::openParentFolders((top / trashName).string());
    if (!topFolder.parent.valid()) return topFolder.error ? topFolder.error : ENOENT;
    int error = 0;
    const engine::Fd trash = ownedFolder(topFolder.parent.get(), trashName.c_str(), &error);
    if (!trash.valid()) return error;
    const engine::Fd files = ownedFolder(trash.get(), "files", &error);
    if (!files.valid()) return error;
    const engine::Fd info = ownedFolder(trash.get(), "info", &error);
    if (!info.valid()) return error;

    const std::string infoText = trashInfoText(path, top);
    // Names are tried as given, then numbered from 2 up to 9999; when every one is taken the
    // result is EEXIST.
    for (int n = 1; n < 10000; ++n) {
        const std::string target = n == 1 ? name : numberedName(name, n);
        const std::string infoName = target + ".trashinfo";
        // The info file comes first and claims the name.
        const engine::Fd infoFile(
            openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST) continue;
            return errno;
        }
        if (!writeAll(infoFile.get(), infoText)) {
            // A zero-byte write can leave errno at 0, so EIO is reported instead.
            const int failed = errno ? errno : EIO;
            // The half-written info file is removed so that its name is not left claimed.
            unlinkat(info.get(), infoName.c_str(), 0);
            return failed;
        }
        if (renameNoReplace(fromDir, name, files.get(), target)) return 0;
        const int failed = errno;
        unlinkat(info.get(), infoName.c_str(), 0);
        // A name already taken in files moves on to the next number; any other failure ends the
        // move.
        if (failed != EEXIST) return failed;
    }
    return EEXIST;
}

}  // namespace pellowin
