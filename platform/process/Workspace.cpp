#include "Workspace.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Bundle.h"
#include "Paths.h"
#include "Process.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex g_procRootMutex;
fs::path g_procRoot = "/proc";

fs::path procRoot() {
    std::lock_guard lock(g_procRootMutex);
    return g_procRoot;
}

// The browsers have no bundles on Linux: they are known by process name.
// Safari has no Linux build, so its identifier has no names at all.
const std::map<std::string, std::vector<std::string>>& browserProcessNames() {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"com.apple.Safari", {}},
        {"org.mozilla.firefox", {"firefox", "firefox-esr"}},
        {"com.google.Chrome", {"chrome", "google-chrome", "chromium"}},
        {"com.operasoftware.Opera", {"opera"}},
    };
    return table;
}

// The process ids under the proc root, in increasing order.
std::vector<pid_t> listPids(const fs::path& root) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.size() > 9 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long pid = std::stol(name);
        if (pid > 0) pids.push_back(pid_t(pid));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// What /proc/<pid>/exe points at, without the " (deleted)" the kernel adds
// when the file has been replaced or removed since the program started.
fs::path executableOf(const fs::path& root, pid_t pid) {
    const fs::path link = root / std::to_string(pid) / "exe";
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size()) return {};
    target.resize(size_t(n));
    static const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return target;
}

