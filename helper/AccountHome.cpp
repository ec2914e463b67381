#include "AccountHome.h"

#include "ErrorText.h"
#include "Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helper {

namespace {

using engine::Fd;
namespace fs = std::filesystem;

// As many links as the kernel follows on one path.
constexpr int kMostLinks = 40;

// Only group and other write bits are looked at, so a sticky folder writable by all still counts
// as writable.
bool writableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The home folder of `uid` in an account database file.
std::optional<std::string> homeInFile(std::FILE* file, uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The first entry with the uid answers; the loop ends at the file's end or on any read
    // failure, which answers nullopt.
    while (::fgetpwent_r(file, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        if (found->pw_uid == uid) return std::string(found->pw_dir ? found->pw_dir : "");
    return std::nullopt;
}

// The account's home folder as the account database spells it; nullopt with
// the reason in `refusal` when there is none to trust.
std::optional<std::string> accountEntry(uid_t uid, std::string* refusal) {
    if (platform::systemRoot() != "/") {
        const fs::path database = platform::systemPath("/etc/passwd");
        // A link in the file's place fails with ELOOP and is refused; O_NONBLOCK keeps a FIFO from
        // hanging the open until S_ISREG turns it away.
        const int fd = ::open(database.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st{};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != systemOwner() ||
                writableByOthers(st)) {
                ::close(fd);
                *refusal = "the account database " + database.string() + " is not root's alone";
                return std::nullopt;
            }
            // On success the FILE owns the descriptor and fclose closes it, so close is called
            // only when fdopen fails.
            std::FILE* file = ::fdopen(fd, "re");
            if (!file) {
                ::close(fd);
                *refusal = "the account database cannot be read";
                return std::nullopt;
            }
            auto home = homeInFile(file, uid);
            std::fclose(file);
            if (!home) *refusal = "the account is unknown";
            return home;
        }
        if (errno != ENOENT) {
            *refusal = "the account database cannot be read: " + engine::errorText(errno);
            return std::nullopt;
        }
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        *refusal = "the account is unknown";
        return std::nullopt;
    }
    return std::string(found->pw_dir ? found->pw_dir : "");
}

// Joins the names reached under the root, e.g. root "/r" and folders var, home gives
// "/r/var/home".
std::string spelled(const fs::path& root, const std::vector<std::pair<Fd, std::string>>& folders) {
    fs::path path = root;
    for (const auto& folder : folders) path /= folder.second;
    return path.lexically_normal().string();
}

}  // namespace

uid_t systemOwner() {
    const fs::path root = platform::systemRoot();
    if (root == "/") return 0;
    struct stat st{};
    return ::stat(root.c_str(), &st) == 0 ? st.st_uid : 0;
}

AccountHome accountHome(uid_t uid) {
    AccountHome home;
    const std::optional<std::string> entry = accountEntry(uid, &home.refusal);
    if (!entry) return home;
    if (entry->empty() || entry->front() != '/') {
        home.refusal = "the account names no home folder";
        return home;
    }
    const fs::path root = platform::systemRoot();
    home.given = platform::systemPath(*entry).lexically_normal().string();
    // lexically_normal keeps a trailing separator ("/home/ann/" stays so), which is dropped here;
    // "/" alone is kept.
    if (home.given.size() > 1 && home.given.back() == '/') home.given.pop_back();
    std::deque<std::string> pending;
    for (std::string& part : engine::pathComponents(*entry)) {
        // Refused before any walking, so any ".." met in the loop comes from a link's target.
        if (part == "..") {
            home.refusal = "the home folder " + *entry + " climbs with \"..\"";
            return home;
        }
        pending.push_back(std::move(part));
    }
    auto refuse = [&home](const std::string& why) {
        home.refusal = why;
        return home;
    };

    const uid_t owner = systemOwner();
    const Fd base(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st{};
    if (!base.valid() || ::fstat(base.get(), &st) != 0)
        return refuse("the root folder cannot be opened: " + engine::errorText(errno));
    if (st.st_uid != owner) return refuse(root.string() + " is not owned by root");
    if (writableByOthers(st)) return refuse(root.string() + " is writable by others than root");

    // The folders reached so far below the root, each with its name.
    std::vector<std::pair<Fd, std::string>> folders;
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == "..") {
            if (!folders.empty()) folders.pop_back();
            continue;
        }
        const int at = folders.empty() ? base.get() : folders.back().first.get();
        const std::string shown = (fs::path(spelled(root, folders)) / name).string();
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return refuse(shown + " cannot be reached: " + engine::errorText(errno));
        // Example: "/home/ann" with /home a root-owned link to "var/home" turns pending into var,
        // home, ann; real becomes <root>/var/home/ann.
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != owner) return refuse(shown + " is a link not owned by root");
            if (++links > kMostLinks) return refuse(shown + ": too many links");
            std::vector<char> target(PATH_MAX + 1);
            const ssize_t n = ::readlinkat(at, name.c_str(), target.data(), target.size());
            // A result filling the whole buffer may be truncated, so it is refused rather than
            // followed.
            if (n <= 0 || std::size_t(n) >= target.size()) return refuse(shown + ": its link cannot be read");
            const std::string text(target.data(), std::size_t(n));
            if (text.front() == '/') folders.clear();
            const std::vector<std::string> parts = engine::pathComponents(text);
            pending.insert(pending.begin(), parts.begin(), parts.end());
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return refuse(shown + " is not a folder");
        // Reopening and comparing device and inode with the fstatat result catches the entry being
        // swapped between the two calls.
        Fd next(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened{};
        if (!next.valid() || ::fstat(next.get(), &opened) != 0 || opened.st_dev != st.st_dev ||
            opened.st_ino != st.st_ino)
            return refuse(shown + " changed while it was looked at");
        // A folder above the home: whoever may write in it may replace what
        // follows, the home's own entry included.
        if (!pending.empty()) {
            // Only folders above the home are checked here; the home's own owner and mode are not.
            if (st.st_uid != owner) return refuse(shown + " is not owned by root");
            if (writableByOthers(st)) return refuse(shown + " is writable by others than root");
        }
        folders.emplace_back(std::move(next), name);
    }
    // Reached when the entry is "/" or its links lead back to the root.
    if (folders.empty()) return refuse("the home folder is the root folder");
    home.real = spelled(root, folders);
    // Only the last folder's descriptor is kept; the ones above it close as the vector goes out of
    // scope.
    home.folder = std::make_shared<const Fd>(std::move(folders.back().first));
    return home;
}

}  // namespace helper
