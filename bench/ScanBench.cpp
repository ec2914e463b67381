// Junk-file and Trash counting speed against find(1).
//
//   scan_bench [files]
//
// Builds a home under a new folder in /tmp with `files` (default 20,000)
// files in ~/Library/Logs and as many in ~/.Trash, each spread over folders of
// 200 files of 1 to 4,096 bytes, then times the two counts with the
// per-entry screen pauses taken out (what is left is the walk itself) and
//   find <folder> -mindepth 1 -printf '%s\n'
// over the same folders. Best of five runs each. The paced counts of the
// application add 0.1 s per log entry and 0.0083 s per Trash entry on top.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Clock.h"
#include "JunkFiles.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRuns = 5;
constexpr int kFilesPerFolder = 200;

bool makeFiles(const fs::path& folder, int count) {
    std::string bytes(4096, 'x');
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

template <typename Fn>
double bestOf(Fn fn) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const double start = platform::Clock::monotonicSeconds();
        fn();
        best = std::min(best, platform::Clock::monotonicSeconds() - start);
    }
    return best;
}

void report(const char* what, std::uint64_t entries, std::uint64_t bytes, double seconds) {
    std::printf("%-34s %7llu entries %11llu bytes %9.2f ms  %10.0f entries/s\n", what,
                static_cast<unsigned long long>(entries), static_cast<unsigned long long>(bytes), seconds * 1e3,
                seconds > 0 ? entries / seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (files <= 0) {
        std::fprintf(stderr, "usage: scan_bench [files]\n");
        return 2;
    }
    char tmpl[] = "/tmp/scan-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path home = fs::path(tmpl) / "home";
    const fs::path logs = home / "Library" / "Logs";
    const fs::path trash = home / ".Trash";
    setenv("HOME", home.c_str(), 1);
    if (!makeFiles(logs, files) || !makeFiles(trash, files)) {
        std::fprintf(stderr, "cannot build the fixture under %s\n", tmpl);
        std::error_code ec;
        fs::remove_all(tmpl, ec);
        return 1;
    }
    std::printf("home: %s (%d files in Logs, %d in .Trash)\n", home.c_str(), files, files);

    std::atomic<bool> abortScan{false};
    engine::JunkFiles::Hooks hooks;
    hooks.postToMainQueue = [](std::function<void()>) {};  // no screen
    hooks.sleep = [](double) {};                           // no pacing
    engine::JunkFiles junk(abortScan, hooks);

    engine::CountResult logsResult, trashResult;
    const double logsSeconds = bestOf([&] { logsResult = junk.countJunkFiles(); });
    const double trashSeconds = bestOf([&] { trashResult = junk.countTrashFiles(); });
    report("countJunkFiles (unpaced)", logsResult.first, logsResult.second, logsSeconds);
    // The Trash count reports one item fewer than it walked.
    report("countTrashFiles (unpaced)", trashResult.first + 1, trashResult.second, trashSeconds);

    for (const fs::path& folder : {logs, trash}) {
        platform::ProcessResult found;
        const double seconds = bestOf([&] {
            found = platform::runProcess({"find", folder.string(), "-mindepth", "1", "-printf", "%s\n"});
        });
        std::uint64_t entries = 0, bytes = 0;
        std::size_t start = 0;
        for (std::size_t end; (end = found.standardOutput.find('\n', start)) != std::string::npos; start = end + 1) {
            ++entries;
            bytes += std::strtoull(found.standardOutput.c_str() + start, nullptr, 10);
        }
        const std::string label = "find -printf %s (" + folder.filename().string() + ")";
        if (found.started && found.exitStatus == 0)
            report(label.c_str(), entries, bytes, seconds);
        else
            std::fprintf(stderr, "find failed (%d)\n", found.exitStatus);
    }
    std::printf("paced counts in the application: %.0f s (Logs) + %.0f s (Trash)\n",
                logsResult.first * engine::JunkFiles::kLogEntryPause,
                (trashResult.first + 1) * engine::JunkFiles::kTrashEntryPause);

    std::error_code ec;
    fs::remove_all(tmpl, ec);
    return 0;
}
