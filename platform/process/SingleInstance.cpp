#include "SingleInstance.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Clock.h"
#include "Log.h"
#include "Paths.h"
#include "UnixSocketAddress.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char kRequest[] = "reopen\n";
constexpr const char kAnswer[] = "ok\n";
// How long a second start keeps trying to reach an instance that holds the
// lock but is not listening yet, and how long it waits for the answer.
constexpr double kConnectWait = 5.0;
constexpr double kConnectStep = 0.05;
constexpr int kAnswerWaitMs = 10000;

// The user's runtime folder, when it is safe to use: absolute, a real
// folder (no link), the user's own and closed to group and others.
std::optional<fs::path> runtimeFolder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (!value || !*value) return std::nullopt;
    const fs::path folder(value);
    if (!folder.is_absolute()) return std::nullopt;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return std::nullopt;
    return folder;
}

// The instance's name for this user's home: a stable digest of the home
// with every link on its way resolved, so that each spelling of one home
// ($HOME through the user's link above it, a trailing slash) names one instance.
std::string instanceKey(const std::string& name) {
    const std::string home = homeDirectory().string();
    std::uint64_t hash = 14695981039346656037ull;
    for (const char* p = home.c_str(); *p; ++p) {
        hash ^= static_cast<unsigned char>(*p);
        hash *= 1099511628211ull;
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
    std::string key;
    for (char c : name) key += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    return key + "-" + digest;
}

bool peerIsSameUser(int fd) {
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::geteuid();
}

// Reads up to `size` bytes within `timeoutMs`.
std::string readSome(int fd, std::size_t size, int timeoutMs) {
    std::string text;
    pollfd p{fd, POLLIN, 0};
    while (text.size() < size && text.find('\n') == std::string::npos) {
        if (::poll(&p, 1, timeoutMs) <= 0) break;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, size - text.size()));
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    return text;
}

bool writeAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::send(fd, text, left, MSG_NOSIGNAL);
        if (n <= 0) return false;
        text += n;
        left -= std::size_t(n);
    }
    return true;
}

// Asks the instance listening at `path` to reopen. False when nobody listens.
bool askToReopen(const fs::path& path, bool* answered) {
    const UnixSocketAddress address(path);
    if (!address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, address.get(), address.size()) != 0 || !peerIsSameUser(fd)) {
        ::close(fd);
        return false;
    }
    *answered = writeAll(fd, kRequest) && readSome(fd, sizeof kAnswer, kAnswerWaitMs) == kAnswer;
    ::close(fd);
    return true;
}

}  // namespace

fs::path SingleInstance::socketPath(const std::string& name) {
    const std::optional<fs::path> folder = runtimeFolder();
    if (!folder) return {};
    return *folder / (instanceKey(name) + ".sock");
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& name, Outcome* outcome) {
    *outcome = Outcome::Unclaimed;
    const fs::path socket = socketPath(name);
    if (socket.empty()) return nullptr;
    const UnixSocketAddress address(socket);
    if (!address) return nullptr;
    const fs::path lock = socket.parent_path() / (instanceKey(name) + ".lock");

    const int lockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    if (lockFd < 0 || ::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        if (lockFd >= 0) ::close(lockFd);
        NSLog("No single-instance lock at " + lock.string());
        return nullptr;
    }

    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        if (errno != EWOULDBLOCK) return nullptr;
        // An instance runs; it may still be on its way to listening.
        for (double waited = 0; waited < kConnectWait; waited += kConnectStep) {
            bool answered = false;
            if (askToReopen(socket, &answered)) {
                if (!answered) NSLog("The running instance did not answer the reopen request");
                *outcome = Outcome::HandedOver;
                return nullptr;
            }
            Clock::sleepFor(kConnectStep);
        }
        NSLog("The running instance could not be reached");
        *outcome = Outcome::HandedOver;
        return nullptr;
    }

    // The lock is ours, so whatever socket lies there is a dead instance's.
    struct stat old {};
    if (::lstat(socket.c_str(), &old) == 0) {
        if (old.st_uid != ::geteuid() || ::unlink(socket.c_str()) != 0) {
            ::close(lockFd);
            return nullptr;
        }
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ::close(lockFd);
        return nullptr;
    }
    const mode_t oldMask = ::umask(0177);
    const bool bound = ::bind(fd, address.get(), address.size()) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::close(lockFd);
        return nullptr;
    }
    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    instance->lockFd_ = lockFd;
    instance->listenFd_ = fd;
    instance->socketPath_ = socket;
    *outcome = Outcome::Claimed;
    return instance;
}

SingleInstance::~SingleInstance() {
    notifier_.reset();
    if (listenFd_ >= 0) {
        // The socket file goes before the lock is let go.
        ::unlink(socketPath_.c_str());
        ::close(listenFd_);
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

void SingleInstance::listen(std::function<void()> onReopen) {
    onReopen_ = std::move(onReopen);
    if (listenFd_ < 0 || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { serveOne(); });
}

void SingleInstance::serveOne() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    bool reopen = false;
    if (peerIsSameUser(fd) && readSome(fd, sizeof kRequest, 1000) == kRequest)
        reopen = writeAll(fd, kAnswer);
    ::close(fd);
    if (reopen && onReopen_) onReopen_();
}

}  // namespace platform
