#include "Paths.h"

#include "Log.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTrashName = ".Trash";

// The value of an environment variable, or empty when unset. Read on every
// call: tests move HOME and both roots between cases.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The password database's home folder for the real user, for the rare start
// without HOME (a service, a stripped environment).
fs::path passwordHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    if (found && found->pw_dir && *found->pw_dir) return found->pw_dir;
    return "/";
}

// Lexically normal form without a trailing separator ("/a/b/" -> "/a/b"),
// so that two spellings of one folder compare equal element by element.
fs::path normalised(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

// HOME as given, or the password database's when HOME is unset or empty.
fs::path givenHome() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    return passwordHome();
}

fs::path realPath(const fs::path& path, int* error) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        if (error) *error = errno;
        return {};
    }
    if (error) *error = 0;
    return real.get();
}

}  // namespace

// The remembered answers below are never destroyed: a detached worker may
// still ask for the home while the process ends and runs its destructors.
fs::path homeDirectory() {
    static std::mutex& mutex = *new std::mutex;
    static fs::path& given = *new fs::path;
    static fs::path& resolved = *new fs::path;
    const fs::path home = givenHome();
    std::lock_guard lock(mutex);
    if (home == given && !resolved.empty()) return resolved;
    const fs::path real = realPath(home, nullptr);
    if (real.empty()) return home;
    given = home;
    resolved = real;
    return resolved;
}

