#include "ApplicationEntry.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "Log.h"
#include "Threads.h"

namespace platform {

namespace {

// The state of the one running application. terminateApplication() may come
// from any thread (or from the signal notifier), hence the atomics.
std::atomic<bool> g_inRun{false};        // inside runApplication
std::atomic<bool> g_loopRunning{false};  // exec() has started turning
std::atomic<bool> g_quitRequested{false};
std::atomic<unsigned> g_generation{0};   // tells a stale queued quit from a current one

// The quit deadline: its length and last resort, and whether its watch is
// armed (by the first quit of a run) and over (the run returned). Never
// freed: a watch may still wait while the process ends.
struct QuitDeadline {
    std::mutex mutex;
    std::condition_variable over;
    double seconds = 0;  // 0: none
    std::function<void()> lastResort;
    bool armed = false;
    bool ended = false;
};

QuitDeadline& quitDeadline() {
    static QuitDeadline* deadline = new QuitDeadline;
    return *deadline;
}

// The first quit of a run starts the watch.
void armQuitDeadline() {
    QuitDeadline& d = quitDeadline();
    std::unique_lock lock(d.mutex);
    if (d.seconds <= 0 || !d.lastResort || d.armed) return;
    d.armed = true;
    d.ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(d.seconds);
    std::thread([&d, until, lastResort = d.lastResort] {
        std::unique_lock lock(d.mutex);
        if (d.over.wait_until(lock, until, [&d] { return d.ended; })) return;
        lock.unlock();
        lastResort();
    }).detach();
}

// The run returned: a watch still waiting lets go.
void endQuitDeadline() {
    QuitDeadline& d = quitDeadline();
    {
        std::lock_guard lock(d.mutex);
        d.ended = true;
        d.armed = false;
    }
    d.over.notify_all();
}

// Self-pipe: the signal handler only writes one byte; the main loop reads it.
int g_signalPipe[2] = {-1, -1};

extern "C" void quitSignalHandler(int sig) {
    const int saved = errno;
    const char byte = char(sig);
    if (g_signalPipe[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    }
    errno = saved;
}

bool ensureSignalPipe() {
    if (g_signalPipe[0] >= 0) return true;
    return ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void drainSignalPipe() {
    char buffer[64];
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
}

void quitIfRequested() {
    if (g_loopRunning && g_quitRequested) QCoreApplication::exit(0);
}

// Installs the quit handlers for SIGTERM and SIGINT and puts the previous
// ones back when the run ends (tests run several applications in one process).
class QuitSignals {
public:
    QuitSignals() {
        if (!ensureSignalPipe()) {
            NSLogf("cannot create the signal pipe: %s", strerror(errno));
            return;
        }
        drainSignalPipe();
        notifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, [] {
            drainSignalPipe();
            terminateApplication();
        });
        struct sigaction action {};
        action.sa_handler = quitSignalHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed_ = ::sigaction(SIGTERM, &action, &oldTerm_) == 0 &&
                     ::sigaction(SIGINT, &action, &oldInt_) == 0;
    }
    ~QuitSignals() {
        if (installed_) {
            ::sigaction(SIGTERM, &oldTerm_, nullptr);
            ::sigaction(SIGINT, &oldInt_, nullptr);
        }
        delete notifier_;
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
    bool installed_ = false;
};

}  // namespace

void noteLifecycleStep(const std::string& step) {
    const char* logPath = std::getenv("OSTRELLE_LIFECYCLE_LOG");
    if (!logPath || !*logPath) return;
    const int fd = ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write per line, so concurrent programs never interleave inside a line.
    const std::string line = step + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
}

void setQuitDeadline(double seconds, std::function<void()> lastResort) {
    QuitDeadline& d = quitDeadline();
    std::lock_guard lock(d.mutex);
    d.seconds = seconds;
    d.lastResort = std::move(lastResort);
}

void terminateApplication() {
    if (!g_inRun) return;
    g_quitRequested = true;
    armQuitDeadline();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Queued, so a request made before the loop turns (say, in
    // applicationDidFinishLaunching) or from another thread is not lost; the
    // main-loop step picks it up as well when the loop has not started yet.
    const unsigned generation = g_generation;
    QMetaObject::invokeMethod(
        app,
        [generation] {
            if (generation == g_generation) quitIfRequested();
        },
        Qt::QueuedConnection);
}

int runApplicationIn(const ApplicationShell& shell, const std::string& programName,
                     const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate) {
    setLogProgramName(programName);

    // Programs read no command-line arguments: Qt sees only the program name.
    static std::string argv0;
    static char* fakeArgv[2] = {nullptr, nullptr};
    static int fakeArgc = 1;
    std::unique_ptr<QCoreApplication> ownApp;
    if (!QCoreApplication::instance()) {
        argv0 = programName;
        fakeArgv[0] = argv0.data();
        fakeArgc = 1;
        ownApp = shell.makeApplication ? shell.makeApplication(fakeArgc, fakeArgv)
                                       : std::make_unique<QCoreApplication>(fakeArgc, fakeArgv);
    }
    QCoreApplication::setApplicationName(QString::fromStdString(programName));

    g_quitRequested = false;
    g_loopRunning = false;
    g_inRun = true;
    QuitSignals quitSignals;

    std::unique_ptr<ApplicationDelegate> delegate = makeDelegate();  // notes "init" itself
    std::optional<bool> previousQuitOnLastWindow;
    if (delegate) {
        if (shell.setQuitOnLastWindowClosed)
            previousQuitOnLastWindow =
                shell.setQuitOnLastWindowClosed(delegate->applicationShouldTerminateAfterLastWindowClosed());
        noteLifecycleStep("awakeFromNib");
        delegate->awakeFromNib();
        noteLifecycleStep("applicationWillFinishLaunching");
        delegate->applicationWillFinishLaunching();
        noteLifecycleStep("applicationDidFinishLaunching");
        delegate->applicationDidFinishLaunching();
    }

    dispatchAsyncMain([] {
        g_loopRunning = true;
        noteLifecycleStep("mainLoop");
        quitIfRequested();
    });
    if (shell.exec)
        shell.exec();
    else
        QCoreApplication::exec();

    g_loopRunning = false;
    noteLifecycleStep("applicationWillTerminate");
    if (delegate) delegate->applicationWillTerminate();
    // The delegate's windows go before the application that holds them.
    delegate.reset();
    if (previousQuitOnLastWindow) shell.setQuitOnLastWindowClosed(*previousQuitOnLastWindow);
    ++g_generation;
    g_inRun = false;
    g_quitRequested = false;
    endQuitDeadline();
    return 0;
}

int runWindowlessApplication(const std::string& programName,
                             const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate) {
    return runApplicationIn({}, programName, makeDelegate);
}

}  // namespace platform
