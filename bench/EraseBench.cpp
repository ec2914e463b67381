// Secure-erase throughput against dd with synchronous writes.
//
//   erase_bench [folder]
//
// Makes a 64 MiB file in `folder` (default: a new folder under /tmp), times
// one overwrite with method 0 (one pass) and method 2 (three passes), each
// 32 KiB pass flushed to disk, then times
//   dd if=/dev/zero of=<file> bs=32k count=2048 oflag=dsync conv=notrunc
// on the same file. MB/s counts bytes written (10^6 bytes per MB).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Clock.h"
#include "ErasePatterns.h"
#include "FileDeletion.h"
#include "Process.h"

namespace {

// 64 MiB, which dd later covers exactly as 2048 writes of 32 KiB.
constexpr uint64_t kFileSize = 64ull * 1024 * 1024;

bool makeFile(const std::string& path) {
    // O_EXCL makes creation fail if the file already exists, and main then reports it cannot
    // create it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Writing real 1 MiB blocks of 'x', 64 of them, allocates every data block so the erase
    // overwrites data rather than holes.
    std::vector<char> block(1 << 20, 'x');
    bool ok = true;
    // A short or failed write stops the loop and makes the result false.
    for (uint64_t done = 0; ok && done < kFileSize; done += block.size())
        ok = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    // fsync puts the data on disk before any timing starts.
    ok = ok && fsync(fd) == 0;
    close(fd);
    return ok;
}

void report(const char* what, double bytes, double seconds) {
    std::printf("%-31s %8.2f s  %9.1f MB/s\n", what, seconds, seconds > 0 ? bytes / 1e6 / seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    bool madeFolder = false;
    if (argc > 1) {
        folder = argv[1];
    } else {
        char tmpl[] = "/tmp/erase-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = tmpl;
        madeFolder = true;
    }
    // Trailing slashes left by normalizing are stripped, keeping a lone "/", so the file path has
    // a single separator.
    folder = std::filesystem::absolute(folder).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string file = folder + "/erase-bench.dat";
    if (!makeFile(file)) {
        std::fprintf(stderr, "cannot create %s\n", file.c_str());
        if (madeFolder) rmdir(folder.c_str());
        return 1;
    }
    std::printf("file: %s (%llu bytes)\n", file.c_str(), static_cast<unsigned long long>(kFileSize));

    const engine::PatternBuffers buffers;
    std::atomic<bool> abortCleaning{false};
    std::atomic<bool> helperOpsRunning{false};
    int method = 0;
    // The method callback reads method by reference, so setting it before each fill changes the
    // method the deleter uses.
    engine::FileDeleter deleter(abortCleaning, helperOpsRunning, [&] { return method; },
                                [](const std::string&) {}, buffers);

    for (int m : {0, 2}) {
        method = m;
        const double start = platform::Clock::monotonicSeconds();
        deleter.fillFilePath(file, kFileSize);
        const double seconds = platform::Clock::monotonicSeconds() - start;
        const int passes = engine::passCountForMethod(m);
        const std::string label = "fillFilePath method " + std::to_string(m) + " (" + std::to_string(passes) +
                                  (passes == 1 ? " pass)" : " passes)");
        // Bytes written are the file size times the pass count. With 3 passes that is 3 ×
        // 67,108,864 = 201,326,592 bytes.
        report(label.c_str(), static_cast<double>(kFileSize) * passes, seconds);
    }

    const double start = platform::Clock::monotonicSeconds();
    // dd overwrites the same file in place; notrunc keeps its length and dsync syncs every 32 KiB
    // write.
    const auto dd = platform::runProcess(
        {"dd", "if=/dev/zero", "of=" + file, "bs=32k", "count=2048", "oflag=dsync", "conv=notrunc"});
    const double seconds = platform::Clock::monotonicSeconds() - start;
    if (dd.started && dd.exitStatus == 0)
        report("dd bs=32k oflag=dsync", static_cast<double>(kFileSize), seconds);
    else
        std::fprintf(stderr, "dd failed (%d): %s", dd.exitStatus, dd.standardError.c_str());

    unlink(file.c_str());
    // A folder given on the command line is kept; only one made here is removed.
    if (madeFolder) rmdir(folder.c_str());
    return 0;
}
