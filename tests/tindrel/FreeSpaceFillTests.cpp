// The free-space fill on a fixture volume (a folder of the test's own), with
// a small file size, watched through the I/O seam.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "FreeSpaceFill.h"
#include "PrivateMounts.h"
#include "SizeText.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace tindrel;

namespace {

constexpr std::uint32_t kChunk = 32768;
// Three full chunks and one of 8,192 bytes, as the real size ends.
constexpr std::uint64_t kFileSize = 3 * kChunk + 8192;

struct Op {
    enum Kind { Create, Write, Flush, Close, FlushVolume } kind;
    std::string name;
    size_t length = 0;
    off_t offset = 0;
    std::uint8_t firstByte = 0;
};

// The real calls, recorded, with a volume that may run full or fail.
class RecordingIO : public FillIO {
public:
    int createFile(int folderFd, const std::string& name) override {
        if (onCreate) onCreate(name);
        ops.push_back({Op::Create, name});
        const int fd = real.createFile(folderFd, name);
        if (fd >= 0) {
            names[fd] = name;
            sizes[fd] = 0;
        }
        return fd;
    }
    ssize_t writeAt(int fd, const std::uint8_t* data, size_t length, off_t offset) override {
        ops.push_back({Op::Write, names[fd], length, offset, length ? data[0] : std::uint8_t(0)});
        ++writes;
        if (onWrite) onWrite(writes);
        if (failWriteAt && writes == *failWriteAt) {
            errno = EIO;
            return -1;
        }
        if (spaceLeft) {
            const std::uint64_t end = static_cast<std::uint64_t>(offset) + length;
            std::uint64_t& size = sizes[fd];
            const std::uint64_t grows = end > size ? end - size : 0;
            if (grows > *spaceLeft) {
                if (*spaceLeft == 0 || refuseWhole) {
                    errno = ENOSPC;
                    return -1;
                }
                length -= static_cast<size_t>(grows - *spaceLeft);
            }
        }
        if (maxWrite && length > *maxWrite) length = *maxWrite;
        const ssize_t written = real.writeAt(fd, data, length, offset);
        if (written > 0) accepted += static_cast<std::uint64_t>(written);
        if (written > 0 && spaceLeft) {
            const std::uint64_t end = static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(written);
            if (end > sizes[fd]) {
                if (!takesNoSpace) *spaceLeft -= end - sizes[fd];
                sizes[fd] = end;
            }
        }
        return written;
    }
    int flush(int fd) override {
        ops.push_back({Op::Flush, names[fd]});
        ++flushes;
        if (failFlushAt && flushes == *failFlushAt) {
            errno = EIO;
            return -1;
        }
        return real.flush(fd);
    }
    int closeFile(int fd) override {
        ops.push_back({Op::Close, names[fd]});
        return real.closeFile(fd);
    }
    int flushVolume(int folderFd) override {
        ops.push_back({Op::FlushVolume, ""});
        if (failVolumeFlush) {
            errno = EIO;
            return -1;
        }
        return real.flushVolume(folderFd);
    }

    // Never the real discard: it would reach the disk under the test's folder.
    int trimFreeSpace(int) override {
        ++trims;
        if (onTrim) onTrim();
        if (trimErrno == 0) return 0;
        errno = trimErrno;
        return -1;
    }
    // Never the real one either.
    int clearJournal(int) override {
        ++journalClears;
        if (journalErrno == 0) return 0;
        errno = journalErrno;
        return -1;
    }
    // What the volume says it has free: what it accepts, and what it keeps
    // back from this user on top.
    bool freeBytes(int, std::uint64_t* bytes) override {
        if (!spaceLeft) return false;
        *bytes = *spaceLeft + reserve;
        return true;
    }
    bool keptBackBytes(int, std::uint64_t* bytes) override {
        if (!keptBack) return false;
        *bytes = *keptBack;
        return true;
    }

