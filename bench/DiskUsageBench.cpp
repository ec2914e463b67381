// The disk-usage scan against du and the disk-usage tools people use.
//
//   disk_usage_bench [folder ...]
//
// For each folder (default: /usr and a generated tree of 200,000 files in
// 20,000 folders under /tmp, removed afterwards) times, warm (best of three
// after one untimed run) and, when DISK_USAGE_BENCH_COLD=1 and the kernel lets
// us drop its cached directory entries and inodes, cold:
//   our scan with its reader threads, and with one thread,
//   du -sb, gdu -npc and ncdu -0 -o /dev/null (when installed).
// Checks that the total equals the sum of `find <folder> -xdev ! -type d
// -printf '%s\n'` and that the tree made by several threads has the same
// names, sizes and order at every level as the one-thread tree.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Clock.h"
#include "DiskUsageScan.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::DiskUsageTree;
using ostrelle::NDir;

double timed(const std::function<void()>& fn) {
    const double start = platform::Clock::monotonicSeconds();
    fn();
    return platform::Clock::monotonicSeconds() - start;
}

bool installed(const std::string& tool) {
    return platform::runProcess({"sh", "-c", "command -v " + tool}).exitStatus == 0;
}

bool dropCaches() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, "2\n", 2) == 2;
    ::close(fd);
    return ok;
}

// Names, sizes and order of every level, depth first.
void describe(const NDir* node, std::string& out) {
    out += node->fileName();
    out += ' ';
    out += std::to_string(node->fileSize());
    out += '\n';
    for (const NDir* child : node->childrenLocked()) describe(child, out);
}

std::string scanOnce(const fs::path& folder, unsigned threads, std::uint64_t* total, std::uint64_t* files) {
    DiskUsageTree tree(folder.string());
    std::atomic<bool> abort{false};
    ostrelle::scanDiskUsage(tree, abort, {threads, {}});
    *total = tree.root()->fileSize();
    *files = tree.totalFiles();
    std::string out;
    describe(tree.root(), out);
    return out;
}

std::string numbered(const char* prefix, int n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

fs::path generateTree() {
    char name[] = "/tmp/disk-usage-bench-XXXXXX";
    if (!::mkdtemp(name)) return {};
    const fs::path top(name);
    // 20 top folders, each with 1,000 folders of 10 sparse files of 0 to 40 KiB
    // (the scan reads sizes only, so no data blocks are needed).
    unsigned seed = 7;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 1000; ++b) {
            const fs::path folder = top / numbered("group", a) / numbered("folder", b);
            fs::create_directories(folder);
            for (int c = 0; c < 10; ++c) {
                seed = seed * 1103515245 + 12345;
                const off_t size = off_t((seed >> 8) % (40 * 1024));
                const int fd = ::open((folder / numbered("file", c)).c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0) continue;
                if (::ftruncate(fd, size) != 0) std::perror("ftruncate");
                ::close(fd);
            }
        }
    return top;
}

void bench(const fs::path& folder, bool cold) {
    std::uint64_t total = 0, files = 0, oneTotal = 0, oneFiles = 0;
    const std::string many = scanOnce(folder, 0, &total, &files);
    const std::string one = scanOnce(folder, 1, &oneTotal, &oneFiles);
    const auto listing = platform::runProcess({"find", folder.string(), "-xdev", "!", "-type", "d", "-printf", "%s\n"});
    std::uint64_t found = 0;
    std::istringstream sizes(listing.standardOutput);
    for (std::uint64_t size; sizes >> size;) found += size;
    std::printf("\n%s: %llu files, %llu bytes; find sums %llu bytes (%s); one-thread tree %s\n", folder.c_str(),
                static_cast<unsigned long long>(files), static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(found), found == total ? "equal" : "DIFFERENT",
                one == many ? "identical" : "DIFFERENT");

    std::uint64_t ignored = 0, ignoredFiles = 0;
    auto ours = [&](unsigned threads) {
        return [&, threads] {
            DiskUsageTree tree(folder.string());
            std::atomic<bool> abort{false};
            ostrelle::scanDiskUsage(tree, abort, {threads, {}});
            ignored = tree.root()->fileSize();
            ignoredFiles = tree.totalFiles();
        };
    };
    auto tool = [](std::vector<std::string> argv) { return [argv] { platform::runProcess(argv); }; };
    struct Entry {
        std::string name;
        std::function<void()> run;
        bool available;
    };
    const std::vector<Entry> entries = {
        {"disk usage scan (reader threads)", ours(0), true},
        {"disk usage scan (1 thread)", ours(1), true},
        {"du -sb", tool({"du", "-sb", folder.string()}), true},
        {"gdu -npc", tool({"gdu", "-npc", folder.string()}), installed("gdu")},
        {"ncdu -0 -o /dev/null", tool({"ncdu", "-0", "-o", "/dev/null", folder.string()}), installed("ncdu")},
    };
    std::printf("%-34s %10s %10s\n", "", "warm (s)", "cold (s)");
    for (const Entry& entry : entries) {
        if (!entry.available) {
            std::printf("%-34s %10s %10s\n", entry.name.c_str(), "missing", "missing");
            continue;
        }
        entry.run();
        double warm = 1e300;
        for (int i = 0; i < 3; ++i) warm = std::min(warm, timed(entry.run));
        if (cold && dropCaches())
            std::printf("%-34s %10.3f %10.3f\n", entry.name.c_str(), warm, timed(entry.run));
        else
            std::printf("%-34s %10.3f %10s\n", entry.name.c_str(), warm, "n/a");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* coldSetting = std::getenv("DISK_USAGE_BENCH_COLD");
    const bool cold = coldSetting && std::string(coldSetting) == "1";
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) bench(argv[i], cold);
        return 0;
    }
    bench("/usr", cold);
    const fs::path generated = generateTree();
    if (generated.empty()) return 1;
    bench(generated, cold);
    std::error_code ec;
    fs::remove_all(generated, ec);
    return 0;
}
