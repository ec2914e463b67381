/*
 * Installs the privileged helper tool and its job description, then optionally starts the tool and
 * waits until it serves its socket. bless checks the label and the source tool and builds the job
 * dictionary. It first writes both files itself; when that meets a permission error it falls back
 * to two pkexec install(1) runs. It then stops an older tool still holding the socket (servingPid,
 * then executableOf, then SIGTERM and SIGKILL), spawns the new tool as its own child, and polls
 * until the socket's peer pid is that child. Polling goes through waitFor, which checks every 20
 * ms against a steady clock.
 */
#include "HelperInstaller.h"

#include "Bundle.h"
#include "Clock.h"
#include "HelperJob.h"
#include "Log.h"
#include "Paths.h"
#include "Process.h"
#include "Threads.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// posix_spawnp passes this process's own environment on to the tool.
extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int error) { return std::strerror(error); }

// These errno values yield WriteResult::NoPermission, the only result that lets bless retry
// through pkexec; a read-only file system counts as one.
bool isPermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Alive and not a zombie: a tool that ended keeps its pid until its parent
// reaps it (an older tool's parent may be an application that has quit, or
// a container's first process that never reaps), but it has stopped.
bool processAlive(pid_t pid) {
    if (pid <= 0) return false;
    // Signal 0 only probes for the process; EPERM means it exists but belongs to another user,
    // such as root's tool, so it still counts as alive.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The command name in /proc/<pid>/stat is parenthesised and may itself hold ')' or spaces, so
    // the state letter is read two bytes after the last ')': for "123 (tool) S 1 ..." close is 9
    // and the state is line[11], 'S'.
    auto close = line.rfind(')');
    // A line too short to hold a state letter is taken as alive.
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

std::optional<fs::path> executableOf(pid_t pid) {
    std::error_code ec;
    // Reading another user's /proc/<pid>/exe can fail without privilege; stopServingTool then
    // refuses to stop that process.
    fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) return std::nullopt;
    return exe;
}

// Waits (real time) until `done` answers true or the time is up.
template <typename Predicate>
bool waitFor(double seconds, Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // done() is checked before the deadline, so a condition already true succeeds even with
        // zero seconds.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Clock::sleepFor(0.02);
    }
}

// Starts the tool (or pkexec with it) as our own child in a session of its
// own. Not detached through an intermediate process: pkexec judges the
// request by its parent, and refuses one whose parent has already gone. A
// thread of ours reaps it whenever it ends.
std::optional<pid_t> spawnTool(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output go to /dev/null; standard error stays shared with this process.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    // Closes every inherited descriptor above standard error in the child, so the tool holds none
    // of ours, such as sockets.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with no signals blocked and every signal at its default action, whatever
    // this process has blocked or ignored.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return std::nullopt;
    // waitpid is retried only on EINTR; any other failure ends the thread without reaping.
    detachThread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });
    return pid;
}

enum class WriteResult { Written, NoPermission, Failed };

// Copies `source` to a temporary file created exclusively beside `target`,
// makes it executable and renames it over `target`.
WriteResult copyExecutable(const fs::path& source, const fs::path& target, std::string* error) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = "Cannot read the helper tool " + source.string() + ": " + errnoText(errno);
        return WriteResult::Failed;
    }
    std::string temp = target.string() + ".XXXXXX";
    // mkostemp fills in the XXXXXX and creates the file exclusively; being beside the target, it
    // is on the same file system, so the rename below can replace the target in one step.
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        int saved = errno;
        ::close(in);
        *error = "Cannot write " + target.string() + ": " + errnoText(saved);
        return isPermissionError(saved) ? WriteResult::NoPermission : WriteResult::Failed;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of zero bytes counts as a failure, so the loop cannot spin forever.
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // errno is saved before close() can change it; it is only reported when the copy loop failed.
    int saved = errno;
    ::close(in);
    // The mode is set and the data flushed before the rename, so the target is never a partly
    // written or non-executable file.
    if (ok && (::fchmod(out, 0755) != 0 || ::fsync(out) != 0)) {
        ok = false;
        saved = errno;
    }
    ::close(out);
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        *error = "Cannot install the helper tool at " + target.string() + ": " + errnoText(saved);
        return WriteResult::Failed;
    }
    return WriteResult::Written;
}