    PosixFillIO real;
    std::vector<Op> ops;
    int trimErrno = EOPNOTSUPP;
    std::optional<std::uint64_t> keptBack;
    std::function<void()> onTrim;
    int trims = 0;
    int journalErrno = ENODEV;
    int journalClears = 0;
    std::map<int, std::string> names;
    std::map<int, std::uint64_t> sizes;
    std::optional<std::uint64_t> spaceLeft;
    bool refuseWhole = false;            // a write that does not fit is refused, not shortened
    std::optional<size_t> maxWrite;      // every write takes at most this much
    std::uint64_t reserve = 0;           // free, but never given to this user
    std::uint64_t accepted = 0;          // bytes all writes took, every pass
    bool takesNoSpace = false;           // stores what it is given in no space at all
    std::optional<int> failWriteAt, failFlushAt;
    bool failVolumeFlush = false;
    std::function<void(int)> onWrite;
    std::function<void(const std::string&)> onCreate;
    int writes = 0, flushes = 0;
};

size_t volumeBlock(const fs::path& volume) {
    struct statvfs vfs {};
    if (statvfs(volume.c_str(), &vfs) != 0) return 0;
    return std::clamp<size_t>(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize, 512, kChunk);
}

struct Fixture {
    explicit Fixture(const char* volumeName = "Data")
        : volume(testenv::scratch() / "Volumes" / volumeName), folder(volume / ".$$XE8AQU") {
        fs::create_directories(volume);
    }
    FillOutcome run(std::uint64_t freeSpace, int method, int passes, bool* prepared = nullptr) {
        FreeSpaceFill fill(buffers, io, stop, FillGeometry{kFileSize, kChunk});
        FillEvents events;
        events.live = &live;
        events.progress = [&](int p) { progress.push_back(p); };
        events.fileWritten = [&](std::uint64_t i, std::uint64_t bytes) {
            written.push_back(i);
            erased.push_back(bytes);
        };
        events.volumeStillMounted = [&] { return mounted(); };
        const bool ready = fill.createFile({volume, freeSpace, method, passes}, events);
        if (prepared) *prepared = ready;
        if (!ready) return fill.outcome();
        return fill.wipeFreeSpace(events);
    }
    std::vector<Op> of(Op::Kind kind) const {
        std::vector<Op> out;
        for (const Op& op : io.ops)
            if (op.kind == kind) out.push_back(op);
        return out;
    }

    fs::path volume;
    fs::path folder;
    engine::PatternBuffers buffers;
    RecordingIO io;
    std::atomic<bool> stop{false};
    std::function<bool()> mounted = [] { return true; };
    std::vector<int> progress;
    std::vector<std::uint64_t> written;
    std::vector<std::uint64_t> erased;
    FillProgress live;
};

}  // namespace

TEST(FreeSpaceFill, NamesCountsProgressAndElapsedTexts) {
    EXPECT_EQ(FreeSpaceFill::folderPath("/"), fs::path("/.$$XE8AQU"));
    EXPECT_EQ(FreeSpaceFill::folderPath("/Volumes/Data"), fs::path("/Volumes/Data/.$$XE8AQU"));
    EXPECT_EQ(FreeSpaceFill::fileName(0), ".temp0");
    EXPECT_EQ(FreeSpaceFill::fileName(12), ".temp12");
    EXPECT_EQ(FreeSpaceFill::getNumbOfFiles(0, 128'000'000), 0u);
    EXPECT_EQ(FreeSpaceFill::getNumbOfFiles(127'999'999, 128'000'000), 0u);
    EXPECT_EQ(FreeSpaceFill::getNumbOfFiles(3 * 128'000'000ull, 128'000'000), 3u);
    std::vector<int> bar;
    for (std::uint64_t i = 0; i < 4; ++i) bar.push_back(FreeSpaceFill::progressBefore(i, 4));
    EXPECT_EQ(bar, (std::vector<int>{1, 25, 50, 75}));
    EXPECT_EQ(FreeSpaceFill::progressBefore(0, 1), 1);
    EXPECT_EQ(elapsedTimeText(0), "00:00:00");
    EXPECT_EQ(elapsedTimeText(3725), "01:02:05");
    EXPECT_EQ(elapsedTimeText(100 * 3600), "100:00:00");
}

