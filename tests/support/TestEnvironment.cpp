#include "TestEnvironment.h"

#include "Clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace testenv {

namespace fs = std::filesystem;

fs::path g_scratch;  // set by the listener in TestIsolation.cpp

fs::path scratch() { return g_scratch; }
fs::path home() { return g_scratch / "home"; }
fs::path root() { return g_scratch / "root"; }

void writeFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::vector<std::string> oddNames() { return {"\xFF\xFE", "\xFE\xFF", "one\ntwo"}; }

bool writeOddFile(const fs::path& folder, const std::string& name, const std::string& contents) {
    fs::create_directories(folder);
    const std::string path = (folder / name).native();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A file system that takes only UTF-8 names answers one of these.
        if (errno == EILSEQ || errno == EINVAL) return false;
        ADD_FAILURE() << "could not make " << path << ": " << std::strerror(errno);
        return false;
    }
    const bool written = ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
    ::close(fd);
    return written;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path productBundle() { return OSTRELLE_BUNDLE_DIR; }

double realSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// A real millisecond of the program clock, whatever its scale.
double realMillisecond() { return 0.001 / platform::Clock::timeScale(); }

// Serves the main thread's events for about a real millisecond. A faked clock
// stays where the test set it: waiting for a worker must not move "now", or
// how long the wait took would decide what the worker reads from the clock.
void serveEventsBriefly() {
    if (platform::Clock::isFake()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        return;
    }
    platform::Clock::runLoopSlice(realMillisecond());
}
}  // namespace

bool pumpUntil(const std::function<bool()>& done, double limitSeconds) {
    const double end = realSeconds() + limitSeconds;
    while (!done()) {
        if (realSeconds() > end) return false;
        serveEventsBriefly();
    }
    return true;
}

void pumpFor(double seconds) {
    const double end = realSeconds() + seconds;
    // A few rounds whatever the clock says: a test preempted past its end
    // still has what was queued before it looked (and what that queued) served.
    for (int round = 0; round < 3 || realSeconds() < end; ++round) serveEventsBriefly();
}

std::vector<pid_t> processesWithHomeIn(const std::filesystem::path& folder) {
    std::vector<pid_t> found;
    const std::string home = "HOME=" + folder.string();
    DIR* dir = ::opendir("/proc");
    if (!dir) return found;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0 || pid == ::getpid()) continue;
        const std::string proc = "/proc/" + std::to_string(pid);
        std::ifstream in(proc + "/environ", std::ios::binary);
        const std::string env((std::istreambuf_iterator<char>(in)), {});
        bool inside = false;
        for (std::size_t at = 0; at < env.size() && !inside;) {
            std::size_t next = env.find('\0', at);
            if (next == std::string::npos) next = env.size();
            const std::string_view entry(env.data() + at, next - at);
            inside = entry.substr(0, home.size()) == home &&
                     (entry.size() == home.size() || entry[home.size()] == '/');
            at = next + 1;
        }
        if (!inside) continue;
        std::ifstream stat(proc + "/stat");
        const std::string all((std::istreambuf_iterator<char>(stat)), {});
        const auto close = all.rfind(')');
        if (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z') continue;
        found.push_back(pid_t(pid));
    }
    ::closedir(dir);
    return found;
}

}  // namespace testenv
