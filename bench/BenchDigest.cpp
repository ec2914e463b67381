// The duplicate finder's digest scan as a program of its own, for bench/run to
// time beside jdupes, fdupes, rmlint and md5sum. The scan needs no Qt, so this
// program is built from the scan's own sources and loads no Qt library: the
// time of a small tree is the scan's, not that of loading libraries.
//
//   bench_digest digest <folder> [threads]   the scan; its duplicate groups go to standard
//                                            output, one path a line, a blank line after each
//   bench_digest readers                     the scan's default number of reader threads
//   bench_digest start-up                    nothing: the cost of starting this program
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "DigestScan.h"

namespace {

int digest(const std::string& folder, unsigned threads) {
    std::atomic<bool> abort{false};
    pellowin::DigestScan scan(abort, threads);
    std::uint64_t duplicates = 0;
    // Groups in the order they were found, each with its members in order.
    std::vector<std::vector<std::string>> groups;
    std::unordered_map<std::string, std::size_t> groupOfDigest;
    scan.setDuplicateHandler([&](const pellowin::DuplicateFound& found) {
        ++duplicates;
        const auto [at, fresh] = groupOfDigest.emplace(found.md5, groups.size());
        if (fresh) groups.push_back({found.first.path});
        groups[at->second].push_back(found.file.path);
    });
    scan.scanFolderAtPath(folder);
    std::string out;
    for (const auto& group : groups) {
        for (const std::string& path : group) out += path + "\n";
        out += "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fprintf(stderr, "%u files, %llu bytes, %llu duplicates\n", scan.filesScanned(),
                 static_cast<unsigned long long>(scan.sizeScanned()), static_cast<unsigned long long>(duplicates));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string op = argc > 1 ? argv[1] : "";
    if (op == "start-up") return 0;
    if (op == "readers") {
        std::printf("%u\n", pellowin::DigestScan::defaultReaderThreads());
        return 0;
    }
    if (op == "digest" && argc > 2) {
        const unsigned threads = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10))
                                          : pellowin::DigestScan::defaultReaderThreads();
        return digest(argv[2], threads);
    }
    std::fprintf(stderr, "usage: see the head of bench/BenchDigest.cpp\n");
    return 2;
}
