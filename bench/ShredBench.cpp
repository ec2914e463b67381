// File shredding against coreutils shred with the same pass count.
//
//   shred_bench [folder] [method ...]
//
// For each erase method (default 1 and 2: one random pass, three passes)
// makes a 256 MiB file in `folder` (default: a new folder under /tmp) and
// times the shredder's front door (every 32 KiB pass flushed to disk, then
// the file removed); then makes the file again and times
//   shred -n <passes> -u <file>
// MB/s counts bytes written (10^6 bytes per MB). shred flushes once per
// pass, not once per write.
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
#include "Process.h"
#include "ShredEngine.h"

namespace {

constexpr uint64_t kFileSize = 256ull * 1024 * 1024;

bool makeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<char> block(1 << 20, 'x');
    bool ok = true;
    for (uint64_t done = 0; ok && done < kFileSize; done += block.size())
        ok = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    ok = ok && fsync(fd) == 0;
    close(fd);
    return ok;
}

void report(const std::string& what, double bytes, double seconds) {
    std::printf("%-34s %8.2f s  %9.1f MB/s\n", what.c_str(), seconds, seconds > 0 ? bytes / 1e6 / seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    bool madeFolder = false;
    std::vector<int> methods;
    if (argc > 1) folder = argv[1];
    for (int i = 2; i < argc; ++i) methods.push_back(std::atoi(argv[i]));
    if (methods.empty()) methods = {1, 2};
    if (folder.empty()) {
        char tmpl[] = "/tmp/shred-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = tmpl;
        madeFolder = true;
    }
    folder = std::filesystem::absolute(folder).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string file = folder + "/shred-bench.dat";
    std::printf("file: %s (%llu bytes)\n", file.c_str(), static_cast<unsigned long long>(kFileSize));

    const engine::PatternBuffers buffers;
    std::atomic<bool> abortCleaning{false};
    int method = 0;
    morventa::ShredEngine shredder(abortCleaning, [&] { return method; }, buffers);

    int status = 0;
    for (int m : methods) {
        method = m;
        const int passes = engine::passCountForMethod(m);
        if (!makeFile(file)) {
            std::fprintf(stderr, "cannot create %s\n", file.c_str());
            status = 1;
            break;
        }
        double start = platform::Clock::monotonicSeconds();
        shredder.deleteFiles({file});
        double seconds = platform::Clock::monotonicSeconds() - start;
        report("Morventa method " + std::to_string(m) + " (" + std::to_string(passes) + " passes)",
               static_cast<double>(kFileSize) * passes, seconds);
        if (std::filesystem::exists(file)) std::fprintf(stderr, "the file was not removed\n");

        if (!makeFile(file)) {
            status = 1;
            break;
        }
        start = platform::Clock::monotonicSeconds();
        const auto shred = platform::runProcess({"shred", "-n", std::to_string(passes), "-u", file});
        seconds = platform::Clock::monotonicSeconds() - start;
        if (shred.started && shred.exitStatus == 0)
            report("shred -n " + std::to_string(passes) + " -u", static_cast<double>(kFileSize) * passes, seconds);
        else
            std::fprintf(stderr, "shred failed (%d): %s", shred.exitStatus, shred.standardError.c_str());
        unlink(file.c_str());
    }
    if (madeFolder) rmdir(folder.c_str());
    return status;
}