// Whether the process belongs to this user's session: it runs as our user and,
// where its environment can be read, with our home folder (in any spelling
// that resolves to it). Programs of another
// home keep their own settings and tag store, so to us they are another
// session (as another login session is on the desktop this suite came from),
// and we never quit or count them.
bool inOurSession(const fs::path& root, pid_t pid) {
    struct stat st {};
    if (::stat((root / std::to_string(pid)).c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
    const char* ourHome = std::getenv("HOME");
    if (!ourHome) return true;
    std::ifstream in(root / std::to_string(pid) / "environ", std::ios::binary);
    if (!in) return true;
    bool any = false;
    for (std::string entry; std::getline(in, entry, '\0');) {
        any = true;
        if (entry.rfind("HOME=", 0) == 0) return isSameHome(entry.substr(5), ourHome);
    }
    // An environment that reads empty belongs to a process in the middle of
    // starting a program (its name and executable are new, its environment
    // not yet there) or ending: whose it is cannot be told yet, and a quit
    // sent now could reach another home's program as it starts.
    return any;
}

// Whether the process's environment can be read and names `home` as HOME,
// in any spelling of it: through a link, with a trailing slash.
bool servesHome(const fs::path& root, pid_t pid, const fs::path& home) {
    std::ifstream in(root / std::to_string(pid) / "environ", std::ios::binary);
    if (!in) return false;
    for (std::string entry; std::getline(in, entry, '\0');) {
        if (entry.rfind("HOME=", 0) == 0) return isSameHome(entry.substr(5), home);
    }
    return false;
}

// The process name (at most 15 bytes), read with one open and one read: a
// look for a browser reads it for every process on the machine.
std::string commandNameOf(const fs::path& root, pid_t pid) {
    const int fd = ::open((root / std::to_string(pid) / "comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return {};
    std::string name(buffer, std::size_t(n));
    if (const std::size_t end = name.find('\n'); end != std::string::npos) name.resize(end);
    return name;
}

// X.app for an executable at X.app/Contents/MacOS/<name>; empty otherwise.
fs::path bundleOfExecutable(const fs::path& executable) {
    const fs::path macOS = executable.parent_path();
    const fs::path contents = macOS.parent_path();
    const fs::path bundle = contents.parent_path();
    if (executable.filename().empty() || macOS.filename() != "MacOS" || contents.filename() != "Contents" ||
        bundle.extension() != ".app")
        return {};
    return bundle;
}

bool signalIfUnchanged(const RunningApplication& app, int sig) {
    // pid 0 and negative pids name whole process groups for kill().
    if (app.pid <= 0 || app.executable.empty()) return false;
    if (executableOf(procRoot(), app.pid) != app.executable) return false;
    return ::kill(app.pid, sig) == 0;
}

}  // namespace

void Workspace::setProcRoot(const fs::path& root) {
    std::lock_guard lock(g_procRootMutex);
    g_procRoot = root;
}

std::optional<pid_t> Workspace::launchApplication(const fs::path& bundlePath,
                                                  const std::vector<std::string>& extraEnvironment) {
    const Bundle bundle(bundlePath);
    if (!bundle.isValid()) return std::nullopt;
    const fs::path executable = bundle.executablePath();
    if (executable.empty()) return std::nullopt;
    return launchDetached({executable.string()}, extraEnvironment);
}

std::vector<RunningApplication> Workspace::runningApplications(const std::string& bundleIdentifier) {
    std::vector<RunningApplication> found;
    if (bundleIdentifier.empty()) return found;
    const fs::path root = procRoot();
    const auto& browsers = browserProcessNames();

    if (browsers.count(bundleIdentifier) != 0) return runningBrowsers({bundleIdentifier});

    // Info.plist is read once per bundle for the whole scan.
    std::map<fs::path, std::string> identifierOfBundle;
    for (pid_t pid : listPids(root)) {
        const fs::path executable = executableOf(root, pid);
        if (executable.empty()) continue;
        const fs::path bundlePath = bundleOfExecutable(executable);
        if (bundlePath.empty() || !inOurSession(root, pid)) continue;
        auto cached = identifierOfBundle.find(bundlePath);
        if (cached == identifierOfBundle.end())
            cached = identifierOfBundle.emplace(bundlePath, Bundle(bundlePath).bundleIdentifier()).first;
        if (cached->second == bundleIdentifier) found.push_back({pid, bundleIdentifier, executable});
    }
    return found;
}

std::vector<RunningApplication> Workspace::runningBrowsers(const std::vector<std::string>& bundleIdentifiers) {
    std::vector<RunningApplication> found;
    // Which identifier each process name stands for, of the browsers asked about.
    std::map<std::string, const std::string*> identifierOfName;
    for (const std::string& identifier : bundleIdentifiers) {
        auto browser = browserProcessNames().find(identifier);
        if (browser == browserProcessNames().end()) continue;
        for (const std::string& name : browser->second) identifierOfName.emplace(name, &browser->first);
    }
    // Safari alone (no Linux process names) needs no look at all.
    if (identifierOfName.empty()) return found;
    const fs::path root = procRoot();
    for (pid_t pid : listPids(root)) {
        const auto named = identifierOfName.find(commandNameOf(root, pid));
        if (named == identifierOfName.end()) continue;
        if (!inOurSession(root, pid)) continue;
        // A program of ours whose executable cannot be read has ended and
        // waits to be reaped: it runs no more.
        const fs::path executable = executableOf(root, pid);
        if (executable.empty()) continue;
        found.push_back({pid, *named->second, executable});
    }
    return found;
}

std::vector<RunningApplication> Workspace::runningApplicationsOfThisHome(const std::string& bundleIdentifier) {
    std::vector<RunningApplication> found = runningApplications(bundleIdentifier);
    const fs::path home = homeDirectory();
    const fs::path root = procRoot();
    std::erase_if(found, [&](const RunningApplication& app) { return home.empty() || !servesHome(root, app.pid, home); });
    return found;
}

bool Workspace::terminate(const RunningApplication& app) {
    return signalIfUnchanged(app, SIGTERM);
}

bool Workspace::forceTerminate(const RunningApplication& app) {
    return signalIfUnchanged(app, SIGKILL);
}

bool Workspace::openURL(const std::string& url) {
    // An argument that starts with '-' would be read as an option.
    if (url.empty() || url.front() == '-') return false;
    return launchDetached({"xdg-open", url}).has_value();
}

bool Workspace::openFile(const fs::path& file) {
    if (file.empty()) return false;
    // Absolute, so a name starting with '-' can never pass for an option.
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    if (ec) return false;
    return launchDetached({"xdg-open", absolute.string()}).has_value();
}

bool Workspace::openTool(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return false;
    bool all = true;
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument.front() == '-') {
            all = false;
        } else if (argument.front() == '/' && fs::path(argument).extension() == ".app") {
            all = launchApplication(systemPath(argument)).has_value() && all;
        } else if (argument.find("://") != std::string::npos) {
            all = openURL(argument) && all;
        } else {
            all = openFile(argument.front() == '/' ? systemPath(argument) : fs::path(argument)) && all;
        }
    }
    return all;
}

std::optional<std::string> Workspace::defaultWebBrowser() {
    ProcessResult answer = runProcess({"xdg-settings", "get", "default-web-browser"});
    if (!answer.started || answer.exitStatus != 0) return std::nullopt;
    std::string name = answer.standardOutput;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace platform