TEST(FreeSpaceFill, WritesEveryPassOfEveryChunkFlushedAndKeepsEachFileUntilTheEnd) {
    Fixture f;
    // Two whole files of free space and a little: files 0, 1 and 2.
    mode_t folderMode = 0;
    std::vector<std::string> kept;
    f.io.onCreate = [&](const std::string& name) {
        struct stat st {};
        ASSERT_EQ(lstat(f.folder.c_str(), &st), 0);
        folderMode = st.st_mode;
        for (const auto& entry : fs::directory_iterator(f.folder)) {
            EXPECT_EQ(fs::file_size(entry.path()), kFileSize) << entry.path();
            kept.push_back(entry.path().filename().string());
        }
        kept.push_back("|" + name);
    };
    const FillOutcome outcome = f.run(2 * kFileSize + 5, /*DoD*/ 2, 3);
    EXPECT_EQ(outcome.end, FillEnd::Completed);
    EXPECT_FALSE(outcome.volumeFull);
    EXPECT_EQ(outcome.filesWritten, 3u);
    EXPECT_TRUE(S_ISDIR(folderMode));
    EXPECT_EQ(folderMode & 07777, 0700u);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{".temp0", ".temp0", ".temp1", "|.temp0", "|.temp1", "|.temp2"}));

    // Per file: create, then per chunk three passes (0x55, 0xAA, random), each
    // write followed by its flush, then close.
    std::vector<Op> expected;
    for (int file = 0; file < 3; ++file) {
        const std::string name = ".temp" + std::to_string(file);
        expected.push_back({Op::Create, name});
        for (int chunk = 0; chunk < 4; ++chunk)
            for (int pass = 0; pass < 3; ++pass) {
                const size_t length = chunk == 3 ? 8192 : kChunk;
                const std::uint8_t first = pass == 0 ? 0x55 : pass == 1 ? 0xAA : f.buffers.buffRND[0];
                expected.push_back({Op::Write, name, length, static_cast<off_t>(chunk) * kChunk, first});
                expected.push_back({Op::Flush, name});
            }
        expected.push_back({Op::Close, name});
    }
    // The file system's own blocks reach the disk before the files go.
    expected.push_back({Op::FlushVolume, ""});
    ASSERT_EQ(f.io.ops.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.io.ops[i].kind, expected[i].kind);
        EXPECT_EQ(f.io.ops[i].name, expected[i].name);
        EXPECT_EQ(f.io.ops[i].length, expected[i].length);
        EXPECT_EQ(f.io.ops[i].offset, expected[i].offset);
        EXPECT_EQ(f.io.ops[i].firstByte, expected[i].firstByte);
    }
    EXPECT_EQ(f.progress, (std::vector<int>{1, 33, 66}));
    EXPECT_EQ(f.written, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
    EXPECT_TRUE(fs::is_empty(f.volume));
}

