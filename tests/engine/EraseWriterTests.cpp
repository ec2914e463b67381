// The overwrite of a file's data: only the data a sparse file holds is
// written, extent by extent, never its holes, and the last extent to its
// exact end; a file of holes alone gets no write.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ErasePatterns.h"
#include "EraseWriter.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using engine::kPatternSize;

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kTiB = kMiB * kMiB;

struct Span {
    std::uint64_t offset;
    std::uint64_t length;
    bool operator==(const Span& o) const { return offset == o.offset && length == o.length; }
};

void PrintTo(const Span& s, std::ostream* os) { *os << "{" << s.offset << ", " << s.length << "}"; }

// Records each write and forwards it to the file when it lies within the
// file's data; one that reaches into a hole fails as on a full volume,
// unwritten, so that a fault never fills the test's disk.
class SpanWriter : public engine::EraseWriter {
public:
    explicit SpanWriter(const std::vector<Span>& data) : data_(data) {}
    ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) override {
        writes.push_back({std::uint64_t(offset), length});
        for (const Span& s : data_)
            if (std::uint64_t(offset) >= s.offset && std::uint64_t(offset) + length <= s.offset + s.length)
                return engine::PosixEraseWriter::shared().write(fd, data, length, offset);
        errno = ENOSPC;
        return -1;
    }
    int flush(int fd) override { return engine::PosixEraseWriter::shared().flush(fd); }
    std::vector<Span> writes;

private:
    std::vector<Span> data_;
};

// Every pass of each block, in order.
std::vector<Span> blocks(std::initializer_list<Span> spans, int passes) {
    std::vector<Span> out;
    for (const Span& s : spans)
        for (int pass = 0; pass < passes; ++pass) out.push_back(s);
    return out;
}

// A file of `size` bytes holding `data` (offset, length) of 'd' bytes and
// holes elsewhere; "" or why it cannot be made here.
std::string makeSparse(const fs::path& path, std::uint64_t size, const std::vector<Span>& data) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::string("cannot create it: ") + std::strerror(errno);
    std::string failed;
    if (ftruncate(fd, off_t(size)) != 0) failed = std::string("cannot make it that long: ") + std::strerror(errno);
    for (const Span& s : data) {
        const std::string bytes(s.length, 'd');
        if (failed.empty() && pwrite(fd, bytes.data(), bytes.size(), off_t(s.offset)) != ssize_t(bytes.size()))
            failed = std::string("cannot write its data: ") + std::strerror(errno);
    }
    close(fd);
    return failed;
}

// The offsets where the data of `path` begins, as the file system tells it.
std::vector<std::uint64_t> dataStarts(const fs::path& path) {
    std::vector<std::uint64_t> starts;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t at = 0;
    for (;;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) break;
        starts.push_back(std::uint64_t(data));
        at = lseek(fd, data, SEEK_HOLE);
        if (at < 0) break;
    }
    close(fd);
    return starts;
}

std::string readAt(const fs::path& path, std::uint64_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = pread(fd, bytes.data(), length, off_t(offset));
    close(fd);
    return bytes.substr(0, got < 0 ? 0 : std::size_t(got));
}

// Sparse files in the test's own folder, each overwritten whole (or its
// first `length` bytes) with every pass of the method: the writes cover
// exactly their data, block by block from each extent's start, the last
// extent to the file's odd end; nothing is written into a hole, which stays
// a hole, and the file keeps its size. The data extents are placed at
// multiples of 64 KiB, so that any file system's blocks hold them exactly.
TEST(SparseOverwrite, OnlyTheDataAFileHoldsIsWritten) {
    struct Case {
        const char* what;
        int method;
        std::uint64_t size;
        std::vector<Span> data;
        std::uint64_t length;  // overwritten; UINT64_MAX: the whole file
        std::vector<Span> expected;
    };
    const int threePasses = engine::passCountForMethod(2);
    const std::vector<Case> cases = {
        {"data in the middle and at an odd end", 0, 10 * kMiB + 100, {{kMiB, 64 * kKiB}, {10 * kMiB, 100}},
         UINT64_MAX, blocks({{kMiB, kPatternSize}, {kMiB + kPatternSize, kPatternSize}, {10 * kMiB, 100}}, 1)},
        {"data first, holes to the end", 0, 8 * kMiB, {{0, 64 * kKiB}}, UINT64_MAX,
         blocks({{0, kPatternSize}, {kPatternSize, kPatternSize}}, 1)},
        {"three passes, block by block over two extents", 2, 4 * kMiB + 7, {{kMiB, 64 * kKiB}, {4 * kMiB, 7}},
         UINT64_MAX,
         blocks({{kMiB, kPatternSize}, {kMiB + kPatternSize, kPatternSize}, {4 * kMiB, 7}}, threePasses)},
        {"holes alone", 0, 8 * kMiB, {}, UINT64_MAX, {}},
        {"the first bytes asked for end inside the data", 0, 10 * kMiB + 100, {{kMiB, 64 * kKiB}, {10 * kMiB, 100}},
         kMiB + 40000, blocks({{kMiB, kPatternSize}, {kMiB + kPatternSize, 40000 - kPatternSize}}, 1)},
        {"1 TiB holding 1 MiB", 0, kTiB + 4321, {{512 * kMiB * kKiB, kMiB}}, UINT64_MAX, [] {
             std::vector<Span> out;
             for (std::uint64_t at = 0; at < kMiB; at += kPatternSize) out.push_back({512 * kMiB * kKiB + at, kPatternSize});
             return out;
         }()},
    };
    const engine::PatternBuffers buffers;
    const std::atomic<bool> abort{false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = testenv::scratch() / "sparse";
        if (const std::string cannot = makeSparse(path, c.size, c.data); !cannot.empty()) {
            // The last case: a file system without room for so long a file.
            if (c.size > kMiB * kMiB / 2) GTEST_SKIP() << c.what << ": " << cannot;
            FAIL() << cannot;
        }
        std::vector<std::uint64_t> starts;
        for (const Span& s : c.data) starts.push_back(s.offset);
        if (dataStarts(path) != starts) GTEST_SKIP() << "the test folder's file system keeps no holes";
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);

        SpanWriter writer(c.data);
        const int fd = open(path.c_str(), engine::kOverwriteOpenFlags & ~O_NONBLOCK);
        ASSERT_GE(fd, 0);
        const engine::OverwriteOutcome outcome =
            c.length == UINT64_MAX ? engine::overwriteWholeFile(fd, c.method, buffers, writer, abort)
                                   : engine::overwriteOpenFile(fd, c.length, c.method, buffers, writer, abort);
        close(fd);

        EXPECT_TRUE(outcome.complete());
        EXPECT_EQ(writer.writes, c.expected);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size) << "the file keeps its length";
        EXPECT_LE(after.st_blocks, before.st_blocks) << "no hole was written";
        EXPECT_EQ(dataStarts(path), starts) << "the holes stay holes";
        // What was written holds the method's last pattern.
        const uint8_t* last =
            engine::fillBuffer(buffers, nullptr, kPatternSize, c.method, engine::passCountForMethod(c.method) - 1);
        for (const Span& w : c.expected)
            EXPECT_TRUE(readAt(path, w.offset, w.length) == std::string(reinterpret_cast<const char*>(last), w.length))
                << "at " << w.offset;
        fs::remove(path);
    }
}

}  // namespace