namespace {

// The folders the program cleans: their content is removed (or, for the
// preferences, rewritten), so a Library inside one would be cleaned with it.
// Spelled from the home, from ~/Library as the home holds it, or from the
// system root.
enum class Base { Home, Library, System };
struct CleanedFolder {
    Base base;
    const char* path;
};
constexpr CleanedFolder kCleanedFolders[] = {
    {Base::Home, kTrashName},
    {Base::Library, "Caches"},
    {Base::Library, "Logs"},
    {Base::Library, "Preferences"},
    {Base::Library, "Cookies"},
    {Base::Library, "Safari"},
    {Base::Library, "Application Support/Firefox"},
    {Base::Library, "Application Support/Google"},
    {Base::Library, "Application Support/com.operasoftware.Opera"},
    {Base::Library, "Mail"},
    {Base::Library, "Containers/com.apple.mail"},
    {Base::Library, "Internet Plug-Ins"},
    {Base::Library, "LaunchAgents"},
    {Base::System, "/Library/Dictionaries"},
    {Base::System, "/Library/Internet Plug-Ins"},
    {Base::System, "/Library/QuickLook"},
    {Base::System, "/Library/Spotlight"},
    {Base::System, "/Library/StartupItems"},
    {Base::System, "/Library/LaunchAgents"},
    {Base::System, "/Library/LaunchDaemons"},
};

// Whether `target` (a real path) lies in `folder` as spelled, or in the
// folder it really is when a link lies on its way.
bool liesIn(const fs::path& target, const fs::path& folder) {
    if (isPathInside(target, folder)) return true;
    const fs::path real = realPath(folder, nullptr);
    return !real.empty() && isPathInside(target, real);
}

// Why `target` may not be taken as the Library of `home`, or empty when it
// may: it must be a folder that is neither the home, a folder above it, nor
// inside a folder the program cleans.
std::string libraryLinkRefusal(const fs::path& home, const fs::path& target) {
    if (target.empty()) return "its target cannot be reached";
    if (isPathInside(home, target)) return "its target is the home folder or a folder above it";
    for (const CleanedFolder& cleaned : kCleanedFolders) {
        const fs::path folder = cleaned.base == Base::Home      ? home / cleaned.path
                                : cleaned.base == Base::Library ? home / "Library" / cleaned.path
                                                                : systemPath(cleaned.path);
        if (liesIn(target, folder))
            return "its target lies in " + folder.string() + ", a folder the program cleans";
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "its target is no folder";
    return {};
}

// The Library as resolved for one home, with the identity (device, inode) of
// what it was resolved from. Never destroyed, like the home's.
struct LibraryState {
    std::mutex mutex;
    fs::path homeSeen;  // empty: nothing resolved yet
    fs::path library;
    // ~/Library is compared following a link (a plain folder or a link
    // followed) or as the link itself (a link not followed); a handed Library
    // is compared only as itself.
    bool followGiven = true;
    bool handed = false;
    dev_t device = 0;
    ino_t inode = 0;
    // What a link not followed holds: a link made anew in its place may get
    // the same inode.
    fs::path linkText;
    // Why ~/Library no longer leads to `library`, once that was seen: kept
    // for the rest of the run, so that a Library moved back in the meantime
    // is refused all the same.
    std::string moved;
    bool movedLogged = false;
};

fs::path linkTextOf(const fs::path& link) {
    std::error_code ec;
    fs::path text = fs::read_symlink(link, ec);
    return ec ? fs::path() : text;
}

LibraryState& libraryState() {
    static LibraryState& state = *new LibraryState;
    return state;
}

// Makes `library` (as `st` describes it) the Library resolved for `home`.
void recordLibrary(LibraryState& state, const fs::path& home, const fs::path& library, const struct stat& st,
                   bool handed) {
    state.homeSeen = home;
    state.library = library;
    state.handed = handed;
    state.followGiven = true;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.linkText.clear();
    state.moved.clear();
    state.movedLogged = false;
}

std::string describeIdentityChange(const fs::path& path, const struct stat& now, const LibraryState& state) {
    if (now.st_dev == state.device && now.st_ino == state.inode) return {};
    const fs::path real = realPath(path, nullptr);
    return "it now leads to " + (real.empty() ? path : real).string() + " instead of " + state.library.string();
}

}  // namespace

fs::path userLibraryDirectory() {
    LibraryState& state = libraryState();
    const fs::path home = homeDirectory();
    const fs::path given = home / "Library";
    std::lock_guard lock(state.mutex);
    if (home == state.homeSeen) return state.library;
    struct stat st {};
    // Nothing there yet decides nothing: the folder may be made later.
    if (::lstat(given.c_str(), &st) != 0) return given;
    recordLibrary(state, home, given, st, false);
    if (!S_ISLNK(st.st_mode)) return state.library;
    const fs::path target = realPath(given, nullptr);
    std::string refusal = st.st_uid != ::getuid() ? "the link is not the user's own" : libraryLinkRefusal(home, target);
    struct stat targetStat {};
    if (refusal.empty() && ::lstat(target.c_str(), &targetStat) != 0) refusal = "its target cannot be reached";
    if (refusal.empty()) {
        state.library = target;
        state.device = targetStat.st_dev;
        state.inode = targetStat.st_ino;
        return state.library;
    }
    state.followGiven = false;
    state.linkText = linkTextOf(given);
    NSLogf("The Library folder %s is a symbolic link that is not followed: %s; nothing in it is cleaned",
           given.c_str(), refusal.c_str());
    return state.library;
}

namespace {

// Why ~/Library no longer leads to the folder resolved, looked at now; the
// state's lock is held.
std::string movedNow(const LibraryState& state, const fs::path& given) {
    struct stat now {};
    if (!state.handed) {
        if ((state.followGiven ? ::stat(given.c_str(), &now) : ::lstat(given.c_str(), &now)) != 0)
            return std::string("it no longer leads to a folder (") + std::strerror(errno) + ") instead of " +
                   state.library.string();
        if (std::string change = describeIdentityChange(given, now, state); !change.empty()) return change;
        if (!state.followGiven && linkTextOf(given) != state.linkText)
            return "it now leads to " + linkTextOf(given).string() + " instead of " + state.library.string();
    }
    // The folder itself, renamed away and another made in its place.
    if (::lstat(state.library.c_str(), &now) != 0)
        return state.library.string() + " is gone (" + std::strerror(errno) + ")";
    if (now.st_dev != state.device || now.st_ino != state.inode)
        return state.library.string() + " is no longer the folder it was";
    return {};
}

}  // namespace

std::string libraryMovedSinceResolved() {
    userLibraryDirectory();  // resolves it when it has come since
    LibraryState& state = libraryState();
    const fs::path home = homeDirectory();
    std::lock_guard lock(state.mutex);
    if (home != state.homeSeen) return {};
    if (state.moved.empty()) state.moved = movedNow(state, home / "Library");
    return state.moved;
}

int openResolvedLibrary() {
    if (!libraryMovedSinceResolved().empty()) return -1;
    LibraryState& state = libraryState();
    const fs::path home = homeDirectory();
    std::lock_guard lock(state.mutex);
    if (home != state.homeSeen) return -1;
    const int fd = ::open(state.library.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != state.device || st.st_ino != state.inode) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string libraryWriteRefusal() {
    const std::string moved = libraryMovedSinceResolved();
    if (moved.empty()) return {};
    const fs::path given = homeDirectory() / "Library";
    const std::string refusal = "~/Library (" + given.string() + ") is not the folder this run resolved: " + moved;
    LibraryState& state = libraryState();
    std::lock_guard lock(state.mutex);
    if (!state.movedLogged) {
        state.movedLogged = true;
        NSLogf("%s; nothing more is written in it, nor read from it, until the program starts again",
               refusal.c_str());
    }
    return refusal;
}

std::string libraryWriteRefusalFor(const fs::path& path) {
    const fs::path home = homeDirectory();
    LibraryState& state = libraryState();
    {
        std::lock_guard lock(state.mutex);
        if (state.homeSeen.empty() || state.homeSeen != home) return {};
        if (!isPathInside(path, state.library) && !isPathInside(path, state.homeSeen / "Library")) return {};
    }
    return libraryWriteRefusal();
}

std::string handedLibraryEnvironment() {
    const fs::path library = userLibraryDirectory();
    const fs::path home = homeDirectory();
    LibraryState& state = libraryState();
    std::lock_guard lock(state.mutex);
    const bool resolved = home == state.homeSeen;
    return std::string(kHandedLibraryVariable) + "=" + (resolved ? library.string() : std::string());
}

std::string useLibrary(const fs::path& folder) {
    if (folder.empty() || !folder.is_absolute()) return "it is no absolute path";
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return std::string("it cannot be reached (") + std::strerror(errno) + ")";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is no folder";
    if (st.st_uid != ::getuid()) return "it is not the user's own";
    const fs::path real = realPath(folder, nullptr);
    if (real.empty() || real != normalised(folder)) return "a symbolic link lies on its way";
    const fs::path home = homeDirectory();
    if (std::string refusal = libraryLinkRefusal(home, real); !refusal.empty()) return refusal;
    LibraryState& state = libraryState();
    std::lock_guard lock(state.mutex);
    recordLibrary(state, home, real, st, true);
    return {};
}

HandedLibrary takeHandedLibrary() {
    HandedLibrary taken;
    const char* value = std::getenv(kHandedLibraryVariable);
    if (!value) return taken;
    taken.folder = value;
    ::unsetenv(kHandedLibraryVariable);
    if (taken.folder.empty()) return taken;
    taken.handed = true;
    taken.refusal = useLibrary(taken.folder);
    return taken;
}

fs::path applicationSupportDirectory() { return userLibraryDirectory() / "Application Support"; }
fs::path cachesDirectory() { return userLibraryDirectory() / "Caches"; }
fs::path preferencesDirectory() { return userLibraryDirectory() / "Preferences"; }
fs::path logsDirectory() { return userLibraryDirectory() / "Logs"; }
fs::path launchAgentsDirectory() { return userLibraryDirectory() / "LaunchAgents"; }
fs::path cookiesDirectory() { return userLibraryDirectory() / "Cookies"; }
fs::path trashDirectory() { return homeDirectory() / kTrashName; }

fs::path resolvedHomeDirectory(int* error) { return realPath(givenHome(), error); }

fs::path inResolvedHome(const fs::path& path) {
    const fs::path given = normalised(givenHome());
    if (!path.is_absolute() || !isPathInside(path, given)) return path;
    const fs::path inside = normalised(path).lexically_relative(given);
    return inside.empty() || inside == "." ? homeDirectory() : homeDirectory() / inside;
}

bool isSameHome(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return false;
    const fs::path realA = realPath(a, nullptr), realB = realPath(b, nullptr);
    if (!realA.empty() && !realB.empty()) return realA == realB;
    return normalised(a) == normalised(b);
}

fs::path resolvedTrashDirectory(int* error) {
    const fs::path home = resolvedHomeDirectory(error);
    return home.empty() ? home : home / kTrashName;
}

namespace {

fs::path rootFrom(const char* variable) {
    std::string root = environment(variable);
    if (root.empty()) return "/";
    return normalised(root);
}

fs::path pathUnder(const char* variable, std::string_view absolute) {
    // Anchoring at "/" before normalising keeps "..": "/../etc" is "/etc",
    // so a location can never climb out of the root put in front of it.
    fs::path anchored = normalised(fs::path("/") / fs::path(absolute).relative_path());
    std::string root = environment(variable);
    if (root.empty()) return anchored;
    fs::path inside = anchored.relative_path();
    fs::path base = normalised(root);
    return inside.empty() ? base : base / inside;
}

constexpr const char* kLayoutRoot = "OSTRELLE_ROOT";
constexpr const char* kMachineRoot = "OSTRELLE_SYSTEM_ROOT";

}  // namespace

fs::path systemRoot() { return rootFrom(kLayoutRoot); }
fs::path systemPath(std::string_view absolute) { return pathUnder(kLayoutRoot, absolute); }

fs::path machineRoot() { return rootFrom(kMachineRoot); }
fs::path machinePath(std::string_view absolute) { return pathUnder(kMachineRoot, absolute); }
bool machineIsFixture() { return !environment(kMachineRoot).empty(); }

bool isPathInside(const fs::path& candidate, const fs::path& folder) {
    // An empty folder would hold everything; an empty candidate names nothing.
    if (candidate.empty() || folder.empty()) return false;
    std::error_code ec;
    fs::path c = fs::absolute(candidate, ec);
    if (ec) c = candidate;
    fs::path f = fs::absolute(folder, ec);
    if (ec) f = folder;
    c = normalised(c);
    f = normalised(f);
    // Element by element, so "/a/bc" is not inside "/a/b".
    auto ci = c.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++ci) {
        if (ci == c.end() || *ci != *fi) return false;
    }
    return true;
}

}  // namespace platform