TEST(FreeSpaceFill, EveryMethodWritesItsPatternTablePasses) {
    // Passes as the buttons give them, the seventh method included.
    const struct {
        int method, passes;
    } cases[] = {{0, 1}, {1, 1}, {3, 1}, {4, 7}, {6, 7}, {7, 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Fixture f;
        EXPECT_EQ(f.run(0, c.method, c.passes).end, FillEnd::Completed);
        const auto writes = f.of(Op::Write);
        ASSERT_EQ(writes.size(), 4u * c.passes);
        for (int pass = 0; pass < c.passes; ++pass) {
            const std::uint8_t* pattern = engine::fillBuffer(f.buffers, nullptr, kChunk, c.method, pass);
            ASSERT_NE(pattern, nullptr);
            EXPECT_EQ(writes[pass].firstByte, pattern[0]);
            EXPECT_EQ(writes[pass].offset, 0);
        }
        EXPECT_EQ(f.of(Op::Flush).size(), writes.size());
    }
}

TEST(FreeSpaceFill, RealSizeIs3906ChunksAndOneOf8192Bytes) {
    // A seam that writes nothing: only the geometry of one 128,000,000-byte file.
    class CountingIO : public FillIO {
    public:
        int createFile(int, const std::string&) override { return 1000; }
        ssize_t writeAt(int, const std::uint8_t*, size_t length, off_t offset) override {
            ++writes;
            lastLength = length;
            lastOffset = offset;
            return static_cast<ssize_t>(length);
        }
        int flush(int) override { return ++flushes, 0; }
        int closeFile(int) override { return 0; }
        int flushVolume(int) override { return 0; }
        int writes = 0, flushes = 0;
        size_t lastLength = 0;
        off_t lastOffset = 0;
    } io;
    engine::PatternBuffers buffers;
    std::atomic<bool> stop{false};
    const fs::path volume = testenv::scratch() / "vol";
    fs::create_directories(volume);
    FreeSpaceFill fill(buffers, io, stop);
    ASSERT_TRUE(fill.createFile({volume, 1000, 0, 1}, {}));
    EXPECT_EQ(fill.numTempFiles(), 0u);
    EXPECT_EQ(fill.wipeFreeSpace({}).end, FillEnd::Completed);
    EXPECT_EQ(io.writes, 3907);
    EXPECT_EQ(io.flushes, 3907);
    EXPECT_EQ(io.lastLength, 8192u);
    EXPECT_EQ(io.lastOffset, 127'991'808);
}

TEST(FreeSpaceFill, AFullVolumeEndsTheFillNormallyWithThePartialChunkFullyPassed) {
    Fixture f;
    // The volume holds one file and 10,000 bytes although four were recorded.
    f.io.spaceLeft = kFileSize + 10000;
    const FillOutcome outcome = f.run(3 * kFileSize, 2, 3);
    EXPECT_EQ(outcome.end, FillEnd::Completed);
    EXPECT_TRUE(outcome.volumeFull);
    EXPECT_EQ(outcome.filesWritten, 2u);
    EXPECT_EQ(f.written, (std::vector<std::uint64_t>{0, 1}));
    // One more file tries for what the file system may still give a fresh
    // file; it gets nothing, so it is the last.
    std::vector<Op::Kind> third;
    for (const Op& op : f.io.ops) {
        EXPECT_NE(op.name, ".temp3");
        if (op.name == ".temp2") third.push_back(op.kind);
    }
    EXPECT_EQ(third, (std::vector<Op::Kind>{Op::Create, Op::Write, Op::Flush, Op::Write, Op::Flush, Op::Write,
                                            Op::Close}));
    // In file 1 the first pass stops at the 10,000 bytes there was room for;
    // the later passes cover exactly those bytes, each flushed.
    std::vector<Op> second;
    for (const Op& op : f.io.ops)
        if (op.name == ".temp1" && op.kind == Op::Write) second.push_back(op);
    const size_t block = volumeBlock(f.volume);
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[0].length, kChunk);  // asked for, 10,000 written
    EXPECT_EQ(second[1].length, kChunk - 10000);  // the rest: no space
    EXPECT_EQ(second[2].length, block);  // one block of it: no space either
    EXPECT_EQ(second[3].length, 1u);  // nor a single byte
    EXPECT_EQ(second[4].length, 10000u);
    EXPECT_EQ(second[5].length, 10000u);
    EXPECT_EQ(second[5].firstByte, f.buffers.buffRND[0]);
    EXPECT_EQ(*f.io.spaceLeft, 0u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
}

TEST(FreeSpaceFill, FailuresEndTheFillAsErrorsAndRemoveTheFolder) {
    const struct {
        const char* what;
        std::optional<int> failWrite, failFlush;
        bool vanishAfterFirstFile, createFails;
        FillEnd end;
    } cases[] = {
        {"write", 7, {}, false, false, FillEnd::WriteFailed},
        {"flush", {}, 9, false, false, FillEnd::FlushFailed},
        {"volume gone", {}, {}, true, false, FillEnd::VolumeGone},
        {"create", {}, {}, false, true, FillEnd::CreateFailed},
        {"volume flush", {}, {}, false, false, FillEnd::FlushFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.io.failWriteAt = c.failWrite;
        f.io.failFlushAt = c.failFlush;
        f.io.failVolumeFlush = std::string(c.what) == "volume flush";
        if (c.vanishAfterFirstFile) f.mounted = [&] { return f.written.empty(); };
        if (c.createFails)
            f.io.onCreate = [&](const std::string& name) {
                if (name == ".temp1") testenv::writeFile(f.folder / name, "in the way");
            };
        const FillOutcome outcome = f.run(2 * kFileSize, 0, 1);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_NE(outcome.error, 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
        if (c.failWrite) {
            EXPECT_EQ(f.io.writes, *c.failWrite);  // nothing after the failed write
        }
    }
}

TEST(FreeSpaceFill, CancelStopsWithinOneChunkAndRemovesTheFolder) {
    Fixture f;
    f.io.onWrite = [&](int writes) {
        if (writes == 5) f.stop = true;
    };
    const FillOutcome outcome = f.run(5 * kFileSize, 7, 35);
    EXPECT_EQ(outcome.end, FillEnd::Cancelled);
    EXPECT_EQ(f.io.writes, 5);
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
    // A stop seen before the first file writes nothing at all.
    Fixture g;
    g.stop = true;
    bool prepared = true;
    EXPECT_EQ(g.run(kFileSize, 0, 1, &prepared).end, FillEnd::Cancelled);
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(g.io.ops.empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(g.folder)));
}

TEST(FreeSpaceFill, ALeftOverFolderOfOursIsEmptiedUsedAndRemoved) {
    Fixture f;
    testenv::writeFile(f.folder / ".temp0", "old");
    testenv::writeFile(f.folder / "sub/deeper/file", "old");
    fs::create_symlink(testenv::scratch() / "outside", f.folder / "sub/link");
    testenv::writeFile(testenv::scratch() / "outside/keep", "keep");
    fs::permissions(f.folder, fs::perms(0755));
    const FillOutcome outcome = f.run(0, 0, 1);
    EXPECT_EQ(outcome.end, FillEnd::Completed);
    EXPECT_EQ(outcome.filesWritten, 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
    EXPECT_EQ(testenv::readFile(testenv::scratch() / "outside/keep"), "keep");
}

TEST(FreeSpaceFill, AHiddenFolderThatIsALinkOrAFileIsNeitherUsedNorRemoved) {
    for (bool asLink : {true, false}) {
        SCOPED_TRACE(asLink ? "link" : "file");
        Fixture f(asLink ? "Linked" : "Filed");
        const fs::path elsewhere = testenv::scratch() / (asLink ? "elsewhere" : "unused");
        if (asLink) {
            testenv::writeFile(elsewhere / ".temp0", "precious");
            fs::create_symlink(elsewhere, f.folder);
        } else {
            testenv::writeFile(f.folder, "a file of the user");
        }
        bool prepared = true;
        const FillOutcome outcome = f.run(kFileSize, 0, 1, &prepared);
        EXPECT_FALSE(prepared);
        EXPECT_EQ(outcome.end, FillEnd::FolderFailed);
        EXPECT_TRUE(f.io.ops.empty());
        EXPECT_TRUE(fs::exists(fs::symlink_status(f.folder)));
        if (asLink) {
            EXPECT_TRUE(fs::is_symlink(f.folder));
            EXPECT_EQ(testenv::readFile(elsewhere / ".temp0"), "precious");
        } else {
            EXPECT_EQ(testenv::readFile(f.folder), "a file of the user");
        }
        // Nor does a cancel with no fill running remove it.
        EXPECT_FALSE(FreeSpaceFill::removeHiddenFolder(f.volume));
        EXPECT_TRUE(fs::exists(fs::symlink_status(f.folder)));
    }
}

TEST(FreeSpaceFill, RemoveHiddenFolderTakesAFolderOfOursWithEverythingInIt) {
    Fixture f;
    EXPECT_TRUE(FreeSpaceFill::removeHiddenFolder(f.volume));  // nothing there
    testenv::writeFile(f.folder / ".temp3", "x");
    testenv::writeFile(f.folder / "a/b", "y");
    EXPECT_TRUE(FreeSpaceFill::removeHiddenFolder(f.volume));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
    EXPECT_FALSE(FreeSpaceFill::removeHiddenFolder(testenv::scratch() / "no such volume"));
}

// A folder bound into the hidden folder from the same file system is another
// mount: removing the leftover folder does not empty it, and says not all of
// it could go.
TEST(FreeSpaceFill, AFolderBoundIntoTheHiddenFolderIsNotEmptied) {
    Fixture f;
    testenv::writeFile(f.folder / ".temp0", "old");
    fs::create_directories(f.folder / "bound");
    const fs::path elsewhere = testenv::scratch() / "elsewhere";
    testenv::writeFile(elsewhere / "keep", "keep");
    const std::optional<std::string> letters = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        if (!testenv::bindMount(elsewhere, f.folder / "bound")) return std::nullopt;
        std::string held;
        held += FreeSpaceFill::removeHiddenFolder(f.volume) ? 'n' : 'y';
        held += testenv::readFile(elsewhere / "keep") == "keep" ? 'y' : 'n';
        held += fs::exists(f.folder / ".temp0") ? 'n' : 'y';  // the rest goes
        return held;
    });
    if (!letters) GTEST_SKIP() << "no bind mount in a private mount namespace here";
    EXPECT_EQ(*letters, "yyy");
}

TEST(FreeSpaceFill, FilesGoOnPastTheCountWhileAFreshFileStillGetsSpace) {
    Fixture f;
    // Recorded free space for one file; the volume gives the first file
    // 5,000 bytes, then, to a fresh file, 3,000 more it had held back.
    f.io.spaceLeft = 5000;
    f.io.onCreate = [&](const std::string& name) {
        if (name == ".temp1") *f.io.spaceLeft += 3000;
    };
    const FillOutcome outcome = f.run(0, 0, 1);
    EXPECT_EQ(outcome.end, FillEnd::Completed);
    EXPECT_TRUE(outcome.volumeFull);
    EXPECT_EQ(outcome.filesWritten, 2u);
    EXPECT_EQ(f.written, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(f.progress, std::vector<int>{1});
    EXPECT_EQ(*f.io.spaceLeft, 0u);
    std::vector<std::string> created;
    for (const Op& op : f.io.ops)
        if (op.kind == Op::Create) created.push_back(op.name);
    EXPECT_EQ(created, (std::vector<std::string>{".temp0", ".temp1", ".temp2"}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
}

// The recorded free space is only a guess at what the volume takes: root may
// also write the reserve, and space may have been freed since the volumes
// were listed. Whatever the volume accepts, and however it shortens or
// refuses writes near the end, the fill writes all of it.
TEST(FreeSpaceFill, WritesEveryByteTheVolumeAcceptsWhateverFreeSpaceWasRecorded) {
    const size_t block = volumeBlock(testenv::scratch());
    ASSERT_GT(block, 19u);
    struct Case {
        const char* what;
        std::uint64_t recorded;
        std::uint64_t accepts;
        bool refuseWhole;
        std::optional<size_t> maxWrite;
        std::uint64_t reserve;
    };
    const Case cases[] = {
        {"more than recorded, whole files", kFileSize, 4 * kFileSize, false, {}, 0},
        {"more than recorded, short writes", 2 * kFileSize, 3 * kFileSize + kFileSize / 2 + 19, false, 5000, 0},
        {"nothing recorded", 0, 2 * kFileSize + 3 * block + 19, true, {}, 0},
        {"a chunk refused, then blocks and bytes", 5 * kFileSize, kFileSize + kChunk + block + 19, true, {}, 0},
        {"reserve kept from this user", kFileSize, 3 * kFileSize + 7, false, {}, 1'000'000},
    };
    int volume = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(("Accepts" + std::to_string(volume++)).c_str());
        f.io.spaceLeft = c.accepts;
        f.io.refuseWhole = c.refuseWhole;
        f.io.maxWrite = c.maxWrite;
        f.io.reserve = c.reserve;
        const FillOutcome outcome = f.run(c.recorded, 0, 2);
        EXPECT_EQ(outcome.end, FillEnd::Completed);
        EXPECT_EQ(*f.io.spaceLeft, 0u);
        EXPECT_EQ(outcome.bytesErased, c.accepts);
        ASSERT_FALSE(f.erased.empty());
        EXPECT_EQ(f.erased.back(), c.accepts);
        // Both passes cover every byte the volume took.
        EXPECT_EQ(f.io.accepted, 2 * c.accepts);
        EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
    }
}

// A volume that stores what it is given without using its free space (say,
// compressing a pattern away) never runs full: past the recorded count the
// fill ends at the first file that left the free space as it was.
TEST(FreeSpaceFill, FilesPastTheCountEndWhenTheyNoLongerLowerTheFreeSpace) {
    Fixture f;
    f.io.spaceLeft = 10 * kFileSize;
    f.io.takesNoSpace = true;
    const FillOutcome outcome = f.run(kFileSize, 0, 1);
    EXPECT_EQ(outcome.end, FillEnd::Completed);
    EXPECT_FALSE(outcome.volumeFull);
    EXPECT_EQ(outcome.filesWritten, 3u);  // the two counted, one past them
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder)));
}

