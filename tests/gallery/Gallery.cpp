#include "Gallery.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Alerts.h"
#include "Clock.h"
#include "NetworkReachability.h"
#include "SampleExtras.h"
#include "UrlFetcher.h"
#include "Workspace.h"

namespace gallery {

namespace {

void enableResponder() {
    platform::AlertResponder::enable([](const std::string& title) {
        std::fprintf(stderr, "screens: unscripted dialog answered with its last button: %s\n", title.c_str());
    });
}

QMessageBox* openSheet(QWidget* window) {
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible()) return box;
    return nullptr;
}

}  // namespace


namespace fs = std::filesystem;

namespace {

// A real millisecond of program time, whatever the clock's scale.
double realMillisecond() { return 0.001 / platform::Clock::timeScale(); }

}  // namespace

const std::vector<Page>& pages() {
    static const std::vector<Page> all = [] {
        std::vector<Page> table;
        for (auto part : {ostrellePages, dravelinPages, morventaPages, pellowinPages, tindrelPages, agentPages}) {
            std::vector<Page> more = part();
            table.insert(table.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        return table;
    }();
    return all;
}

Walk::Walk(const fs::path& sample) : sample_(fs::absolute(sample)) {
    addSampleExtras(*this);
    setenv("HOME", home().c_str(), 1);
    setenv("OSTRELLE_ROOT", root().c_str(), 1);
    // The walk's drives, mounts and memory are the fixture machine's, never this one's.
    setenv("OSTRELLE_SYSTEM_ROOT", root().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home() / ".config").c_str(), 1);
    const fs::path runtime = scratch() / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // No session bus of the user's: a distributed notification reaches nobody.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (scratch() / "no-bus").string()).c_str(), 1);
    // The process table the programs see is the walk's own, empty one: no
    // browser is found running, so none is ever asked to quit.
    fs::create_directories(scratch() / "proc");
    platform::Workspace::setProcRoot(scratch() / "proc");
    platform::UrlFetcher::setLoopbackOnly(true);
    platform::UrlFetcher::setAllowPlainHttpToLoopback(false);
    platform::NetworkReachability::setAnswerForTesting(false);
    enableResponder();
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

Walk::~Walk() {
    end();
    platform::AlertResponder::disable();
}

void Walk::end() {
    // Later stages may lean on earlier ones: the last made goes first.
    while (!stages_.empty()) {
        stages_.pop_back();
        settle();
    }
}

Windows Walk::reach(const Page& page) {
    if (program_ != page.program) {
        end();
        program_ = page.program;
    }
    const std::size_t before = platform::AlertResponder::shownTitles().size();
    // No events are served between reaching a page and picturing it: some
    // pages (a sheet up until the work's next turn) last only until then.
    Windows windows = page.reach(*this);
    const std::vector<std::string> shown = platform::AlertResponder::shownTitles();
    dialogsAnswered_.assign(shown.begin() + std::ptrdiff_t(std::min(before, shown.size())), shown.end());
    return windows;
}

double realSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double patience() {
    // A page's work runs as fast as the machine lets it: on a machine busy
    // with other work the same page takes longer, so its limit grows with the
    // load per processor (up to eight times).
    double load = 0;
    if (::getloadavg(&load, 1) != 1) return 1.0;
    const double processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(load / processors, 1.0, 8.0);
}

bool pumpUntil(const std::function<bool()>& done, double limitSeconds) {
    const double end = realSeconds() + limitSeconds * patience();
    while (!done()) {
        if (realSeconds() > end) return false;
        platform::Clock::runLoopSlice(realMillisecond());
    }
    return true;
}

void pumpFor(double seconds) {
    const double end = realSeconds() + seconds;
    while (realSeconds() < end) platform::Clock::runLoopSlice(realMillisecond());
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        pumpFor(0.01);
    }
}

Windows once(const std::function<bool()>& ready, Windows windows, double limitSeconds) {
    if (!pumpUntil(ready, limitSeconds)) return {};
    settle();
    return windows;
}

Windows sheetShown(QWidget* window, const std::function<void()>& act) {
    platform::AlertResponder::disable();
    act();
    pumpUntil([&] { return openSheet(window) != nullptr; }, 5.0);
    enableResponder();
    QMessageBox* box = openSheet(window);
    if (!box) return {};
    settle();
    return {window, box};
}

}  // namespace gallery
