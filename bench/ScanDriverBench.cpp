// The whole system scan, driver and all, against find(1) over the same folders.
//
//   scan_driver_bench [files]
//
// Builds a home under a new folder in /tmp with `files` (default 2,000) files
// in ~/Library/Logs and as many in ~/.Trash, then runs complete scans of the
// application's controller (offscreen, program time scaled by 1e-6, so the
// screen pacing - at least 33 s of a real scan - all but vanishes and what is
// left is the driver's own work: the counts, the main-thread hand-overs, the
// tree and the screens) and times
//   find <Logs> <Trash> -mindepth 1 -printf '%s\n'
// over the same folders. Best of three runs each.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppDelegate.h"
#include "Clock.h"
#include "HoverButton.h"
#include "Presets.h"
#include "Process.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRuns = 3;
constexpr int kFilesPerFolder = 200;

bool makeFiles(const fs::path& folder, int count) {
    const std::string bytes(4096, 'x');
    for (int i = 0; i < count; ++i) {
        const fs::path sub = folder / ("folder-" + std::to_string(i / kFilesPerFolder));
        std::error_code ec;
        fs::create_directories(sub, ec);
        std::ofstream out(sub / ("entry-" + std::to_string(i) + ".log"), std::ios::binary);
        out.write(bytes.data(), 1 + (i * 37) % 4096);
        if (!out) return false;
    }
    return true;
}

double realSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

template <typename Fn>
double bestOf(Fn fn) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const double start = realSeconds();
        fn();
        best = std::min(best, realSeconds() - start);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (files <= 0) {
        std::fprintf(stderr, "usage: scan_driver_bench [files]\n");
        return 2;
    }
    char tmpl[] = "/tmp/scan-driver-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path home = fs::path(tmpl) / "home";
    const fs::path root = fs::path(tmpl) / "root";
    const fs::path logs = home / "Library" / "Logs";
    const fs::path trash = home / ".Trash";
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::create_directories(fs::path(tmpl) / "proc", ec);
    setenv("HOME", home.c_str(), 1);
    setenv("OSTRELLE_ROOT", root.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!makeFiles(logs, files) || !makeFiles(trash, files)) {
        std::fprintf(stderr, "cannot build the fixture under %s\n", tmpl);
        fs::remove_all(tmpl, ec);
        return 1;
    }
    std::printf("home: %s (%d files in Logs, %d in .Trash)\n", home.c_str(), files, files);

    QApplication app(argc, argv);
    // No real browser is looked at, let alone quit.
    platform::Workspace::setProcRoot(fs::path(tmpl) / "proc");
    platform::Clock::setTimeScale(1e-6);
    int status = 0;
    {
        ostrelle::AppDelegate controller;
        controller.awakeFromNib();
        controller.presets.dictCookies[ostrelle::kAutoQuitBrowsers] = false;
        std::uint64_t issues = 0, bytes = 0;
        const double seconds = bestOf([&] {
            controller.scan(&controller);
            while (controller.isScanThreadRunning()) platform::Clock::runLoopSlice(1e-3 / 1e-6);
            issues = controls::errorCount.load();
            bytes = controller.sizeCount.load();
        });
        std::printf("%-34s %7llu issues  %11llu bytes %9.2f ms\n", "whole scan (pacing scaled away)",
                    static_cast<unsigned long long>(issues), static_cast<unsigned long long>(bytes), seconds * 1e3);
    }

    platform::ProcessResult found;
    const double seconds = bestOf([&] {
        found = platform::runProcess({"find", logs.string(), trash.string(), "-mindepth", "1", "-printf", "%s\n"});
    });
    std::uint64_t entries = 0, bytes = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = found.standardOutput.find('\n', start)) != std::string::npos; start = end + 1) {
        ++entries;
        bytes += std::strtoull(found.standardOutput.c_str() + start, nullptr, 10);
    }
    if (found.started && found.exitStatus == 0) {
        std::printf("%-34s %7llu entries %11llu bytes %9.2f ms\n", "find -printf %s (Logs, Trash)",
                    static_cast<unsigned long long>(entries), static_cast<unsigned long long>(bytes), seconds * 1e3);
    } else {
        std::fprintf(stderr, "find failed (%d)\n", found.exitStatus);
        status = 1;
    }
    std::printf("the scan counts one Trash entry fewer than it walks; a real scan adds at least 33 s of pacing,\n"
                "0.1 s per log entry and 0.0083 s per Trash entry\n");
    fs::remove_all(tmpl, ec);
    return status;
}