TEST(FreeSpaceFill, AVolumeThatCannotBeOpenedIsAVanishedVolume) {
    Fixture f;
    f.volume = testenv::scratch() / "Volumes" / "Gone";
    bool prepared = true;
    EXPECT_EQ(f.run(kFileSize, 0, 1, &prepared).end, FillEnd::VolumeGone);
    EXPECT_FALSE(prepared);
    Fixture g;
    g.mounted = [] { return false; };
    EXPECT_EQ(g.run(0, 0, 1).end, FillEnd::VolumeGone);
    EXPECT_FALSE(fs::exists(fs::symlink_status(g.folder)));
}

// Where the fill stands is kept up to date chunk by chunk, not only when a
// file ends: a volume with less free space than one file (a single file, the
// old bar sat at 1% and the figure at 0 bytes until the end) shows both move
// with every chunk. A chunk counts once all its passes are written.
TEST(FreeSpaceFill, ProgressMovesWithEveryChunkWhileAFileIsWritten) {
    struct Snapshot {
        int percent;
        std::uint64_t bytes;
        bool operator==(const Snapshot&) const = default;
    };
    struct Case {
        const char* what;
        std::uint64_t freeSpace;
        int passes;
        std::vector<int> percentAtEachFirstPass;  // per chunk, files in turn
    };
    const Case cases[] = {
        // Half a file more than one: the second file is meant to cover half a file.
        {"one and a half files, two passes", kFileSize + kFileSize / 2, 2, {1, 15, 30, 46, 50, 80, 99, 99}},
        // Less than one file: that file alone takes the bar from 1 to 99.
        {"less than a file, one pass", 2 * kChunk, 1, {1, 50, 99, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.what);
        std::vector<Snapshot> seen;
        f.io.onWrite = [&](int) { seen.push_back({f.live.percent.load(), f.live.bytesErased.load()}); };
        const FillOutcome outcome = f.run(c.freeSpace, 0, c.passes);
        ASSERT_EQ(outcome.end, FillEnd::Completed);
        const size_t chunksPerFile = 4;
        ASSERT_EQ(seen.size(), c.percentAtEachFirstPass.size() * c.passes);
        for (size_t w = 0; w < seen.size(); ++w) {
            SCOPED_TRACE(w);
            const size_t chunk = w / c.passes;
            const std::uint64_t file = chunk / chunksPerFile, inFile = chunk % chunksPerFile;
            // Every pass of a chunk sees the chunks before it covered, not itself.
            const Snapshot expected{c.percentAtEachFirstPass[chunk], file * kFileSize + inFile * kChunk};
            EXPECT_EQ(seen[w], expected) << seen[w].percent << " " << seen[w].bytes;
        }
        EXPECT_EQ(f.live.bytesErased.load(), outcome.bytesErased);
        EXPECT_EQ(f.live.percent.load(), 99) << "the end itself shows 100";
    }
    EXPECT_EQ(FreeSpaceFill::progressWithin(3, 4, 0, kFileSize), 75) << "before a file, as the bar stood";
    EXPECT_EQ(FreeSpaceFill::progressWithin(5, 4, 10, kFileSize), 99) << "past the count";
    EXPECT_EQ(FreeSpaceFill::progressWithin(0, 1, 0, 0), 1);
}

TEST(FreeSpaceFill, CountsTheBytesItErasedNotTheIndexOfTheLastFile) {
    Fixture f;
    // One file only (less free space than a file): the old figure was 0.
    f.io.spaceLeft = 2 * kChunk + 100;
    const FillOutcome outcome = f.run(kFileSize - 1, 0, 3);
    EXPECT_EQ(outcome.end, FillEnd::Completed);
    EXPECT_EQ(outcome.bytesErased, 2u * kChunk + 100);
    ASSERT_FALSE(f.erased.empty());
    EXPECT_EQ(f.erased.front(), 2u * kChunk + 100);

    Fixture g("Other");
    const FillOutcome three = g.run(2 * kFileSize + 5, 0, 1);
    EXPECT_EQ(three.bytesErased, 3 * kFileSize);
    EXPECT_EQ(g.erased, (std::vector<std::uint64_t>{kFileSize, 2 * kFileSize, 3 * kFileSize}));
}

// After the files are gone the journal is zeroed and the free blocks are
// discarded, which reaches what the file system keeps back from every file;
// where that cannot be done the completion says how much was left.
TEST(FreeSpaceFill, DiscardsTheFreeBlocksAfterTheFillOrSaysWhatWasLeft) {
    struct Case {
        int trimErrno;
        std::optional<std::uint64_t> keptBack;
        TrimEnd trim;
        const char* note;
    };
    const Case cases[] = {
        {0, 5'000'000'000ull, TrimEnd::Done, ""},
        {EPERM, 5'000'000'000ull, TrimEnd::Refused,
         "At least 5.00 GB of free space that the file system keeps back could not be wiped: discarding free "
         "blocks needs administrator rights."},
        {EOPNOTSUPP, std::nullopt, TrimEnd::Unsupported,
         "Some free space that the file system keeps back could not be wiped: the volume cannot discard its free "
         "blocks."},
        {ENOTTY, 0, TrimEnd::Unsupported,
         "Some free space that the file system keeps back could not be wiped: the volume cannot discard its free "
         "blocks."},
        {EIO, 1'500'000, TrimEnd::Failed,
         "At least 1.50 MB of free space that the file system keeps back could not be wiped: discarding free blocks "
         "failed (Input/output error)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trimErrno);
        Fixture f(("Volume" + std::to_string(c.trimErrno)).c_str());
        f.io.trimErrno = c.trimErrno;
        f.io.keptBack = c.keptBack;
        bool folderGoneAtTrim = false;
        f.io.onTrim = [&] { folderGoneAtTrim = !fs::exists(fs::symlink_status(f.folder)); };
        const FillOutcome outcome = f.run(kFileSize, 0, 1);
        EXPECT_EQ(outcome.end, FillEnd::Completed);
        EXPECT_EQ(f.io.trims, 1);
        EXPECT_TRUE(folderGoneAtTrim);
        EXPECT_EQ(outcome.trim, c.trim);
        EXPECT_EQ(unwipedSpaceNote(outcome), c.note);
    }

    // The journal, zeroed after the discard; where it cannot be, the note says
    // what it may still hold, after what the discard left.
    const struct {
        int trimErrno;
        int journalErrno;
        JournalEnd journal;
        const char* note;
    } journalCases[] = {
        {0, 0, JournalEnd::Cleared, ""},
        {0, ENODEV, JournalEnd::NoJournal, ""},
        {0, EPERM, JournalEnd::Refused,
         "The file system's journal may still hold copies of recently changed folders, with names of deleted files: "
         "clearing it needs administrator rights."},
        {0, ENOTTY, JournalEnd::Unsupported,
         "The file system's journal may still hold copies of recently changed folders, with names of deleted files: "
         "this system cannot clear it."},
        {EOPNOTSUPP, EIO, JournalEnd::Failed,
         "Some free space that the file system keeps back could not be wiped: the volume cannot discard its free "
         "blocks. The file system's journal may still hold copies of recently changed folders, with names of deleted "
         "files: clearing it failed (Input/output error)."},
    };
    for (const auto& c : journalCases) {
        SCOPED_TRACE("journal " + std::to_string(c.journalErrno));
        Fixture f(("Journal" + std::to_string(c.journalErrno)).c_str());
        f.io.trimErrno = c.trimErrno;
        f.io.journalErrno = c.journalErrno;
        const FillOutcome outcome = f.run(kFileSize, 0, 1);
        EXPECT_EQ(outcome.end, FillEnd::Completed);
        EXPECT_EQ(f.io.journalClears, 1);
        EXPECT_EQ(outcome.journal, c.journal);
        EXPECT_EQ(unwipedSpaceNote(outcome), c.note);
    }

    // A fill that did not complete discards nothing and adds no note to a failure.
    Fixture cancelled("Cancelled");
    cancelled.stop = true;
    const FillOutcome stopped = cancelled.run(kFileSize, 0, 1);
    EXPECT_EQ(stopped.end, FillEnd::Cancelled);
    EXPECT_EQ(cancelled.io.trims, 0);
    EXPECT_EQ(cancelled.io.journalClears, 0);
    EXPECT_EQ(stopped.trim, TrimEnd::NotTried);
    EXPECT_EQ(stopped.journal, JournalEnd::NotTried);
    EXPECT_EQ(unwipedSpaceNote(stopped), "");
}

// Another program that writes to the volume while the fill runs takes free
// blocks the fill then cannot reach; the end note says how much, and says
// nothing when no one else wrote or someone freed space meanwhile.
TEST(FreeSpaceFill, TheEndNoteSaysHowMuchFreeSpaceAnotherProgramTook) {
    const std::string taken = engine::getFormattedStringForSize(24 * kFileSize);
    struct Case {
        const char* what;
        std::int64_t othersWrite;  // bytes another program takes (negative: frees) at the fifth write
        std::string note;
    };
    const Case cases[] = {
        {"no one else writes", 0, ""},
        {"another program takes 24 files' worth", std::int64_t(24 * kFileSize),
         "Another program took " + taken +
             " of the free space while the wipe ran; the wipe could not reach what it took."},
        {"another program frees space", -std::int64_t(2 * kFileSize), ""},
    };
    // The file system's own bookkeeping for the files is no other program's:
    // up to 512 of its blocks (2 MiB at 4 KiB) pass unremarked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.what);
        f.io.trimErrno = 0;
        f.io.spaceLeft = 40 * kFileSize;
        f.io.onWrite = [&](int write) {
            if (write == 5) *f.io.spaceLeft = std::uint64_t(std::int64_t(*f.io.spaceLeft) - c.othersWrite);
        };
        const FillOutcome outcome = f.run(40 * kFileSize, 0, 1);
        EXPECT_EQ(outcome.end, FillEnd::Completed);
        EXPECT_EQ(unwipedSpaceNote(outcome), c.note);
    }
}
