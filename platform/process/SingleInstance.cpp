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

// The claim's folder inside the program's own, and its two entries.
constexpr const char kFolderName[] = "Instance";
constexpr const char kLockName[] = "Instance.lock";
constexpr const char kSocketName[] = "Instance.sock";

// An open folder (O_PATH) and the path it was opened by.
class Folder {
public:
    Folder() = default;
    ~Folder() {
        if (fd >= 0) ::close(fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int fd = -1;
    fs::path path;
    bool ours = false;  // the user's own (else another user's, left as it is)
};

// The folder `name` of `parent`, opened without following a link; made with
// `mode` (less the umask) when it is missing from a folder of the user's own
// (a start as another user with this home, root's, makes nothing in it). -1
// with errno on failure.
int openFolder(int parent, const std::string& name, mode_t mode) {
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        struct stat above {};
        if (::fstat(parent, &above) != 0 || above.st_uid != ::geteuid()) {
            errno = ENOENT;
            return -1;
        }
        if (::mkdirat(parent, name.c_str(), mode) != 0 && errno != EEXIST) return -1;
        fd = ::openat(parent, name.c_str(), kFlags);
    }
    return fd;
}

// The claim's folder for this home, ~/Library/Application Support/<own>/
// Instance, made where it is missing (the claim's own folder owner-only),
// when it is safe to use: reached without a link below the resolved Library,
// and, when it is the user's own (`ours`), closed to group and others (a
// wider one is narrowed). Another user's is answered as it is. False with
// why not.
bool instanceFolder(const std::string& own, Folder& folder, std::string& why) {
    const auto failed = [&](const fs::path& at, const std::string& reason) {
        why = at.string() + ": " + reason;
        return false;
    };
    const fs::path library = userLibraryDirectory();
    std::vector<std::string> steps{"Application Support"};
    if (own.empty()) return failed(own, "not a folder name under Application Support");
    for (const fs::path& step : fs::path(own)) {
        const std::string text = step.string();
        if (text.empty() || text == "." || text == ".." || text == "/")
            return failed(own, "not a folder name under Application Support");
        steps.push_back(text);
    }
    steps.push_back(kFolderName);
    folder.path = library;
    for (const std::string& step : steps) folder.path /= step;

    const int above = ::open(library.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (above < 0) return failed(library.parent_path(), std::strerror(errno));
    int at = openFolder(above, library.filename().string(), 0777);
    const int libraryError = errno;
    ::close(above);
    if (at < 0) return failed(library, std::strerror(libraryError));
    fs::path reached = library;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        reached /= steps[i];
        const int next = openFolder(at, steps[i], i + 1 == steps.size() ? 0700 : 0777);
        const int error = errno;
        ::close(at);
        if (next < 0) return failed(reached, std::strerror(error));
        at = next;
    }
    folder.fd = at;
    struct stat st {};
    if (::fstat(at, &st) != 0) return failed(folder.path, std::strerror(errno));
    folder.ours = st.st_uid == ::geteuid();
    if (folder.ours && (st.st_mode & 077) != 0) {
        // chmod does not take an O_PATH descriptor; its /proc link names
        // exactly the folder checked above.
        const std::string viaProc = "/proc/self/fd/" + std::to_string(at);
        if (::chmod(viaProc.c_str(), st.st_mode & 0700) != 0)
            return failed(folder.path, std::string("it is open to others: ") + std::strerror(errno));
    }
    return true;
}

// Where the claim's folder is another user's - a start as root with that
// user's home - this start can neither ask that user's instance to reopen
// (it serves only its own user) nor listen there. It makes and changes
// nothing in the folder; it only takes the same lock: while that user's
// instance holds it, this start ends, and otherwise it holds the lock for its
// life, so that the user's next start ends in turn. Without a lock file
// there it runs unclaimed. Answers the lock's descriptor when this start
// holds it, else -1 (with the outcome set).
int lockInAnotherUsersFolder(const Folder& folder, SingleInstance::Outcome* outcome) {
    const fs::path lock = folder.path / kLockName;
    const int lockFd = ::openat(folder.fd, kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (lockFd < 0 || ::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (lockFd >= 0) ::close(lockFd);
        NSLog("No single-instance claim (" + folder.path.string() + " belongs to another user); running unclaimed");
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
    NSLog("Later starts cannot reach this instance (" + folder.path.string() + " belongs to another user)");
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

}  // namespace

fs::path SingleInstance::socketPath(const std::string& own) {
    Folder folder;
    std::string why;
    if (!instanceFolder(own, folder, why) || !folder.ours) return {};
    return folder.path / kSocketName;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& own, Outcome* outcome) {
    *outcome = Outcome::Unclaimed;
    Folder folder;
    std::string why;
    if (!instanceFolder(own, folder, why)) {
        NSLog("No single-instance claim (" + why + "); running unclaimed");
        return nullptr;
    }
    if (!folder.ours) {
        const int lockFd = lockInAnotherUsersFolder(folder, outcome);
        if (lockFd < 0) return nullptr;
        std::unique_ptr<SingleInstance> instance(new SingleInstance);
        instance->lockFd_ = lockFd;
        return instance;
    }
    const fs::path socket = folder.path / kSocketName;
    const UnixSocketAddress address(socket);
    if (!address) {
        NSLog("No single-instance socket at " + socket.string() + ": " + std::strerror(address.error()) +
              "; running unclaimed");
        return nullptr;
    }
    const fs::path lock = folder.path / kLockName;

    const int lockFd = ::openat(folder.fd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    if (lockFd < 0 || ::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        if (lockFd >= 0) ::close(lockFd);
        NSLog("No single-instance lock at " + lock.string() + "; running unclaimed");
        return nullptr;
    }

    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd);
        if (error != EWOULDBLOCK) {
            NSLog("No single-instance lock at " + lock.string() + ": " + std::strerror(error) +
                  "; running unclaimed");
            return nullptr;
        }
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
        // It still holds the home: this start must not run beside it.
        NSLog("The running instance could not be reached");
        *outcome = Outcome::HandedOver;
        return nullptr;
    }

    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    instance->lockFd_ = lockFd;
    *outcome = Outcome::Claimed;
    // From here on the instance is this process's whatever the socket does:
    // a later start that cannot reach it ends rather than run beside it.
    const auto unreachable = [&](const std::string& why) {
        NSLog("Later starts cannot reach this instance (" + socket.string() + ": " + why + ")");
        return std::move(instance);
    };
    // The lock is ours, so whatever socket lies there is a dead instance's.
    struct stat old {};
    if (::fstatat(folder.fd, kSocketName, &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (old.st_uid != ::geteuid()) return unreachable("a file of another user stands there");
        if (::unlinkat(folder.fd, kSocketName, 0) != 0) return unreachable(std::strerror(errno));
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return unreachable(std::strerror(errno));
    const mode_t oldMask = ::umask(0177);
    const bool bound = ::bind(fd, address.get(), address.size()) == 0;
    const int bindError = errno;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 8) != 0) {
        const int error = bound ? errno : bindError;
        ::close(fd);
        if (bound) ::unlinkat(folder.fd, kSocketName, 0);
        return unreachable(std::strerror(error));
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
