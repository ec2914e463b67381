#include "Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// An owned file descriptor, closed once.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

std::vector<char*> argumentVector(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

int statusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

pid_t waitForChild(pid_t pid, int* status) {
    for (;;) {
        pid_t r = ::waitpid(pid, status, 0);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// Writes to the child's standard input without letting a child that stopped
// reading kill us with SIGPIPE: the signal is blocked on this thread for the
// write, and a SIGPIPE it raised is taken back before unblocking.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipeOnly, previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    int saved = errno;
    if (n < 0 && saved == EPIPE && !alreadyPending) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return n;
}

void appendRead(int fd, std::string& out, bool& open) {
    char buffer[65536];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

// The file that execvp would run for `program`, searched in PATH when the
// name has no slash. Resolved before forking, so the forked child only calls
// functions that are safe there.
std::string resolveProgram(const std::string& program) {
    if (program.empty()) return {};
    auto runnable = [](const std::string& file) {
        struct stat st{};
        return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos) return runnable(program) ? program : std::string();
    const char* pathVar = std::getenv("PATH");
    std::string search = pathVar && *pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = search.find(':', start);
        std::string dir = search.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (runnable(candidate)) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// Messages from the launching children, each written whole in one write.
struct LaunchMessage {
    int kind;   // 1: the program's pid, 2: exec failed with errno `value`
    int value;
};

void writeMessage(int fd, int kind, int value) {
    LaunchMessage m{kind, value};
    while (::write(fd, &m, sizeof m) < 0 && errno == EINTR) {
    }
}

// Marks every descriptor above stderr close-on-exec, so the started program
// inherits none of ours. Only async-signal-safe calls: this runs after fork.
void markDescriptorsCloseOnExec(int limit) {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    for (int fd = 3; fd < limit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Our environment with `extra` ("NAME=value") added, each replacing a
// variable of ours of the same name; nothing when an entry has no name.
std::optional<std::vector<std::string>> environmentWith(const std::vector<std::string>& extra) {
    for (const std::string& entry : extra)
        if (entry.find('=') == std::string::npos || entry.front() == '=') return std::nullopt;
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view own(*entry);
        const std::string_view name = own.substr(0, own.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
            return std::string_view(e).substr(0, e.find('=')) == name;
        });
        if (!replaced) environment.emplace_back(own);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input) {
    return runProcess(argv, input, {});
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& extraEnvironment) {
    ProcessResult result;
    if (argv.empty() || argv[0].empty()) return result;
    const std::optional<std::vector<std::string>> environment = environmentWith(extraEnvironment);
    if (!environment) return result;
    std::vector<char*> envp = argumentVector(*environment);

    int inFds[2], outFds[2], errFds[2];
    if (::pipe2(inFds, O_CLOEXEC) != 0) return result;
    Fd inRead(inFds[0]), inWrite(inFds[1]);
    if (::pipe2(outFds, O_CLOEXEC) != 0) return result;
    Fd outRead(outFds[0]), outWrite(outFds[1]);
    if (::pipe2(errFds, O_CLOEXEC) != 0) return result;
    Fd errRead(errFds[0]), errWrite(errFds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    // Descriptors another part of the program opened without O_CLOEXEC stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

    // The child starts with no blocked signals and default handling, whatever
    // this process (or the calling thread) has set for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args = argumentVector(argv);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return result;
    result.started = true;

    // Our copies of the child's ends must go, or the pipes never reach EOF.
    inRead.reset();
    outWrite.reset();
    errWrite.reset();

    std::size_t written = 0;
    if (input.empty()) {
        inWrite.reset();
    } else {
        ::fcntl(inWrite.get(), F_SETFL, ::fcntl(inWrite.get(), F_GETFL) | O_NONBLOCK);
    }

    // Standard output and error are drained together while input is fed, so
    // a child filling one pipe while we wait on another cannot stall both.
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen || inWrite.valid()) {
        pollfd fds[3];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outOpen) {
            outIndex = int(count);
            fds[count++] = {outRead.get(), POLLIN, 0};
        }
        if (errOpen) {
            errIndex = int(count);
            fds[count++] = {errRead.get(), POLLIN, 0};
        }
        if (inWrite.valid()) {
            inIndex = int(count);
            fds[count++] = {inWrite.get(), POLLOUT, 0};
        }
        int ready = ::poll(fds, count, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (outIndex >= 0 && fds[outIndex].revents) appendRead(outRead.get(), result.standardOutput, outOpen);
        if (errIndex >= 0 && fds[errIndex].revents) appendRead(errRead.get(), result.standardError, errOpen);
        if (inIndex >= 0 && fds[inIndex].revents) {
            if (fds[inIndex].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                inWrite.reset();  // the child closed its input; the rest is dropped
            } else {
                ssize_t n = writeWithoutSigpipe(inWrite.get(), input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR) inWrite.reset();
                if (written == input.size()) inWrite.reset();
            }
        }
    }

    int status = 0;
    if (waitForChild(pid, &status) == pid) result.exitStatus = statusCode(status);
    return result;
}

std::optional<pid_t> launchDetached(const std::vector<std::string>& argv) { return launchDetached(argv, {}); }

std::optional<pid_t> launchDetached(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& extraEnvironment) {
    if (argv.empty()) return std::nullopt;
    // Everything that allocates is done before fork: a forked child of a
    // threaded program may only make async-signal-safe calls.
    std::string program = resolveProgram(argv[0]);
    if (program.empty()) return std::nullopt;
    std::vector<char*> args = argumentVector(argv);
    const std::optional<std::vector<std::string>> environment = environmentWith(extraEnvironment);
    if (!environment) return std::nullopt;
    std::vector<char*> envp = argumentVector(*environment);
    rlimit files{};
    int fdLimit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                      ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                      : 65536;
    sigset_t none;
    sigemptyset(&none);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
    Fd reportRead(report[0]), reportWrite(report[1]);

    // Fork twice: the middle child starts a new session, forks the program and
    // exits at once; we reap it here, and the program, orphaned, belongs to
    // init, so it never lingers as our zombie.
    pid_t middle = ::fork();
    if (middle < 0) return std::nullopt;
    if (middle == 0) {
        ::setsid();
        pid_t program_pid = ::fork();
        if (program_pid < 0) ::_exit(1);
        if (program_pid > 0) {
            writeMessage(reportWrite.get(), 1, static_cast<int>(program_pid));
            ::_exit(0);
        }
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            if (devnull > STDERR_FILENO) ::close(devnull);
        }
        for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        markDescriptorsCloseOnExec(fdLimit);
        ::execve(program.c_str(), args.data(), envp.data());
        writeMessage(reportWrite.get(), 2, errno);
        ::_exit(127);
    }
    reportWrite.reset();

    int status = 0;
    waitForChild(middle, &status);

    // Read until every writer is gone: the program's end closes on exec.
    std::optional<pid_t> started;
    bool execFailed = false;
    LaunchMessage m{};
    std::size_t have = 0;
    for (;;) {
        ssize_t n = ::read(reportRead.get(), reinterpret_cast<char*>(&m) + have, sizeof m - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
        if (have < sizeof m) continue;
        have = 0;
        if (m.kind == 1) started = static_cast<pid_t>(m.value);
        if (m.kind == 2) execFailed = true;
    }
    if (execFailed) return std::nullopt;
    return started;
}

}  // namespace platform
