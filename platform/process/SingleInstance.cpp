#include "SingleInstance.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ClaimFolder.h"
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

// The claim's two entries in its folder.
constexpr const char kLockName[] = "Instance.lock";
constexpr const char kSocketName[] = "Instance.sock";

// Where the claim's folder is another user's - a start as root with that
// user's home - this start can neither ask that user's instance to reopen
// (it serves only its own user) nor listen there. It makes and changes
// nothing in the folder; it only takes the same lock: while that user's
// instance holds it, this start ends, and otherwise it holds the lock for its
// life, so that the user's next start ends in turn. Without a lock file
// there it runs unclaimed. Answers the lock's descriptor when this start
// holds it, else -1 (with the outcome set).
int lockInAnotherUsersFolder(const ClaimFolder& folder, SingleInstance::Outcome* outcome, std::string& why) {
    const fs::path lock = folder.path() / kLockName;
    struct stat st {};
    if (::fstatat(folder.fd(), kLockName, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        // Nothing is changed in that user's folder, so nothing is put right.
        why = lock.string() + " is not a file but " + ClaimFolder::kindOf(st) + ", in another user's folder";
        *outcome = SingleInstance::Outcome::Refused;
        return -1;
    }
    const int lockFd = ::openat(folder.fd(), kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lockFd < 0 || ::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (lockFd >= 0) ::close(lockFd);
        NSLog("No single-instance claim (" + folder.path().string() + " belongs to another user); running unclaimed");
        return -1;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd);
        if (error == EWOULDBLOCK) {
            NSLog("An instance of another user runs for this home (" + lock.string() + "); ending");
            *outcome = SingleInstance::Outcome::HandedOver;
        } else {
            NSLog("No single-instance lock at " + lock.string() + ": " + std::strerror(error) + "; running unclaimed");
        }
        return -1;
    }
    NSLog("Later starts cannot reach this instance (" + folder.path().string() + " belongs to another user)");
    *outcome = SingleInstance::Outcome::Claimed;
    return lockFd;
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

// Whether a failure to open the lock means something stands in its way (no
// permission, or an entry put there again since the way was made) rather
// than a file system that can take no lock (read-only, full).
bool lockInTheWay(int error) {
    return error == EACCES || error == EPERM || error == ELOOP || error == EISDIR || error == ENOTDIR ||
           error == ENXIO || error == ETXTBSY;
}

// Another start holds the lock: it may still be on its way to listening.
// Either way this start must not run beside it.
void handOver(const fs::path& socket, SingleInstance::Outcome* outcome) {
    *outcome = SingleInstance::Outcome::HandedOver;
    for (double waited = 0; waited < kConnectWait; waited += kConnectStep) {
        bool answered = false;
        if (askToReopen(socket, &answered)) {
            if (!answered) NSLog("The running instance did not answer the reopen request");
            return;
        }
        Clock::sleepFor(kConnectStep);
    }
    NSLog("The running instance could not be reached");
}

}  // namespace

fs::path SingleInstance::socketPath(const std::string& own) {
    ClaimFolder folder;
    std::string why;
    if (folder.open(own, why) != ClaimFolder::State::Ready || !folder.ours()) return {};
    return folder.path() / kSocketName;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& own, Outcome* outcome,
                                                      std::string* refusal) {
    *outcome = Outcome::Unclaimed;
    ClaimFolder folder;
    std::string why;
    std::unique_ptr<SingleInstance> instance;
    switch (folder.open(own, why)) {
    case ClaimFolder::State::Ready:
        if (folder.ours()) {
            instance = claimIn(folder, outcome, why);
        } else if (const int lockFd = lockInAnotherUsersFolder(folder, outcome, why); lockFd >= 0) {
            instance.reset(new SingleInstance);
            instance->lockFd_ = lockFd;
        }
        break;
    case ClaimFolder::State::Unusable:
        NSLog("No single-instance claim (" + why + "); running unclaimed");
        break;
    case ClaimFolder::State::Refused: *outcome = Outcome::Refused; break;
    }
    if (*outcome == Outcome::Refused) {
        NSLog("No single-instance claim (" + why + "); ending");
        if (refusal) *refusal = why;
    }
    return instance;
}

std::unique_ptr<SingleInstance> SingleInstance::claimIn(ClaimFolder& folder, Outcome* outcome, std::string& why) {
    const fs::path socket = folder.path() / kSocketName;
    const UnixSocketAddress address(socket);
    if (!address) {
        NSLog("No single-instance socket at " + socket.string() + ": " + std::strerror(address.error()) +
              "; running unclaimed");
        return nullptr;
    }
    const fs::path lock = folder.path() / kLockName;
    if (folder.makeWay(kLockName, S_IFREG, why) == ClaimFolder::State::Refused) {
        *outcome = Outcome::Refused;
        return nullptr;
    }
    const int lockFd = ::openat(folder.fd(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    struct stat st {};
    if (lockFd < 0 || ::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        if (lockFd >= 0) ::close(lockFd);
        if (lockFd >= 0 || lockInTheWay(openError)) {
            why = lock.string() + " cannot be had: " +
                  (lockFd >= 0 ? std::string("something else was put there") : std::strerror(openError));
            *outcome = Outcome::Refused;
        } else {
            NSLog("No single-instance lock at " + lock.string() + ": " + std::strerror(openError) +
                  "; running unclaimed");
        }
        return nullptr;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd);
        if (error == EWOULDBLOCK)
            handOver(socket, outcome);
        else
            NSLog("No single-instance lock at " + lock.string() + ": " + std::strerror(error) + "; running unclaimed");
        return nullptr;
    }

    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    instance->lockFd_ = lockFd;
    *outcome = Outcome::Claimed;
    // From here on the instance is this process's whatever the socket does:
    // a later start that cannot reach it ends rather than run beside it.
    const auto unreachable = [&](const std::string& reason) {
        NSLog("Later starts cannot reach this instance (" + reason + ")");
        return std::move(instance);
    };
    // The lock is ours, so whatever lies at the socket's name is a dead
    // instance's socket, or something else in its way.
    if (folder.clear(kSocketName, why) != ClaimFolder::State::Ready) return unreachable(why);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return unreachable(socket.string() + ": " + std::strerror(errno));
    const mode_t oldMask = ::umask(0177);
    const bool bound = ::bind(fd, address.get(), address.size()) == 0;
    const int bindError = errno;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 8) != 0) {
        const int error = bound ? errno : bindError;
        ::close(fd);
        if (bound) ::unlinkat(folder.fd(), kSocketName, 0);
        return unreachable(socket.string() + ": " + std::strerror(error));
    }
    instance->listenFd_ = fd;
    instance->socketPath_ = socket;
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
