#include "Paths.h"

#include "Log.h"

#include <cerrno>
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

// Why the user's link at ~/Library is not followed, or empty when it may be:
// its target must be a folder that is neither the home, a folder above it,
// nor inside the Trash (which the clean empties).
std::string libraryLinkRefusal(const fs::path& home, const fs::path& target) {
    if (target.empty()) return "its target cannot be reached";
    if (isPathInside(home, target)) return "its target is the home folder or a folder above it";
    if (isPathInside(target, home / kTrashName)) return "its target lies in the Trash";
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "its target is no folder";
    return {};
}

}  // namespace

fs::path userLibraryDirectory() {
    static std::mutex& mutex = *new std::mutex;
    static fs::path& homeSeen = *new fs::path;
    static fs::path& library = *new fs::path;
    const fs::path home = homeDirectory();
    const fs::path given = home / "Library";
    std::lock_guard lock(mutex);
    if (home == homeSeen) return library;
    struct stat st {};
    // Nothing there yet decides nothing: the folder may be made later.
    if (::lstat(given.c_str(), &st) != 0) return given;
    homeSeen = home;
    library = given;
    if (!S_ISLNK(st.st_mode)) return library;
    const fs::path target = realPath(given, nullptr);
    std::string refusal = st.st_uid != ::getuid() ? "the link is not the user's own" : libraryLinkRefusal(home, target);
    if (refusal.empty()) {
        library = target;
        return library;
    }
    NSLogf("The Library folder %s is a symbolic link that is not followed: %s; nothing in it is cleaned",
           given.c_str(), refusal.c_str());
    return library;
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
