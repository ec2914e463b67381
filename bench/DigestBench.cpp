// Pellowin's digest scan against other whole-file duplicate finders.
//
//   digest_bench [megabytes] [folder]
//
// Fills `folder` (default /tmp/pellowin-digest-bench, kept between runs) with
// about `megabytes` (default 1500) of system files copied from /usr, then
// plants duplicates: every tenth file copied once more, every fiftieth twice.
// Times, warm (best of three, after one untimed run) and cold (each file's
// cached pages dropped before the run):
//   our scan with its reader threads, and with one thread,
//   jdupes -r, fdupes -r, and find -type f -print0 | xargs -0 md5sum.
// Tools that are not installed are reported as missing.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Clock.h"
#include "DigestScan.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;

// Copies regular files from four /usr folders into tree/system, keeping each file's path below
// "/", until the running total reaches limit. The limit is checked before each copy, so the total
// can pass it by up to one file (at most 200 MiB). It returns the bytes copied plus the bytes of
// the planted duplicates.
std::uint64_t fillFromSystem(const fs::path& tree, std::uint64_t limit) {
    std::uint64_t total = 0;
    std::vector<fs::path> copied;
    for (const char* source : {"/usr/lib", "/usr/share", "/usr/bin", "/usr/libexec"}) {
        std::error_code ec;
        fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, ec), end;
        for (; it != end && total < limit; it.increment(ec)) {
            // An iteration error ends the walk of this source folder only; the next source is
            // still walked.
            if (ec) break;
            const fs::directory_entry& entry = *it;
            if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
            const std::uint64_t size = entry.file_size(ec);
            if (ec || size > 200u * 1024 * 1024) continue;
            const fs::path target = tree / "system" / fs::relative(entry.path(), "/", ec);
            fs::create_directories(target.parent_path(), ec);
            // With skip_existing, a file already in the tree makes copy_file return false. It is
            // then neither counted nor planted again.
            if (!fs::copy_file(entry.path(), target, fs::copy_options::skip_existing, ec) || ec) continue;
            total += size;
            copied.push_back(target);
        }
    }
    for (std::size_t i = 0; i < copied.size(); ++i) {
        std::error_code ec;
        // Copy order picks the duplicates. For i = 0 and 50 there are two copies, for 10 through
        // 40 and 60 through 90 one, so the first 100 files gain 12 copies.
        const int copies = i % 50 == 0 ? 2 : i % 10 == 0 ? 1 : 0;
        for (int c = 0; c < copies; ++c) {
            // The path is relative to tree, so a planted copy lands at
            // tree/planted-<c>/system/usr/...
            const fs::path target = tree / ("planted-" + std::to_string(c)) / fs::relative(copied[i], tree, ec);
            fs::create_directories(target.parent_path(), ec);
            if (fs::copy_file(copied[i], target, fs::copy_options::skip_existing, ec)) total += fs::file_size(target, ec);
        }
    }
    return total;
}

// Only regular files are advised, so directory pages stay cached.
void dropCachedPages(const fs::path& tree) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tree, ec), end; it != end; it.increment(ec)) {
        if (ec || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const int fd = open(it->path().c_str(), O_RDONLY | O_NOFOLLOW);
        if (fd < 0) continue;
        // Dirty pages cannot be dropped, so they are written out first; otherwise DONTNEED would
        // leave them cached.
        fdatasync(fd);
        // An offset and length of 0 cover the whole file.
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

double timed(const std::function<void()>& fn) {
    const double start = platform::Clock::monotonicSeconds();
    fn();
    return platform::Clock::monotonicSeconds() - start;
}

bool installed(const std::string& tool) {
    // command -v exits with status 0 only when sh finds the tool.
    return platform::runProcess({"sh", "-c", "command -v " + tool}).exitStatus == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument parses as 0.
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1500;
    const fs::path tree = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/pellowin-digest-bench");
    std::error_code ec;
    // The marker is written only after a full fill. An interrupted or missing tree is therefore
    // wiped and filled again, and a complete one is reused as it is.
    if (!fs::exists(tree / ".complete", ec)) {
        fs::remove_all(tree, ec);
        fs::create_directories(tree);
        std::printf("filling %s ...\n", tree.c_str());
        fillFromSystem(tree, megabytes * 1024 * 1024);
        std::FILE* mark = std::fopen((tree / ".complete").c_str(), "w");
        if (mark) std::fclose(mark);
    }

    std::uint64_t groups = 0, duplicates = 0, bytes = 0;
    std::uint32_t files = 0;
    // Each call builds a scan closure. It keeps threads by value and writes the shared counters by
    // reference, resetting groups and duplicates on every run.
    auto ours = [&](unsigned threads) {
        return [&, threads] {
            std::atomic<bool> abort{false};
            pellowin::DigestScan scan(abort, threads);
            std::vector<std::string> seen;
            groups = duplicates = 0;
            scan.setDuplicateHandler([&](const pellowin::DuplicateFound& found) {
                ++duplicates;
                // A group is a distinct md5 among the duplicates reported. The linear search costs
                // one pass over seen per duplicate.
                if (std::find(seen.begin(), seen.end(), found.md5) == seen.end()) {
                    seen.push_back(found.md5);
                    ++groups;
                }
            });
            scan.scanFolderAtPath(tree.string());
            bytes = scan.sizeScanned();
            files = scan.filesScanned();
        };
    };
    auto tool = [&](std::vector<std::string> argv) {
        return [argv] { platform::runProcess(argv); };
    };
    // find runs to completion first, and its NUL-separated list is then fed to xargs on standard
    // input. The timing covers both processes, run one after the other.
    auto md5sum = [&] {
        const auto list = platform::runProcess({"find", tree.string(), "-type", "f", "-print0"});
        platform::runProcess({"xargs", "-0", "md5sum"}, list.standardOutput);
    };

    struct Entry {
        std::string name;
        std::function<void()> run;
        bool available;
    };
    const std::vector<Entry> entries = {
        {"pellowin scan (" + std::to_string(pellowin::DigestScan::defaultReaderThreads()) + " readers)",
         ours(pellowin::DigestScan::defaultReaderThreads()), true},
        {"pellowin scan (1 thread)", ours(0), true},
        {"jdupes -r", tool({"jdupes", "-r", "-q", tree.string()}), installed("jdupes")},
        {"fdupes -r", tool({"fdupes", "-r", "-q", tree.string()}), installed("fdupes")},
        {"find | xargs md5sum", md5sum, true},
    };

    // This untimed run fills the counters printed in the summary line.
    ours(pellowin::DigestScan::defaultReaderThreads())();
    std::printf("tree: %u entries, %.1f MB digested, %llu groups, %llu duplicate files\n", files, bytes / 1048576.0,
                static_cast<unsigned long long>(groups), static_cast<unsigned long long>(duplicates));
    std::printf("%-30s %10s %10s\n", "", "warm (s)", "cold (s)");
    for (const Entry& entry : entries) {
        if (!entry.available) {
            std::printf("%-30s %10s %10s\n", entry.name.c_str(), "missing", "missing");
            continue;
        }
        // One untimed run warms the caches, then the fastest of three timed runs is kept. Starting
        // at 1e300 lets the first time always win the min.
        entry.run();
        double warm = 1e300;
        for (int i = 0; i < 3; ++i) warm = std::min(warm, timed(entry.run));
        // The cold run follows the warm runs, so it is timed after the pages they cached are
        // dropped.
        dropCachedPages(tree);
        const double cold = timed(entry.run);
        std::printf("%-30s %10.2f %10.2f\n", entry.name.c_str(), warm, cold);
    }
    return 0;
}