WriteResult writeJob(const PlistDict& job, const fs::path& target, std::string* error) {
    PlistError plistError;
    if (!plistToFile(PlistValue(job), target, PlistFormat::Xml, &plistError)) {
        *error = "Cannot write the job " + target.string() + ": " + plistError.message;
        return WriteResult::Failed;
    }
    // The application reads the job to find the tool's socket.
    ::chmod(target.c_str(), 0644);
    return WriteResult::Written;
}

WriteResult installDirectly(const fs::path& source, const fs::path& tool, const fs::path& jobPlist,
                            const PlistDict& job, std::string* error) {
    // access() also catches a folder that already exists but is not writable, where
    // create_directories succeeds without doing anything.
    for (const fs::path& folder : {tool.parent_path(), jobPlist.parent_path()}) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            *error = "Cannot create " + folder.string() + ": " + ec.message();
            return isPermissionError(ec.value()) ? WriteResult::NoPermission : WriteResult::Failed;
        }
        if (::access(folder.c_str(), W_OK) != 0) {
            *error = "Cannot write in " + folder.string() + ": " + errnoText(errno);
            return WriteResult::NoPermission;
        }
    }
    // The job is written only after the tool is in place; a failed copy leaves no new job.
    WriteResult copied = copyExecutable(source, tool, error);
    if (copied != WriteResult::Written) return copied;
    return writeJob(job, jobPlist, error);
}

// The same through pkexec, for a system folder only an administrator may
// write: install(1) copies each file whole with its mode.
bool installAsAdministrator(const fs::path& source, const fs::path& tool, const fs::path& jobPlist,
                            const PlistDict& job, std::string* error) {
    // The job is staged in a private temporary folder because install(1) under pkexec copies it
    // from a file; the tool is copied straight from its source.
    std::string stage = (fs::temp_directory_path() / "helper-install-XXXXXX").string();
    if (!::mkdtemp(stage.data())) {
        *error = "Cannot stage the helper job: " + errnoText(errno);
        return false;
    }
    const fs::path stagedJob = fs::path(stage) / jobPlist.filename();
    bool ok = writeJob(job, stagedJob, error) == WriteResult::Written;
    // Each step is a separate pkexec run and may ask for authorization on its own.
    const std::vector<std::vector<std::string>> steps = {
        {"pkexec", "/usr/bin/install", "-D", "-m", "0755", source.string(), tool.string()},
        {"pkexec", "/usr/bin/install", "-D", "-m", "0644", stagedJob.string(), jobPlist.string()},
    };
    for (const auto& step : steps) {
        // After the first failure the remaining steps are skipped and that first error is kept.
        if (!ok) break;
        ProcessResult result = runProcess(step);
        if (!result.started || result.exitStatus != 0) {
            *error = "Installing " + step.back() + " as administrator failed" +
                     (result.started ? " (status " + std::to_string(result.exitStatus) + ")" : "") +
                     (result.standardError.empty() ? "" : ": " + result.standardError);
            ok = false;
        }
    }
    std::error_code ec;
    // The stage folder is removed whatever the outcome.
    fs::remove_all(stage, ec);
    return ok;
}

}  // namespace

std::optional<pid_t> HelperInstaller::servingPid(const fs::path& socket) {
    // The connection is made only to ask the kernel for the peer's credentials and is closed right
    // away.
    int fd = helperwire::connectUnixSocket(socket);
    if (fd < 0) return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    int rc = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size);
    ::close(fd);
    if (rc != 0 || credentials.pid <= 0) return std::nullopt;
    return credentials.pid;
}

bool HelperInstaller::stopServingTool(const fs::path& socket, const std::string& toolName) {
    auto pid = servingPid(socket);
    // Nobody serves the socket: nothing to stop, which counts as success.
    if (!pid) return true;
    auto exe = executableOf(*pid);
    if (!exe) return false;
    std::string name = exe->filename().string();
    // A running program whose file was replaced shows " (deleted)".
    const std::string deleted = " (deleted)";
    // Drops the " (deleted)" suffix so a tool whose file was just replaced by copyExecutable still
    // matches toolName.
    if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
        name.resize(name.size() - deleted.size());
    // Only a process running the tool itself is signalled; any other holder of the socket is left
    // alone.
    if (name != toolName) return false;
    if (::kill(*pid, SIGTERM) != 0) return false;
    const pid_t target = *pid;
    // Two seconds after SIGTERM, then SIGKILL and one more second before the result is judged.
    if (!waitFor(2.0, [target] { return !processAlive(target); })) {
        ::kill(target, SIGKILL);
        waitFor(1.0, [target] { return !processAlive(target); });
    }
    return !processAlive(target);
}

bool HelperInstaller::bless(const std::string& label, std::string* error, const Options& options,
                            pid_t* startedPid) {
    std::string scratchError;
    // Callers may pass no error string; every later path can still write to *error.
    if (!error) error = &scratchError;
    error->clear();
    // The label is checked before it becomes a path component of the tool, job and socket paths.
    if (!HelperJob::isPlainLabel(label)) {
        *error = "Invalid helper label \"" + label + "\"";
        return false;
    }

    const fs::path source = options.sourceTool
                                ? *options.sourceTool
                                : Bundle::mainBundle().contentsPath() / "Library" / "LaunchServices" / label;
    struct stat st{};
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "The helper tool is missing at " + source.string();
        return false;
    }
    fs::path application;
    if (options.applicationExecutable) {
        application = *options.applicationExecutable;
    } else {
        std::error_code ec;
        application = fs::read_symlink("/proc/self/exe", ec);
        if (ec) {
            *error = "Cannot find this program's executable: " + ec.message();
            return false;
        }
    }

    const fs::path tool = toolPath(label);
    const fs::path jobPlist = jobPlistPath(label);
    const fs::path socket = socketPath(label);
    // The job records the socket, the calling user's real uid, this program's executable and the
    // system root.
    PlistDict job{
        {kLabelKey, PlistValue(label)},
        {kProgramKey, PlistValue(tool.string())},
        {kSocketPathKey, PlistValue(socket.string())},
        {kUserIDKey, PlistValue(static_cast<std::int64_t>(::getuid()))},
        {kApplicationKey, PlistValue(application.string())},
        {kSystemRootKey, PlistValue(systemRoot().string())},
    };

    // NoPermission leads to pkexec only for a non-root caller with Launch::Automatic. The error is
    // cleared first so the direct attempt's message does not stay. Any other failure, or
    // NoPermission as root or with another launch mode, returns false with the direct attempt's
    // error.
    const bool asRoot = ::geteuid() == 0;
    WriteResult written = installDirectly(source, tool, jobPlist, job, error);
    if (written == WriteResult::NoPermission && !asRoot && options.launch == Launch::Automatic) {
        error->clear();
        if (!installAsAdministrator(source, tool, jobPlist, job, error)) return false;
    } else if (written != WriteResult::Written) {
        return false;
    }

    // The older tool would keep serving its socket; a tool we may not stop
    // (root's, when we are not) is stopped by the new one as it starts.
    stopServingTool(socket, label);

    if (options.launch == Launch::None) return true;
    // pkexec is used only with Launch::Automatic when not already root; otherwise the tool runs
    // with this process's own rights.
    const bool throughPkexec = options.launch == Launch::Automatic && !asRoot;
    std::vector<std::string> argv;
    if (throughPkexec) argv.push_back("pkexec");
    argv.push_back(tool.string());
    auto pid = spawnTool(argv);
    if (!pid) {
        *error = throughPkexec ? "pkexec could not be run" : "Cannot start the helper tool " + tool.string();
        return false;
    }
    if (startedPid) *startedPid = *pid;
    const pid_t started = *pid;
    bool exited = false;
    // The tool counts as serving only when the socket's peer pid is the pid just spawned. If that
    // child dies first, the predicate returns true with exited set, so "&& !exited" turns the
    // wait's success into a failure. The timeout is pkexecTimeoutSeconds or startTimeoutSeconds,
    // depending on whether pkexec is used.
    bool serving = waitFor(throughPkexec ? options.pkexecTimeoutSeconds : options.startTimeoutSeconds,
                           [&] {
                               if (servingPid(socket) == started) return true;
                               exited = !processAlive(started);
                               return exited;
                           }) &&
                   !exited;
    if (!serving) {
        *error = exited ? (throughPkexec ? "The helper tool was not started (authorization refused or failed)"
                                         : "The helper tool exited at start")
                        : "The helper tool did not start serving in time";
        return false;
    }
    return true;
}

}  // namespace platform
