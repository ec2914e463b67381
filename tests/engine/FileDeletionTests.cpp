#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "AttributeBlocks.h"
#include "AttributeErasure.h"
#include "AttributeKeeping.h"
#include "CleanTally.h"
#include "Clock.h"
#include "ErasePatterns.h"
#include "EraseWriter.h"
#include "ExtendedAttributes.h"
#include "FileAccess.h"
#include "FileDeletion.h"
#include "PrivateMounts.h"
#include "RemovalHold.h"
#include "TestEnvironment.h"
#include "VolumeGround.h"

namespace fs = std::filesystem;
using engine::FileDeleter;
using engine::kPatternSize;
using engine::PatternBuffers;
using platform::FileAccess;
using testing::HasSubstr;

namespace {

struct Write {
    Write(off_t o, size_t l, char p, uint8_t f = 0, size_t h = 0)
        : offset(o), length(l), pattern(p), first(f), hash(h) {}
    off_t offset;
    size_t length;
    char pattern;  // 0 5 6 A F R, '?' for anything else
    uint8_t first;
    size_t hash;  // of the whole chunk written
    bool operator==(const Write& o) const {
        return offset == o.offset && length == o.length && pattern == o.pattern;
    }
};

void PrintTo(const Write& w, std::ostream* os) {
    *os << "{" << w.offset << ", " << w.length << ", '" << w.pattern << "'}";
}

size_t hashOf(const uint8_t* data, size_t length) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data), length));
}

// Records every write and flush, forwards them to the file, and can fail or
// run a hook at a chosen write.
class RecordingWriter : public engine::EraseWriter {
public:
    explicit RecordingWriter(const PatternBuffers& b) : b_(b) {}

    ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) override {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t index = writes.size();
        writes.push_back({offset, length, letterFor(data), data[0], hashOf(data, length)});
        ops += 'W';
        if (onWrite) onWrite(index);
        if (index == failWrite) return -1;
        return engine::PosixEraseWriter::shared().write(fd, data, length, offset);
    }
    int flush(int fd) override {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t index = flushes++;
        ops += 'F';
        if (index == failFlush) return -1;
        const int result = engine::PosixEraseWriter::shared().flush(fd);
        if (onFlush) onFlush(index);
        return result;
    }
    // Attribute calls are recorded as "set <name> <size> <pattern letter>",
    // "remove <name>" and "flush", and go to the file unless `refuse`
    // answers an error for them ('S' set, 'X' remove).
    int setAttribute(int fd, const char* name, const uint8_t* value, size_t size) override {
        attributeCalls.push_back(std::string("set ") + name + " " + std::to_string(size) + " " +
                                 patternOf(std::string(reinterpret_cast<const char*>(value), size)));
        ops += 'S';
        if (const int error = refuse ? refuse('S', name, fd) : 0) {
            errno = error;
            return -1;
        }
        return EraseWriter::setAttribute(fd, name, value, size);
    }
    int removeAttribute(int fd, const char* name) override {
        attributeCalls.push_back(std::string("remove ") + name);
        ops += 'X';
        if (const int error = refuse ? refuse('X', name, fd) : 0) {
            errno = error;
            return -1;
        }
        return EraseWriter::removeAttribute(fd, name);
    }
    int flushAttributes(int fd) override {
        attributeCalls.push_back("flush");
        ops += 'Y';
        if (failAttributeFlush) {
            errno = EIO;
            return -1;
        }
        const int result = EraseWriter::flushAttributes(fd);
        if (onAttributeFlush) onAttributeFlush(fd);
        return result;
    }
    // The file system and the process as the erase is told them: by default
    // every value written over where it lies, no journal, every attribute
    // listed, whatever the test's own folder and user are.
    engine::AttributeKeeping attributeKeeping(int) override { return keeping; }
    bool listsTrustedAttributes() override { return listsTrusted; }
    void dataPassesDone(int fd) override {
        if (onDataPassesDone) onDataPassesDone(fd);
    }
    void lastListingDone(int fd) override {
        if (onLastListingDone) onLastListingDone(fd);
    }
    // The map of the blocks the attributes lie in, as `blocks` plays it.
    std::optional<engine::AttributeBlockMap> attributeBlocks(int fd) override {
        ++blockMapsRead;
        return blocks ? blocks(blockMapsRead - 1) : EraseWriter::attributeBlocks(fd);
    }

    std::mutex mutex;
    std::vector<Write> writes;
    size_t flushes = 0;
    std::string ops;
    size_t failWrite = SIZE_MAX;
    size_t failFlush = SIZE_MAX;
    std::function<void(size_t)> onWrite;
    std::function<void(size_t)> onFlush;
    std::vector<std::string> attributeCalls;
    std::function<int(char op, const std::string& name, int fd)> refuse;
    bool failAttributeFlush = false;
    engine::AttributeKeeping keeping;
    bool listsTrusted = true;
    std::function<void(int fd)> onDataPassesDone;  // as another program may, just before the file goes
    std::function<void(int fd)> onLastListingDone;  // as another program may, just before the unlink
    std::function<void(int fd)> onAttributeFlush;   // as another program may, between two passes
    std::function<std::optional<engine::AttributeBlockMap>(size_t read)> blocks;
    size_t blockMapsRead = 0;

private:
    // The buffer an attribute's value repeats from its start, as a letter.
    char patternOf(const std::string& value) const {
        for (const std::vector<uint8_t>* b :
             {&b_.buff00, &b_.buff55, &b_.buff56, &b_.buffAA, &b_.buffFF, &b_.buffRND}) {
            bool same = true;
            for (size_t at = 0; same && at < value.size(); at += kPatternSize)
                same = std::memcmp(value.data() + at, b->data(), std::min(kPatternSize, value.size() - at)) == 0;
            if (same) return letterFor(b->data());
        }
        return '?';
    }
    char letterFor(const uint8_t* p) const {
        if (p == b_.buff00.data()) return '0';
        if (p == b_.buff55.data()) return '5';
        if (p == b_.buff56.data()) return '6';
        if (p == b_.buffAA.data()) return 'A';
        if (p == b_.buffFF.data()) return 'F';
        if (p == b_.buffRND.data()) return 'R';
        return '?';
    }
    const PatternBuffers& b_;
};

std::string bytes(size_t size, char fill) { return std::string(size, fill); }

std::string readAll(const fs::path& p) { return testenv::readFile(p); }

class FileDeletionTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testenv::scratch() / "work";
        fs::create_directories(dir);
        outside = testenv::scratch() / "outside";
        fs::create_directories(outside);
        deleter.setWriter(&writer);
    }
    void TearDown() override { joinHelpers(); }
    void joinHelpers() {
        for (auto& t : helperThreads) t.join();
        helperThreads.clear();
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string file(const std::string& name, const std::string& contents) const {
        testenv::writeFile(dir / name, contents);
        return path(name);
    }

    using Left = std::vector<std::pair<std::string, std::string>>;
    // What deleting one file the user may not remove leaves, with why; the
    // file itself goes afterwards.
    Left leftOfALockedFile() {
        const auto locked = file("locked", "keep me");
        FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) { return p == locked; });
        const std::uint64_t before = deleter.filesLeftUnerased();
        deleter.deleteFiles({locked});
        FileAccess::setDenial(nullptr);
        Left left = deleter.leftSince(before);
        fs::remove(locked);
        return left;
    }

    // Plays the helper tool: the request sets the flag and a worker clears it
    // a little later, as the reply handler would.
    void helperClearsAfter(std::chrono::milliseconds delay) {
        helperAction = [this, delay] {
            helperOps = true;
            helperThreads.emplace_back([this, delay] {
                std::this_thread::sleep_for(delay);
                helperCleared = true;
                helperOps = false;
            });
        };
    }

    const PatternBuffers buffers;
    std::atomic<bool> abortCleaning{false};
    std::atomic<bool> helperOps{false};
    std::atomic<bool> helperCleared{false};
    int option = -1;
    std::vector<std::string> helperCalls;
    std::function<void()> helperAction;
    std::vector<std::thread> helperThreads;
    RecordingWriter writer{buffers};
    FileDeleter deleter{abortCleaning, helperOps, [this] { return option; },
                        [this](const std::string& p) {
                            helperCalls.push_back(p);
                            if (helperAction) helperAction();
                        },
                        buffers};
    fs::path dir;
    fs::path outside;
};

// ---- deleteFiles / simpleDeleteFiles ----

TEST_F(FileDeletionTest, EmptyListReturnsAtOnceAndClearsTheHelperFlag) {
    for (int opt : {-1, 0}) {
        option = opt;
        helperOps = true;
        deleter.deleteFiles({});
        EXPECT_FALSE(helperOps);
    }
    EXPECT_TRUE(helperCalls.empty());
    EXPECT_TRUE(writer.writes.empty());
}

TEST_F(FileDeletionTest, AbortAlreadySetChangesNothing) {
    const auto a = file("a", "data");
    abortCleaning = true;
    for (int opt : {-1, 2}) {
        option = opt;
        helperOps = true;  // left as it is: a cleared flag would show the call went on
        deleter.deleteFiles({a});
        EXPECT_TRUE(helperOps);
        EXPECT_TRUE(fs::exists(a));
    }
    helperOps = false;
    deleter.simpleDeleteFiles({a});
    deleter.eraseFiles({a});
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(helperCalls.empty());
    EXPECT_TRUE(writer.writes.empty());
}

TEST_F(FileDeletionTest, PlainRemovalTakesFilesAndFoldersWithoutHelperOrWrites) {
    option = -1;
    const auto a = file("a", "1");
    const auto b = file("b", "22");
    const auto folder = path("folder");
    testenv::writeFile(dir / "folder/sub/deep", "x");
    testenv::writeFile(dir / "folder/.hidden", "y");
    // On a fake clock any wait for the helper tool would move "now".
    const platform::SystemTime start = platform::Clock::now();
    platform::Clock::setFakeNow(start);
    deleter.deleteFiles({a, b, folder});
    EXPECT_EQ(platform::Clock::now(), start) << "no wait for the helper tool";
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(helperCalls.empty());
    EXPECT_TRUE(writer.writes.empty());
}

TEST_F(FileDeletionTest, AnEraseMethodSendsTheListToErasure) {
    option = 0;
    const auto a = file("a", "abc");
    deleter.deleteFiles({a});
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(writer.writes, (std::vector<Write>{{0, 3, '0', 0, 0}}));
}

// A path the user may not remove goes to the helper tool once, and the call
// returns only after the helper's operation is over.
TEST_F(FileDeletionTest, UndeletablePathGoesToTheHelperAndIsWaitedFor) {
    platform::Clock::setTimeScale(0.001);
    for (int opt : {-1, 2}) {
        SCOPED_TRACE(opt);
        option = opt;
        helperCalls.clear();
        helperCleared = false;
        const auto locked = file("locked", "keep me");
        const auto free = file("free", "go");
        FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) { return p == locked; });
        helperClearsAfter(std::chrono::milliseconds(40));
        deleter.deleteFiles({locked, free});
        EXPECT_TRUE(helperCleared);
        EXPECT_FALSE(helperOps);
        EXPECT_EQ(helperCalls, std::vector<std::string>{locked});
        EXPECT_EQ(readAll(locked), "keep me");  // never touched locally
        EXPECT_FALSE(fs::exists(free));
        FileAccess::setDenial(nullptr);
    }
}

// Whether the helper tool removed what it was handed shows in the count of
// what was left in place, by removal and by erasure alike: a clean must not
// call an item done when its files are still there.
TEST_F(FileDeletionTest, WhatTheHelperLeavesIsCountedAsLeftInPlace) {
    platform::Clock::setTimeScale(0.001);
    struct Case {
        int option;
        bool helperRemoves;
        std::uint64_t left;
    };
    for (const Case c : {Case{-1, false, 1}, Case{-1, true, 0}, Case{2, false, 1}, Case{2, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << (c.helperRemoves ? ", removed" : ", kept"));
        option = c.option;
        const auto locked = file("locked", "keep me");
        fs::create_directories(dir / "lockedFolder");
        file("lockedFolder/inner", "me too");
        // The missing path goes to the helper too; nothing there is nothing left.
        const auto missing = path("gone long ago");
        FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) {
            return p == locked || p == dir / "lockedFolder" || p == missing;
        });
        helperAction = [&] {
            if (c.helperRemoves) fs::remove_all(helperCalls.back());
        };
        const std::uint64_t before = deleter.filesLeftUnerased();
        deleter.deleteFiles({locked, (dir / "lockedFolder").string(), missing});
        EXPECT_EQ(deleter.filesLeftUnerased() - before, 2 * c.left);
        EXPECT_EQ(fs::exists(locked), !c.helperRemoves);
        FileAccess::setDenial(nullptr);
        fs::remove_all(dir / "lockedFolder");
        fs::remove(locked);
    }
}

// What the helper tool was handed and left is told with the reason: when
// the tool could not be installed, the reason says so, for removal and
// erasure alike.
TEST_F(FileDeletionTest, WhatTheHelperLeftNamesAToolThatCouldNotBeInstalled) {
    platform::Clock::setTimeScale(0.001);
    struct Case {
        int option;
        bool missing;
        const char* why;
    };
    for (const Case c : {Case{-1, false, "the helper tool did not remove it"},
                         Case{-1, true, "permission denied; the helper tool could not be installed"},
                         Case{2, false, "the helper tool did not erase it"},
                         Case{2, true, "permission denied; the helper tool could not be installed"}}) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << (c.missing ? ", not installed" : ""));
        option = c.option;
        deleter.setHelperToolMissing([&c] { return c.missing; });
        EXPECT_EQ(leftOfALockedFile(), (Left{{path("locked"), c.why}}));
    }
}

// What the helper tool refused or failed to do is told with the tool's own
// reason, for removal and erasure alike; one that gave none keeps the plain
// words.
TEST_F(FileDeletionTest, WhatTheHelperLeftIsToldWithTheToolsOwnReason) {
    platform::Clock::setTimeScale(0.001);
    const std::string untrusted = "the home folder is not served: /home is writable by others than root";
    struct Case {
        int option;
        std::string reason;
        std::string why;
    };
    for (const Case& c : {Case{-1, untrusted, "the helper tool did not remove it: " + untrusted},
                          Case{2, untrusted, "the helper tool did not erase it: " + untrusted},
                          Case{-1, "", "the helper tool did not remove it"}}) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << ", reason " << c.reason);
        option = c.option;
        deleter.setHelperReason([&c] { return c.reason; });
        EXPECT_EQ(leftOfALockedFile(), (Left{{path("locked"), c.why}}));
    }
}

// What is left carries the removal's own error, in both modes: a file system
// mounted read-only (the helper tool is not tried: as root it could not remove
// it either), a permission the user lacks (the helper tool is tried, and
// named as it failed), a folder that would not go because an entry came into
// it while it was erased. The read-only rows need a private mount namespace
// and are skipped where none can be made.
TEST_F(FileDeletionTest, WhatIsLeftCarriesTheRemovalsOwnError) {
    platform::Clock::setTimeScale(0.001);
    deleter.setHelperToolMissing([] { return true; });
    // The reasons of what `paths` left, and how many the helper tool was handed.
    const auto reasons = [&](const std::vector<std::string>& paths) {
        helperCalls.clear();
        const std::uint64_t before = deleter.filesLeftUnerased();
        deleter.deleteFiles(paths);
        std::string told;
        for (const auto& [where, why] : deleter.leftSince(before)) told += fs::path(where).filename().string() + "=" + why + ";";
        return told + "helper " + std::to_string(helperCalls.size());
    };

    const struct {
        int option;
        const char* expected;
    } readOnly[] = {{-1, "f=read-only file system;sub=read-only file system;helper 0"},
                    {2, "f=read-only file system;sub=read-only file system;helper 0"}};
    const fs::path ro = dir / "ro";
    fs::create_directories(ro);
    const std::optional<std::string> told = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        if (::mount("ostrelle-test", ro.c_str(), "tmpfs", 0, "size=1m") != 0) return std::nullopt;
        testenv::writeFile(ro / "f", "kept");
        testenv::writeFile(ro / "sub" / "g", "kept");
        if (::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return std::nullopt;
        std::string all;
        for (const auto& row : readOnly) {
            option = row.option;
            all += reasons({(ro / "f").string(), (ro / "sub").string()}) + "|";
        }
        return all;
    });
    if (told) {
        std::string expected;
        for (const auto& row : readOnly) expected += std::string(row.expected) + "|";
        EXPECT_EQ(*told, expected) << "read-only mount";
    }

    // A user who may not remove the file: the helper tool is tried.
    for (const int method : {-1, 2}) {
        SCOPED_TRACE(testing::Message() << "option " << method);
        option = method;
        const auto locked = file("locked", "keep me");
        FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) { return p == locked; });
        EXPECT_EQ(reasons({locked}), "locked=permission denied; the helper tool could not be installed;helper 1");
        FileAccess::setDenial(nullptr);
        fs::remove(locked);
    }

    // An entry that comes into a folder while its content is erased keeps
    // the emptied folder: it is left, with its own error.
    option = 2;
    file("full/a", "a");
    bool added = false;
    FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) {
        if (p == dir / "full" / "a" && !added) {
            added = true;
            testenv::writeFile(dir / "full" / "late", "late");
        }
        return false;
    });
    EXPECT_EQ(reasons({path("full")}), "full=directory not empty;helper 0");
    FileAccess::setDenial(nullptr);
    EXPECT_EQ(readAll(dir / "full" / "late"), "late");

    if (!told) GTEST_SKIP() << "no read-only tmpfs in a private mount namespace here";
}

// A second undeletable path waits until the first helper operation is over.
TEST_F(FileDeletionTest, HelperRequestsForUndeletablePathsGoOneAtATime) {
    platform::Clock::setTimeScale(0.001);
    const auto x = file("x", "x");
    const auto y = file("y", "y");
    FileAccess::setDenial([&](const fs::path&, FileAccess::Check c) { return c == FileAccess::Check::Deletable; });
    std::vector<bool> runningAtCall;
    helperAction = [&] {
        runningAtCall.push_back(helperOps);
        helperOps = true;
        helperThreads.emplace_back([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            helperOps = false;
        });
    };
    deleter.deleteFiles({x, y});
    EXPECT_EQ(helperCalls, (std::vector<std::string>{x, y}));
    EXPECT_EQ(runningAtCall, (std::vector<bool>{false, false}));
}

// A removal that fails here (a folder on the way swapped for a link since
// the listing, as a Trash can be) is logged, handed to the helper tool and
// waited for; what is still there afterwards counts as left in place. An
// entry that vanished meanwhile is gone: nothing to hand over or count.
TEST_F(FileDeletionTest, FailedRemovalIsHandedToTheHelperWaitedForAndCounted) {
    platform::Clock::setTimeScale(0.001);
    fs::create_directory_symlink(outside, dir / "swapped");
    const std::string throughLink = path("swapped/x");
    for (const bool helperRemoves : {false, true}) {
        SCOPED_TRACE(helperRemoves ? "the helper removes it" : "the helper leaves it");
        testenv::writeFile(outside / "x", "elsewhere");
        helperCalls.clear();
        helperCleared = false;
        helperAction = [&] {
            helperOps = true;
            helperThreads.emplace_back([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (helperRemoves) fs::remove(outside / "x");
                helperCleared = true;
                helperOps = false;
            });
        };
        const auto vanishing = file("vanishing", "v");
        // The entry vanishes while its folder is judged, so its removal finds nothing.
        FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) {
            if (p == dir) fs::remove(vanishing);
            return false;
        });
        const std::uint64_t before = deleter.filesLeftUnerased();
        testing::internal::CaptureStderr();
        deleter.simpleDeleteFiles({throughLink, vanishing});
        const std::string log = testing::internal::GetCapturedStderr();
        FileAccess::setDenial(nullptr);
        EXPECT_TRUE(helperCleared) << "returned before the helper tool ended";
        EXPECT_EQ(helperCalls, std::vector<std::string>{throughLink});
        EXPECT_THAT(log, HasSubstr("Error removing item:" + throughLink));
        EXPECT_EQ(deleter.filesLeftUnerased() - before, helperRemoves ? 0u : 1u);
        EXPECT_EQ(fs::exists(outside / "x"), !helperRemoves);
        EXPECT_EQ(log.find("Not cleaned, left in place: " + throughLink) != std::string::npos, !helperRemoves);
        joinHelpers();
    }
}

TEST_F(FileDeletionTest, PathsThatAreNotPlainAbsolutePathsAreLoggedAndSkipped) {
    platform::Clock::setTimeScale(0.001);
    const auto target = file("target", "stay");
    file("sub/inner", "stay too");
    const std::vector<std::string> bad = {
        "target", "work/target", path("sub") + "/../target", path("sub") + "/./inner", "/", "",
        path("target") + std::string(1, '\0') + "x",
    };
    for (int opt : {-1, 0}) {
        option = opt;
        testing::internal::CaptureStderr();
        deleter.deleteFiles(bad);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, HasSubstr("Refusing to remove \"" + path("sub") + "/../target\""));
    }
    EXPECT_EQ(readAll(target), "stay");
    EXPECT_EQ(readAll(dir / "sub/inner"), "stay too");
    EXPECT_TRUE(helperCalls.empty());
    EXPECT_TRUE(writer.writes.empty());
}

TEST_F(FileDeletionTest, TrailingSlashNamesTheEntryItself) {
    const auto folder = path("folder");
    testenv::writeFile(dir / "folder/f", "x");
    fs::create_directory_symlink(outside, dir / "link");
    testenv::writeFile(outside / "kept", "kept");
    option = -1;
    deleter.deleteFiles({folder + "/", path("link") + "//"});
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(readAll(outside / "kept"), "kept");
}

// ---- access checks ----

TEST_F(FileDeletionTest, AccessChecksJudgeThePathAndItsParentFolder) {
    const auto f = file("inner/f", "x");
    const fs::path inner = dir / "inner";
    const struct {
        const char* name;
        fs::path deniedPath;
        FileAccess::Check deniedCheck;
        bool deletable;
        bool writeDeletable;
    } cases[] = {
        {"nothing denied", fs::path(), FileAccess::Check::Writable, true, true},
        {"read-only file", f, FileAccess::Check::Writable, true, false},
        {"undeletable file", f, FileAccess::Check::Deletable, false, false},
        {"read-only folder", inner, FileAccess::Check::Writable, true, false},
        // The folder itself could not be removed from its own parent.
        {"undeletable folder", inner, FileAccess::Check::Deletable, false, false},
    };
    for (const auto& c : cases) {
        FileAccess::setDenial([&](const fs::path& p, FileAccess::Check check) {
            return p == c.deniedPath && check == c.deniedCheck;
        });
        EXPECT_EQ(deleter.isDeletablePath(f), c.deletable) << c.name;
        EXPECT_EQ(deleter.isWriteDeletablePath(f), c.writeDeletable) << c.name;
    }
}

// ---- fillFilePath ----

struct LayoutCase {
    const char* name;
    uint64_t size;
    int method;
    std::vector<Write> writes;
};

class FillLayoutTest : public FileDeletionTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(FillLayoutTest, WritesChunkMajorAndFlushesEveryPass) {
    const LayoutCase& c = GetParam();
    option = c.method;
    const auto f = file("f", bytes(c.size, 'x'));
    deleter.fillFilePath(f, c.size);
    EXPECT_EQ(writer.writes, c.writes);
    for (const auto& w : writer.writes) {
        const uint8_t expected = w.pattern == 'R' ? buffers.buffRND[0]
                                 : w.pattern == '5' ? 0x55
                                 : w.pattern == 'A' ? 0xAA
                                 : w.pattern == 'F' ? 0xFF
                                                    : 0x00;
        EXPECT_EQ(w.first, expected);
    }
    std::string expectedOps;
    for (size_t i = 0; i < c.writes.size(); ++i) expectedOps += "WF";
    EXPECT_EQ(writer.ops, expectedOps);
    EXPECT_EQ(fs::file_size(f), c.size);  // never truncated or extended
    EXPECT_TRUE(fs::exists(f));             // and not removed
}

const uint64_t K = kPatternSize;
INSTANTIATE_TEST_SUITE_P(
    Layouts, FillLayoutTest,
    testing::Values(
        LayoutCase{"dod_100000", 100000, 2,
                   {{0, K, '5'}, {0, K, 'A'}, {0, K, 'R'},
                    {off_t(K), K, '5'}, {off_t(K), K, 'A'}, {off_t(K), K, 'R'},
                    {off_t(2 * K), K, '5'}, {off_t(2 * K), K, 'A'}, {off_t(2 * K), K, 'R'},
                    {98304, 1696, '5'}, {98304, 1696, 'A'}, {98304, 1696, 'R'}}},
        LayoutCase{"exactly_one_chunk", 32768, 0, {{0, K, '0'}}},
        LayoutCase{"one_chunk_and_a_byte", 32769, 0, {{0, K, '0'}, {off_t(K), 1, '0'}}},
        LayoutCase{"two_chunks", 65536, 0, {{0, K, '0'}, {off_t(K), K, '0'}}},
        LayoutCase{"one_byte_random", 1, 1, {{0, 1, 'R'}}},
        LayoutCase{"one_byte_navy", 1, 3, {{0, 1, '0'}, {0, 1, 'F'}, {0, 1, 'R'}}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// What each method leaves on the disk: its last pass's pattern over every
// byte, the partial last chunk included, with the file's length unchanged.
TEST_F(FileDeletionTest, EveryMethodLeavesItsLastPassPatternOverTheWholeFile) {
    const size_t size = 2 * K + 1000;
    for (int method = 0; method <= 8; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        option = method;
        const auto f = file("content", bytes(size, 'x'));
        deleter.fillFilePath(f, size);
        const uint8_t* last = engine::fillBuffer(buffers, nullptr, K, method, engine::passCountForMethod(method) - 1);
        ASSERT_NE(last, nullptr);
        const std::string pattern(reinterpret_cast<const char*>(last), K);
        const std::string expected = pattern + pattern + pattern.substr(0, 1000);
        const std::string written = readAll(f);
        ASSERT_EQ(written.size(), size);
        EXPECT_TRUE(written == expected);
        EXPECT_EQ(writer.writes.size(), 3u * engine::passCountForMethod(method));
        EXPECT_EQ(writer.flushes, writer.writes.size());
        writer.writes.clear();
        writer.flushes = 0;
    }
}

std::string passLetters(const std::vector<Write>& writes) {
    std::string letters;
    for (const auto& w : writes) {
        EXPECT_EQ(w.offset, 0);
        EXPECT_EQ(w.length, 1u);
        letters += w.pattern;
    }
    return letters;
}

TEST_F(FileDeletionTest, GutmannPassesOnAOneByteFile) {
    const std::string gutmann = "RRRR" "0F0F0F0F0F0F0F0F0F0F0F0F0F0" "R0RR";
    const auto f = file("f", "x");
    option = 7;
    deleter.fillFilePath(f, 1);
    EXPECT_EQ(passLetters(writer.writes), gutmann);
    EXPECT_EQ(writer.flushes, 35u);

    writer.writes.clear();
    option = 8;
    deleter.fillFilePath(f, 1);
    EXPECT_EQ(passLetters(writer.writes), gutmann + "5AR");
}

// The real writer leaves the last pass's bytes on disk, and a random pass
// writes the same bytes in every chunk and every file.
TEST_F(FileDeletionTest, RandomPassWritesTheSameBytesEverywhere) {
    deleter.setWriter(nullptr);
    option = 2;
    const auto f = file("f", bytes(100000, 'x'));
    const auto g = file("g", bytes(40000, 'y'));
    deleter.fillFilePath(f, 100000);
    deleter.fillFilePath(g, 40000);
    const std::string rnd(buffers.buffRND.begin(), buffers.buffRND.end());
    std::string expectedF;
    while (expectedF.size() < 100000) expectedF += rnd;
    expectedF.resize(100000);
    EXPECT_TRUE(readAll(f) == expectedF);
    EXPECT_TRUE(readAll(g) == expectedF.substr(0, 40000));

    // Recorded: every random chunk is the same buffer with the same contents.
    deleter.setWriter(&writer);
    option = 1;
    deleter.fillFilePath(f, 100000);
    ASSERT_EQ(writer.writes.size(), 4u);
    const size_t fullHash = std::hash<std::string_view>()(rnd);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(writer.writes[i].hash, fullHash);
    EXPECT_EQ(writer.writes[3].hash, std::hash<std::string_view>()(std::string_view(rnd).substr(0, 1696)));
}

TEST_F(FileDeletionTest, FillNeverExtendsFollowsOrOpensWhatItShouldNot) {
    option = 0;
    const auto small = file("small", "0123456789");
    deleter.fillFilePath(small, 100000);
    EXPECT_EQ(writer.writes, (std::vector<Write>{{0, 10, '0'}}));
    EXPECT_EQ(readAll(small), bytes(10, '\0'));

    writer.writes.clear();
    testenv::writeFile(outside / "target", "target");
    fs::create_symlink(outside / "target", dir / "link");
    deleter.fillFilePath(path("link"), 6);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    deleter.fillFilePath(path("fifo"), 10);  // would block on open without a reader
    deleter.fillFilePath(path("missing"), 10);
    EXPECT_TRUE(writer.writes.empty());
    EXPECT_EQ(readAll(outside / "target"), "target");
    EXPECT_FALSE(fs::exists(path("missing")));
}

// ---- eraseFiles ----

TEST_F(FileDeletionTest, EmptyFileIsOnlyRemoved) {
    option = 2;
    const auto empty = file("empty", "");
    deleter.eraseFiles({empty});
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_TRUE(writer.ops.empty());
}

TEST_F(FileDeletionTest, FolderIsErasedDepthFirstInNameOrder) {
    option = 0;
    testenv::writeFile(dir / "tree/b", "bb");
    testenv::writeFile(dir / "tree/a/x", "xxx");
    testenv::writeFile(dir / "tree/.h", "h");
    fs::create_directories(dir / "tree/empty");
    deleter.eraseFiles({path("tree")});
    EXPECT_FALSE(fs::exists(dir / "tree"));
    // ".h" (1 byte), "a/x" (3 bytes), "b" (2 bytes).
    std::vector<size_t> lengths;
    for (const auto& w : writer.writes) lengths.push_back(w.length);
    EXPECT_EQ(lengths, (std::vector<size_t>{1, 3, 2}));
}

class LinkTest : public FileDeletionTest, public testing::WithParamInterface<int> {};

// Links are removed as links in both modes; what they point at outside the
// erased folder stays byte for byte as it was.
TEST_P(LinkTest, LinksAreRemovedAsLinksAndTheirTargetsStayIntact) {
    option = GetParam();
    const std::string payload = bytes(70000, 'T');
    testenv::writeFile(outside / "file", payload);
    testenv::writeFile(outside / "folder/inside", payload);
    testenv::writeFile(dir / "tree/own", "own");
    fs::create_symlink(outside / "file", dir / "tree/to-file");
    fs::create_directory_symlink(outside / "folder", dir / "tree/to-folder");
    fs::create_symlink(outside / "nowhere", dir / "tree/dangling");
    fs::create_symlink(outside / "file", dir / "direct-file");
    fs::create_directory_symlink(outside / "folder", dir / "direct-folder");

    deleter.deleteFiles({path("tree"), path("direct-file"), path("direct-folder")});

    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "direct-file")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "direct-folder")));
    EXPECT_TRUE(readAll(outside / "file") == payload);
    EXPECT_TRUE(readAll(outside / "folder/inside") == payload);
    EXPECT_TRUE(helperCalls.empty());
    for (const auto& w : writer.writes) EXPECT_EQ(w.length, 3u);  // only "own" was overwritten
}

INSTANTIATE_TEST_SUITE_P(Modes, LinkTest, testing::Values(-1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? std::string("plain") : std::string("secure");
                         });

TEST_F(FileDeletionTest, AbortMidErasureLeavesTheCurrentFileAndEverythingAfter) {
    deleter.setWriter(&writer);
    option = 0;
    const auto first = file("1", "first");
    const auto second = file("2", bytes(100000, 'x'));
    testenv::writeFile(dir / "3/inner", "third");
    const auto fourth = file("4", "fourth");
    // Cancel during the second file's first chunk.
    writer.onWrite = [&](size_t index) {
        if (index == 1) abortCleaning = true;
    };
    deleter.deleteFiles({first, second, path("3"), fourth});
    EXPECT_FALSE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));
    const std::string left = readAll(second);
    EXPECT_TRUE(left == bytes(K, '\0') + bytes(100000 - K, 'x'));
    EXPECT_EQ(readAll(dir / "3/inner"), "third");
    EXPECT_EQ(readAll(fourth), "fourth");
    EXPECT_EQ(writer.writes.size(), 2u);
}

TEST_F(FileDeletionTest, AbortInsideAFolderEndsTheWholeCall) {
    option = 2;
    testenv::writeFile(dir / "tree/a", "a");
    testenv::writeFile(dir / "tree/b", "b");
    const auto after = file("z", "z");
    // Cancel between passes of the last (only) chunk of "a".
    writer.onWrite = [&](size_t index) {
        if (index == 0) abortCleaning = true;
    };
    deleter.eraseFiles({path("tree"), after});
    EXPECT_EQ(writer.writes.size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "tree/a"));
    EXPECT_EQ(readAll(dir / "tree/b"), "b");
    EXPECT_EQ(readAll(after), "z");
}

// A stop that comes inside one large folder of a plain removal ends its walk
// at once: the entries it had not reached stay, the folder is counted left
// once, with why, and is not handed to the helper tool; the paths after it
// are not touched.
TEST_F(FileDeletionTest, AStopInsideOneLargeFolderEndsItsRemovalAtOnce) {
    option = -1;
    constexpr int kFiles = 2000;
    constexpr int kStopAt = 10;
    for (int n = 0; n < kFiles; ++n) testenv::writeFile(dir / "big" / ("f" + std::to_string(10000 + n)), "x");
    const auto after = file("z", "z");
    int steps = 0;
    engine::setRemovalStepHook([&] {
        if (++steps == kStopAt) abortCleaning = true;
    });
    const std::uint64_t before = deleter.filesLeftUnerased();
    deleter.deleteFiles({path("big"), after});
    engine::setRemovalStepHook(nullptr);

    EXPECT_EQ(steps, kStopAt) << "no entry after the stop";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "big"), fs::directory_iterator()), kFiles - kStopAt);
    EXPECT_FALSE(fs::exists(dir / "big" / "f10009"));
    EXPECT_TRUE(fs::exists(dir / "big" / "f10010"));
    EXPECT_EQ(readAll(after), "z");
    EXPECT_TRUE(helperCalls.empty());
    EXPECT_EQ(deleter.leftSince(before), (Left{{path("big"), engine::kCleanStopped}}));
}

// A hold on the removing thread (a question whether to stop the clean) holds
// a removal at its very next entry, inside one folder too, plain or secure:
// nothing more goes while it is held. Let go, the removal goes on to its end;
// stopped meanwhile, it ends there, the folder counted left with why, the
// paths after it untouched. The hold is set at the k-th entry of the folder
// (by the walk's step hook, or by the erase's write of the k-th file); the
// test looks at the disk once the removal has begun to wait.
TEST_F(FileDeletionTest, AHoldStopsARemovalAtItsNextEntryUntilLetGoOrStopped) {
    constexpr int kFiles = 200;
    constexpr int kHoldAt = 7;
    const struct {
        const char* what;
        int option;
        bool stop;
    } cases[] = {
        {"plain, let go", -1, false},
        {"plain, stopped", -1, true},
        {"erased, let go", 0, false},
        {"erased, stopped", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        for (int n = 0; n < kFiles; ++n) testenv::writeFile(dir / "big" / ("f" + std::to_string(10000 + n)), "x");
        const auto after = file("z", "z");
        option = c.option;
        abortCleaning = false;
        writer.writes.clear();

        std::mutex mutex;
        std::condition_variable changed;
        int waitsBegun = 0, waitsEnded = 0;
        engine::RemovalHold hold([&](bool waiting) {
            std::lock_guard lock(mutex);
            ++(waiting ? waitsBegun : waitsEnded);
            changed.notify_all();
        });
        int entries = 0;
        engine::setRemovalStepHook([&] {
            if (++entries == kHoldAt) hold.set(true);
        });
        writer.onWrite = [&](size_t index) {
            if (index + 1 == kHoldAt) hold.set(true);
        };
        const std::uint64_t before = deleter.filesLeftUnerased();
        std::thread removing([&] {
            const engine::RemovalHold::Scope scope(&hold);
            deleter.deleteFiles({path("big"), after});
        });
        {
            std::unique_lock lock(mutex);
            // The cap only ends a wait that would never end, as a failure.
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return waitsBegun == 1; }));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "big"), fs::directory_iterator()), kFiles - kHoldAt)
            << "nothing more goes once the hold is set";
        EXPECT_TRUE(fs::exists(after));
        if (c.stop) {
            abortCleaning = true;
            hold.wake();
        } else {
            hold.set(false);
        }
        removing.join();
        engine::setRemovalStepHook(nullptr);
        writer.onWrite = nullptr;

        EXPECT_EQ(waitsBegun, 1);
        EXPECT_EQ(waitsEnded, 1);
        if (c.stop) {
            EXPECT_EQ(std::distance(fs::directory_iterator(dir / "big"), fs::directory_iterator()), kFiles - kHoldAt);
            EXPECT_EQ(readAll(after), "z");
            // A plain removal names the folder it left; an erase leaves the
            // files it did not reach untouched and untold.
            const Left told = c.option < 0 ? Left{{path("big"), engine::kCleanStopped}} : Left{};
            EXPECT_EQ(deleter.leftSince(before), told);
        } else {
            EXPECT_FALSE(fs::exists(dir / "big"));
            EXPECT_FALSE(fs::exists(after));
            EXPECT_EQ(deleter.filesLeftUnerased(), before);
        }
        EXPECT_TRUE(helperCalls.empty());
    }
}

// A failed write or flush ends the overwrite after the passes of the current
// chunk; the file was not erased, so it is not removed either: it stays, is
// logged and counted, and the next path is erased as usual.
TEST_F(FileDeletionTest, FailedWriteEndsTheFileAfterTheCurrentChunk) {
    const struct { const char* name; size_t failWrite; size_t failFlush; } cases[] = {
        {"write", 1, SIZE_MAX},
        {"flush", SIZE_MAX, 1},
    };
    option = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writer.writes.clear();
        writer.ops.clear();
        writer.flushes = 0;
        writer.failWrite = c.failWrite;
        writer.failFlush = c.failFlush;
        const auto f = file("f", bytes(100000, 'x'));
        const auto next = file("next", "n");
        const auto leftBefore = deleter.filesLeftUnerased();
        testing::internal::CaptureStderr();
        deleter.eraseFiles({f, next});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::exists(f));
        EXPECT_THAT(log, HasSubstr("Not erased, left in place: " + f));
        EXPECT_EQ(deleter.filesLeftUnerased(), leftBefore + 1);
        EXPECT_FALSE(fs::exists(next));
        // Three passes of chunk 0 of "f", then the three of "next".
        EXPECT_EQ(writer.writes, (std::vector<Write>{{0, K, '5'}, {0, K, 'A'}, {0, K, 'R'},
                                                     {0, 1, '5'}, {0, 1, 'A'}, {0, 1, 'R'}}));
        EXPECT_EQ(writer.ops, "WFWFWFWFWFWF");
    }
}

// A read-only subfolder goes to the helper tool as one request; the outer
// folder's own removal is attempted only once that operation is over.
TEST_F(FileDeletionTest, ReadOnlySubfolderGoesToTheHelperInsideAnErasedFolder) {
    platform::Clock::setTimeScale(0.001);
    option = 2;
    testenv::writeFile(dir / "outer/a", "aa");
    testenv::writeFile(dir / "outer/locked/secret", "secret");
    testenv::writeFile(dir / "outer/z", "zz");
    const fs::path outer = dir / "outer";
    const fs::path locked = outer / "locked";
    FileAccess::setDenial([&](const fs::path& p, FileAccess::Check c) {
        return p == locked && c == FileAccess::Check::Writable;
    });
    std::atomic<bool> outerStoodWhileHelperRan{false};
    helperAction = [&] {
        helperOps = true;
        helperThreads.emplace_back([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            outerStoodWhileHelperRan = fs::exists(outer) && readAll(locked / "secret") == "secret";
            helperOps = false;
        });
    };
    deleter.deleteFiles({outer.string()});
    joinHelpers();
    EXPECT_EQ(helperCalls, std::vector<std::string>{locked.string()});
    EXPECT_TRUE(outerStoodWhileHelperRan);
    EXPECT_EQ(writer.writes.size(), 6u);  // "a" and "z", three passes each; nothing in "locked"
    // The helper here erased nothing: what it left is not removed unerased by
    // the outer folder's removal, which fails and is logged.
    EXPECT_EQ(readAll(locked / "secret"), "secret");
    EXPECT_FALSE(fs::exists(outer / "a"));
    EXPECT_FALSE(fs::exists(outer / "z"));
    EXPECT_EQ(deleter.filesLeftUnerased(), 1u);
}

// ---- hostile trees ----

// A Trash entry that is a hard link of a document shares the document's data:
// erasing it removes that name only and never overwrites the data, in either
// routine that overwrites; each such file is named as not erased, and why.
TEST_F(FileDeletionTest, HardLinkedFileIsUnlinkedNeverOverwritten) {
    option = 2;
    const std::string payload = bytes(70000, 'D');
    testenv::writeFile(outside / "Documents/report", payload);
    fs::create_directories(dir / "Trash/folder");
    fs::create_hard_link(outside / "Documents/report", dir / "Trash/report");
    fs::create_hard_link(outside / "Documents/report", dir / "Trash/folder/copy");

    deleter.fillFilePath(path("Trash/report"), 70000);
    EXPECT_TRUE(writer.writes.empty());
    deleter.deleteFiles({path("Trash/report"), path("Trash/folder")});

    EXPECT_FALSE(fs::exists(dir / "Trash/report"));
    EXPECT_FALSE(fs::exists(dir / "Trash/folder"));
    EXPECT_TRUE(readAll(outside / "Documents/report") == payload);
    EXPECT_TRUE(writer.writes.empty());
    EXPECT_EQ(fs::hard_link_count(outside / "Documents/report"), 1u);
    EXPECT_EQ(deleter.filesLeftUnerased(), 2u);
    EXPECT_EQ(deleter.leftSince(0), (Left{{path("Trash/report"), engine::kOtherNameSharesData},
                                          {path("Trash/folder/copy"), engine::kOtherNameSharesData}}));
}

// Erased files are removed together once the data of those before them is
// on the disk, each opened again by its name. Another program moves a file
// away once its data passes are done and puts another file at its name: the
// erased file keeps only the pattern, and the other file, never erased, is
// left as it is and named; listed, and in a listed folder, which stays with
// what it holds.
TEST_F(FileDeletionTest, AFileThatTookAnErasedFilesNameIsLeftAsItIsAndNamed) {
    option = 0;
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder ? "in a listed folder" : "listed");
        const std::string listed = inFolder ? file("folder/taken", bytes(5000, 'd')).substr(0, path("folder").size())
                                            : file("taken", bytes(5000, 'd'));
        const fs::path taken = inFolder ? dir / "folder" / "taken" : dir / "taken";
        const fs::path moved = dir / "moved";
        writer.onDataPassesDone = [&](int) {
            fs::rename(taken, moved);
            testenv::writeFile(taken, "another file");
        };
        const std::uint64_t before = deleter.filesLeftUnerased();
        deleter.eraseFiles({listed});
        writer.onDataPassesDone = nullptr;

        EXPECT_EQ(testenv::readFile(taken), "another file");
        EXPECT_TRUE(testenv::readFile(moved) == bytes(5000, '\0')) << "the erased file holds the pattern";
        EXPECT_EQ(deleter.leftSince(before), (Left{{taken.string(), engine::kOtherFileTookItsName}}));
        fs::remove_all(dir / "folder");
        fs::remove(taken);
        fs::remove(moved);
    }
}

// ---- extended attributes ----

// Each attribute a program stored gets every pass of the method, a value of
// its own size from the pass's pattern, the pass brought to disk before the
// next one; then it goes. The access control list, which no pattern is a
// valid value of, is removed without being overwritten. All of it before the
// first data write, an empty file's attributes too; nothing of them is left
// on the file, which is gone. A file with other names keeps its attributes
// for them.
TEST_F(FileDeletionTest, AttributesGetEveryPassAndGoBeforeTheData) {
    const std::string acl = testenv::accessControlList();
    struct Case {
        int option;
        std::string letters;  // the pattern of each pass
    };
    for (const Case& c : {Case{0, "0"}, Case{1, "R"}, Case{2, "5AR"}, Case{3, "0FR"}}) {
        option = c.option;
        for (const std::string& contents : {bytes(5000, 'd'), std::string()}) {
            SCOPED_TRACE("option " + std::to_string(c.option) + ", " + std::to_string(contents.size()) + " bytes");
            const auto f = file("with-attributes", contents);
            if (const auto cannot = testenv::setAttribute(f, "user.note", "kept in the inode")) GTEST_SKIP() << *cannot;
            ASSERT_EQ(testenv::setAttribute(f, "user.long", bytes(3000, 'L')), std::nullopt);
            const bool withAcl = !testenv::setAttribute(f, "system.posix_acl_access", acl);
            const int held = open(f.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            const std::vector<std::string> names = testenv::attributesOf(held);  // the file system's order
            ASSERT_EQ(names.size(), withAcl ? 3u : 2u);
            writer.attributeCalls.clear();
            writer.ops.clear();

            deleter.eraseFiles({f});

            EXPECT_FALSE(fs::exists(f));
            EXPECT_EQ(testenv::attributesOf(held), std::vector<std::string>{}) << "no attribute is left on the file";
            close(held);
            std::vector<std::string> expected;
            for (const char letter : c.letters) {
                for (const std::string& n : names)
                    if (n == "user.note")
                        expected.push_back("set user.note 17 " + std::string(1, letter));
                    else if (n == "user.long")
                        expected.push_back("set user.long 3000 " + std::string(1, letter));
                expected.push_back("flush");
            }
            for (const std::string& n : names)
                if (n.rfind("user.", 0) == 0) expected.push_back("remove " + n);
            if (withAcl) expected.push_back("remove system.posix_acl_access");
            EXPECT_EQ(writer.attributeCalls, expected);
            const size_t firstData = writer.ops.find('W');
            EXPECT_EQ(firstData == std::string::npos, contents.empty()) << writer.ops;
            if (firstData != std::string::npos) {
                EXPECT_LT(writer.ops.find_last_of("SXY"), firstData) << writer.ops;
            }
        }
    }
    EXPECT_EQ(deleter.filesLeftUnerased(), 0u);

    const fs::path other = outside / "other-name";
    testenv::writeFile(other, "shared");
    ASSERT_EQ(testenv::setAttribute(other, "user.note", "theirs too"), std::nullopt);
    fs::create_hard_link(other, dir / "linked");
    writer.attributeCalls.clear();
    deleter.eraseFiles({path("linked")});
    EXPECT_FALSE(fs::exists(dir / "linked"));
    EXPECT_TRUE(writer.attributeCalls.empty());
    const int kept = open(other.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(testenv::attributeValue(kept, "user.note"), "theirs too");
    close(kept);
}

// What the file system refuses is named. An attribute that cannot be
// overwritten stays as it was, and so does an access control list that
// cannot be removed: the file stays with them, its data untouched, left
// with the reason. One overwritten but not removed holds only the pattern
// now, and a security label the system keeps holds nothing the owner
// stored: neither keeps the file. One another program sets meanwhile is
// named as well.
TEST_F(FileDeletionTest, AnAttributeThatStaysKeepsTheFileWithItsReason) {
    option = 0;
    const std::string note = "the note's own text";
    struct Case {
        const char* what;
        std::string extra;       // another attribute the file has besides user.note
        std::string extraValue;
        std::function<int(char op, const std::string& name, int fd)> refuse;
        std::string left;        // the reason the file is left with; empty: it goes
    };
    const std::vector<Case> cases = {
        {"the note cannot be overwritten", "", "",
         [](char op, const std::string& n, int) { return op == 'S' && n == "user.note" ? EPERM : 0; },
         "its extended attribute \u201cuser.note\u201d could not be overwritten (operation not permitted)"},
        {"the access control list cannot be removed", "system.posix_acl_access", testenv::accessControlList(),
         [](char op, const std::string& n, int) { return op == 'X' && n == "system.posix_acl_access" ? EPERM : 0; },
         "its extended attribute \u201csystem.posix_acl_access\u201d could not be removed (operation not permitted)"},
        {"the note cannot be removed once overwritten", "", "",
         [](char op, const std::string& n, int) { return op == 'X' && n == "user.note" ? EPERM : 0; }, ""},
        {"a security label the system keeps", "security.label", "system_u:object_r:label_t",
         [](char op, const std::string& n, int) { return op == 'X' && n == "security.label" ? EACCES : 0; }, ""},
        {"another program sets one meanwhile", "", "",
         [](char op, const std::string&, int fd) {
             if (op == 'S') fsetxattr(fd, "user.late", "late", 4, XATTR_CREATE);
             return 0;
         },
         "its extended attribute \u201cuser.late\u201d was set by another program while the others were erased"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = file("refused", "data");
        if (const auto cannot = testenv::setAttribute(f, "user.note", note)) GTEST_SKIP() << *cannot;
        if (!c.extra.empty())
            if (const auto cannot = testenv::setAttribute(f, c.extra, c.extraValue)) {
                std::cout << "not tried here: " << *cannot << "\n";
                fs::remove(f);
                continue;
            }
        writer.refuse = c.refuse;
        const std::uint64_t mark = deleter.filesLeftUnerased();
        deleter.eraseFiles({f});
        writer.refuse = nullptr;
        const auto left = deleter.leftSince(mark);
        if (c.left.empty()) {
            EXPECT_FALSE(fs::exists(f));
            EXPECT_TRUE(left.empty());
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0], std::make_pair(f, c.left));
        EXPECT_EQ(readAll(f), "data") << "the data passes did not run";
        const int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (c.left.find("user.note") != std::string::npos) {
            EXPECT_EQ(testenv::attributeValue(fd, "user.note"), note) << "not removed either";
        }
        close(fd);
        fs::remove(f);
    }
}

// Another program sets an attribute on the file once its data passes are
// done, just before it goes (the writer's seam there stands in for it): the
// attribute gets every pass and goes too, and so does one overwritten but not
// removed before that now holds another value. One that cannot be erased
// keeps the file with its reason, and so does one set while those are
// erased. Nothing of it is asked of a file that gets no late attribute.
TEST_F(FileDeletionTest, AnAttributeSetAfterTheDataPassesIsErasedOrKeepsTheFile) {
    option = 0;
    struct Case {
        const char* what;
        std::string late;  // the attribute set once the data passes are done
        std::function<int(char op, const std::string& name, int fd)> refuse;
        std::string left;  // the reason the file is left with; empty: it goes
    };
    int noteRemovals = 0;
    const std::vector<Case> cases = {
        {"a new one", "user.late", nullptr, ""},
        {"one overwritten but not removed, set again", "user.note",
         [&](char op, const std::string& n, int) { return op == 'X' && n == "user.note" && noteRemovals++ == 0 ? EPERM : 0; },
         ""},
        {"a new one that cannot be overwritten", "user.late",
         [](char op, const std::string& n, int) { return op == 'S' && n == "user.late" ? EPERM : 0; },
         "its extended attribute \u201cuser.late\u201d could not be overwritten (operation not permitted)"},
        {"another one set while the late one is erased", "user.late",
         [](char op, const std::string& n, int fd) {
             if (op == 'S' && n == "user.late") fsetxattr(fd, "user.later", "later", 5, XATTR_CREATE);
             return 0;
         },
         "its extended attribute \u201cuser.later\u201d was set by another program while the file was erased"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        noteRemovals = 0;
        const auto f = file("late", bytes(5000, 'd'));
        if (const auto cannot = testenv::setAttribute(f, "user.note", "the note")) GTEST_SKIP() << *cannot;
        const int held = open(f.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        writer.refuse = c.refuse;
        writer.attributeCalls.clear();
        writer.ops.clear();
        writer.onDataPassesDone = [&](int fd) {
            ASSERT_EQ(fsetxattr(fd, c.late.c_str(), "set late!", 9, 0), 0) << std::strerror(errno);
        };
        const std::uint64_t mark = deleter.filesLeftUnerased();
        deleter.eraseFiles({f});
        writer.refuse = nullptr;
        writer.onDataPassesDone = nullptr;
        const auto left = deleter.leftSince(mark);

        // The late attribute got its pass after the data's.
        const size_t lastData = writer.ops.find_last_of('W');
        ASSERT_NE(lastData, std::string::npos);
        EXPECT_NE(writer.ops.find('S', lastData), std::string::npos) << writer.ops;
        EXPECT_NE(std::find(writer.attributeCalls.begin(), writer.attributeCalls.end(), "set " + c.late + " 9 0"),
                  writer.attributeCalls.end());
        if (c.left.empty()) {
            EXPECT_FALSE(fs::exists(f));
            EXPECT_TRUE(left.empty());
            EXPECT_EQ(testenv::attributesOf(held), std::vector<std::string>{}) << "no attribute is left on the file";
        } else {
            EXPECT_EQ(left, (Left{{f, c.left}}));
            EXPECT_TRUE(fs::exists(f));
        }
        close(held);
        fs::remove(f);
    }

    // A file that gets none: nothing but the data after the data.
    const auto plain = file("plain", bytes(5000, 'p'));
    ASSERT_EQ(testenv::setAttribute(plain, "user.note", "the note"), std::nullopt);
    writer.ops.clear();
    deleter.eraseFiles({plain});
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_EQ(writer.ops.find_first_of("SXY", writer.ops.find('W')), std::string::npos) << writer.ops;
}

// Where the file system keeps a value where a new one set in its place does
// not write over it (XFS and btrfs every value, ext4 one too large for its
// attribute block), the value is left as it is and the file stays, named;
// where ext4 may have kept some of a file's values so without telling which,
// they are all overwritten and the file is named still. A value written over
// where it lies leaves nothing to say.
TEST_F(FileDeletionTest, AValueTheFileSystemKeepsOutOfReachKeepsTheFileWithItsReason) {
    option = 0;
    using Apart = engine::AttributeKeeping::Apart;
    auto apart = [](const std::string& name) {
        return "its extended attribute \u201c" + name + "\u201d " + std::string(engine::kAttributeKeptApart);
    };
    struct Case {
        const char* what;
        engine::AttributeKeeping keeping;
        std::string longValue;
        std::vector<std::string> left;  // each reason the file is left with, in any order
        std::vector<std::string> overwritten;  // the attributes set to a pattern
    };
    const std::vector<Case> cases = {
        {"XFS or btrfs", {Apart::Every, 4096, true}, bytes(100, 'L'), {apart("user.note"), apart("user.long")}, {}},
        {"ext4, a value too large for the block", {Apart::LargeValues, 1024, true}, bytes(1000, 'L'),
         {apart("user.long")}, {"user.note"}},
        {"ext4, values too many for the block", {Apart::LargeValues, 1024, true}, bytes(900, 'L'),
         {"its extended attributes " + std::string(engine::kAttributesMaybeKeptApart)}, {"user.note", "user.long"}},
        {"ext4, values that fit the block", {Apart::LargeValues, 4096, true}, bytes(900, 'L'), {},
         {"user.note", "user.long"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = file("kept-apart", "data");
        if (const auto cannot = testenv::setAttribute(f, "user.note", bytes(200, 'n'))) GTEST_SKIP() << *cannot;
        ASSERT_EQ(testenv::setAttribute(f, "user.long", c.longValue), std::nullopt);
        writer.keeping = c.keeping;
        writer.attributeCalls.clear();
        const std::uint64_t mark = deleter.filesLeftUnerased();
        deleter.eraseFiles({f});
        writer.keeping = {};
        std::vector<std::string> overwritten;
        for (const std::string& call : writer.attributeCalls)
            if (call.rfind("set ", 0) == 0) overwritten.push_back(call.substr(4, call.find(' ', 4) - 4));
        std::sort(overwritten.begin(), overwritten.end());  // in the file system's order
        std::vector<std::string> expected = c.overwritten;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(overwritten, expected);
        const auto left = deleter.leftSince(mark);
        if (c.left.empty()) {
            EXPECT_FALSE(fs::exists(f));
            EXPECT_TRUE(left.empty());
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].first, f);
        std::string reasons = left[0].second;
        for (const std::string& why : c.left) {
            const size_t at = reasons.find(why);
            ASSERT_NE(at, std::string::npos) << left[0].second;
            reasons.erase(at, why.size());
        }
        EXPECT_TRUE(reasons.empty() || reasons == "; ") << left[0].second;
        EXPECT_EQ(readAll(f), "data") << "the data passes did not run";
        const int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (c.overwritten.empty()) {
            EXPECT_EQ(testenv::attributeValue(fd, "user.long"), c.longValue);
        }
        close(fd);
        fs::remove(f);
    }
}

// Another program sets an attribute on the file between its last listing
// and its unlink (the writer's seam there stands in for it, and sets it by
// the file's name): once unlinked, the file's attributes are listed again
// through its descriptor, and the value gets every pass and goes. One that
// cannot be erased there, or that another descriptor sets while it is, is
// counted with the file, which is gone, as removed but not all erased.
TEST_F(FileDeletionTest, AnAttributeSetBetweenTheLastListingAndTheUnlinkIsErasedOrNamed) {
    option = 2;  // three passes
    struct Case {
        const char* what;
        std::function<int(char op, const std::string& name, int fd)> refuse;
        std::string left;  // why the file is counted; empty: it went erased
        std::vector<std::string> stays;  // the attributes its descriptor still shows
    };
    const std::vector<Case> cases = {
        {"erased through the descriptor", nullptr, "", {}},
        {"its overwrite refused",
         [](char op, const std::string& n, int) { return op == 'S' && n == "user.late" ? EPERM : 0; },
         "removed, but not all erased: its extended attribute \u201cuser.late\u201d could not be overwritten "
         "(operation not permitted)",
         {"user.late"}},
        {"another one set through a descriptor meanwhile",
         [](char op, const std::string& n, int fd) {
             if (op == 'S' && n == "user.late") fsetxattr(fd, "user.later", "later", 5, XATTR_CREATE);
             return 0;
         },
         "removed, but not all erased: its extended attribute \u201cuser.later\u201d was set by another program "
         "while the file was erased",
         {"user.later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = file("last", bytes(5000, 'd'));
        if (const auto cannot = testenv::setAttribute(f, "user.note", "the note")) GTEST_SKIP() << *cannot;
        const int held = open(f.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        bool stillNamed = false;
        writer.onLastListingDone = [&](int) {
            stillNamed = fs::exists(f);
            ASSERT_EQ(setxattr(f.c_str(), "user.late", "set late!", 9, 0), 0) << std::strerror(errno);
        };
        writer.refuse = c.refuse;
        writer.attributeCalls.clear();
        const std::uint64_t mark = deleter.filesLeftUnerased();
        deleter.eraseFiles({f});
        writer.onLastListingDone = nullptr;
        writer.refuse = nullptr;

        EXPECT_TRUE(stillNamed) << "the seam runs before the unlink";
        EXPECT_FALSE(fs::exists(f));
        EXPECT_EQ(testenv::attributesOf(held), c.stays);
        if (c.left.empty()) {
            EXPECT_TRUE(deleter.leftSince(mark).empty());
            ASSERT_GE(writer.attributeCalls.size(), 7u);
            const std::vector<std::string> late(writer.attributeCalls.end() - 7, writer.attributeCalls.end());
            EXPECT_EQ(late, (std::vector<std::string>{"set user.late 9 5", "flush", "set user.late 9 A", "flush",
                                                      "set user.late 9 R", "flush", "remove user.late"}))
                << "every pass brought to disk, then its removal";
        } else {
            EXPECT_EQ(deleter.leftSince(mark), (Left{{f, c.left}}));
        }
        close(held);
    }
}

// Another program sets an attribute again once its last pass was written,
// before it is brought to disk (the writer's seam at the flush stands in for
// it): its value goes to the disk then, so it is read back before the
// removal, which would free its place unwritten, and the file stays, named,
// its data untouched.
TEST_F(FileDeletionTest, AValueSetAgainAtTheLastPassKeepsTheFile) {
    option = 0;  // one pass
    const auto f = file("again", "data");
    if (const auto cannot = testenv::setAttribute(f, "user.note", "the note")) GTEST_SKIP() << *cannot;
    bool setAgain = false;
    writer.onAttributeFlush = [&](int fd) {
        if (!std::exchange(setAgain, true)) {
            ASSERT_EQ(fsetxattr(fd, "user.note", "set again", 9, 0), 0);
        }
    };
    writer.attributeCalls.clear();
    const std::uint64_t mark = deleter.filesLeftUnerased();
    deleter.eraseFiles({f});
    writer.onAttributeFlush = nullptr;

    EXPECT_EQ(std::count(writer.attributeCalls.begin(), writer.attributeCalls.end(), "remove user.note"), 0)
        << "not removed";
    EXPECT_EQ(deleter.leftSince(mark),
              (Left{{f, "its extended attribute \u201cuser.note\u201d was set by another program while it was "
                        "overwritten"}}));
    EXPECT_EQ(readAll(f), "data");
    const int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(testenv::attributeValue(fd, "user.note"), "set again");
    close(fd);
}

// XFS gives a large value blocks of its own and, at every pass, new blocks,
// freeing the old: the value is reached only where a later pass is given the
// blocks it left. The writer plays the file system's map of them: the last
// pass is written again until the map shows the old blocks given to a pass
// (at most three times more); a value whose old blocks stay free is named
// and keeps its file, and so does one whose map cannot be read, untouched.
TEST_F(FileDeletionTest, AValueGivenNewBlocksAtEachPassIsErasedOnlyWhereAPassIsGivenItsOldOnes) {
    option = 0;  // one pass
    constexpr std::uint64_t kBlock = 4096;
    // The attributes' index stays in block 15; the value's two blocks move.
    auto valueAt = [](std::uint64_t block) {
        return engine::AttributeBlockMap{{0, 15 * kBlock, kBlock}, {block * kBlock, block * kBlock, 2 * kBlock}};
    };
    struct Case {
        const char* what;
        std::vector<std::optional<engine::AttributeBlockMap>> maps;  // before the first pass, then after each
        size_t sets;      // the value's overwrites
        std::string left; // why the file stays; empty: it went
    };
    const std::string named = "its extended attribute \u201cuser.big\u201d ";
    const std::vector<Case> cases = {
        {"given back to the next pass", {valueAt(24), valueAt(41), valueAt(24)}, 2, ""},
        {"given back late", {valueAt(24), valueAt(41), valueAt(58), valueAt(24)}, 3, ""},
        {"never given back", {valueAt(24), valueAt(41), valueAt(58), valueAt(75), valueAt(92)}, 4,
         named + engine::kAttributeNotReached},
        {"no map", {std::nullopt}, 0, named + engine::kAttributeKeptApart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = file("moving", "data");
        if (const auto cannot = testenv::setAttribute(f, "user.big", bytes(4000, 'b'))) GTEST_SKIP() << *cannot;
        writer.keeping = {engine::AttributeKeeping::Apart::Every, kBlock, true, kBlock / 4 * 3};
        writer.blockMapsRead = 0;
        writer.blocks = [&](size_t read) { return c.maps.at(std::min(read, c.maps.size() - 1)); };
        writer.attributeCalls.clear();
        const std::uint64_t mark = deleter.filesLeftUnerased();
        deleter.eraseFiles({f});
        writer.keeping = {};
        writer.blocks = nullptr;

        EXPECT_EQ(std::count(writer.attributeCalls.begin(), writer.attributeCalls.end(), "set user.big 4000 0"),
                  std::ptrdiff_t(c.sets));
        EXPECT_EQ(writer.blockMapsRead, c.maps.size());
        if (c.left.empty()) {
            EXPECT_FALSE(fs::exists(f));
            EXPECT_TRUE(deleter.leftSince(mark).empty());
            continue;
        }
        EXPECT_EQ(deleter.leftSince(mark), (Left{{f, c.left}}));
        EXPECT_EQ(readAll(f), "data") << "the data passes did not run";
        fs::remove(f);
    }
}

// What the erasure says once for all the files: the journal's copies of the
// attributes, where the file system journals them and a file had any, and
// the attributes only the administrator can list, for a process that cannot
// (here the writer's seam plays an ordinary user), whether a file had any
// or not. Each is kept once and logged once however many files it concerns.
TEST_F(FileDeletionTest, WhatSecureErasureSaysOnceIsKeptAndLoggedOnce) {
    option = 0;
    struct Case {
        const char* what;
        bool journalled;
        bool listsTrusted;
        bool withAttributes;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        {"a journal, attributes", true, true, true, {engine::kAttributesJournalled}},
        {"a journal, no attributes", true, true, false, {}},
        {"an ordinary user, no attributes", false, false, false, {engine::kTrustedAttributesNotCovered}},
        {"both", true, false, true, {engine::kAttributesJournalled, engine::kTrustedAttributesNotCovered}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileDeleter fresh(abortCleaning, helperOps, [this] { return option; }, [](const std::string&) {}, buffers);
        fresh.setWriter(&writer);
        writer.keeping.journalled = c.journalled;
        writer.listsTrusted = c.listsTrusted;
        const auto a = file("a", "data a");
        const auto b = file("b", "data b");
        if (c.withAttributes) {
            if (const auto cannot = testenv::setAttribute(a, "user.note", "a's note")) GTEST_SKIP() << *cannot;
            ASSERT_EQ(testenv::setAttribute(b, "user.note", "b's note"), std::nullopt);
        }
        testing::internal::CaptureStderr();
        fresh.eraseFiles({a, b});
        const std::string log = testing::internal::GetCapturedStderr();
        writer.keeping = {};
        writer.listsTrusted = true;
        EXPECT_FALSE(fs::exists(a));
        EXPECT_FALSE(fs::exists(b));
        EXPECT_EQ(fresh.filesLeftUnerased(), 0u);
        EXPECT_EQ(fresh.erasureNotes(), c.notes);
        for (const std::string& note : c.notes) {
            const size_t first = log.find(note);
            EXPECT_NE(first, std::string::npos) << log;
            EXPECT_EQ(log.find(note, first + 1), std::string::npos) << "logged once: " << log;
        }
    }
}

// The open descriptors of this process.
size_t openDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Many files with attributes: each pass of the attributes of a batch of them
// goes to disk with one flush, not one per file, and the batch never holds
// more open than its bound. Each file still gets every pass before the
// flush, and goes.
TEST_F(FileDeletionTest, AttributesOfManyFilesGoToDiskOnceAPassForEachBatch) {
    constexpr size_t kBatch = engine::AttributeEraseBatch::kFiles;
    struct Case {
        const char* what;
        int option;
        size_t files;
        bool listed;  // handed one by one rather than as their folder
        size_t batches;
    };
    const std::vector<Case> cases = {
        {"one file", 2, 1, false, 1},
        {"a full batch", 0, kBatch, false, 1},
        {"one more than a batch, three passes", 2, kBatch + 1, false, 2},
        {"three batches", 0, 2 * kBatch + 2, false, 3},
        {"files handed one by one", 2, 20, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        option = c.option;
        const int passes = engine::passCountForMethod(c.option);
        const fs::path folder = dir / "many";
        std::vector<std::string> files;
        for (size_t i = 0; i < c.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%04zu", i);
            files.push_back((folder / name).string());
            testenv::writeFile(files.back(), "data");
            if (const auto cannot = testenv::setAttribute(files.back(), "user.note", "a note"))
                GTEST_SKIP() << *cannot;
        }
        writer.attributeCalls.clear();
        const size_t before = openDescriptors();
        size_t most = before;
        writer.onWrite = [&](size_t) { most = std::max(most, openDescriptors()); };

        if (c.listed)
            deleter.eraseFiles(files);
        else
            deleter.eraseFiles({folder.string()});
        writer.onWrite = nullptr;

        EXPECT_EQ(deleter.filesLeftUnerased(), 0u);
        for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f;
        const auto flushes =
            size_t(std::count(writer.attributeCalls.begin(), writer.attributeCalls.end(), std::string("flush")));
        EXPECT_EQ(flushes, size_t(passes) * c.batches);
        EXPECT_LE(most, before + engine::AttributeEraseBatch::kDescriptors + 4);
        // Each batch: every file's set for the pass, then the flush, pass by
        // pass; then every file's removal.
        std::vector<std::string> expected;
        for (size_t left = c.files; left > 0;) {
            const size_t inBatch = std::min(left, kBatch);
            left -= inBatch;
            for (int pass = 0; pass < passes; ++pass) {
                expected.insert(expected.end(), inBatch,
                                "set user.note 6 " + std::string(1, c.option == 0 ? '0' : "5AR"[pass]));
                expected.push_back("flush");
            }
            expected.insert(expected.end(), inBatch, "remove user.note");
        }
        EXPECT_EQ(writer.attributeCalls, expected);
    }
}

// One file of a batch that cannot be erased stays, named with its own
// reason, and the others go as they would alone; a flush of the batch that
// fails keeps every file whose attributes it was to bring to disk.
TEST_F(FileDeletionTest, AFileOfABatchThatFailsLeavesTheOthersToTheirOwnOutcome) {
    option = 0;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> left;  // of a, b, c (d has no attributes)
        std::string why;
    };
    ino_t inodeOfB = 0;
    auto isB = [&](int fd) {
        struct stat st {};
        return fstat(fd, &st) == 0 && st.st_ino == inodeOfB;
    };
    const std::vector<Case> cases = {
        {"b's attribute is refused",
         [&] { writer.refuse = [&](char op, const std::string&, int fd) { return op == 'S' && isB(fd) ? EPERM : 0; }; },
         {"b"},
         "its extended attribute \u201cuser.note\u201d could not be overwritten (operation not permitted)"},
        {"b's data cannot be written", [&] { writer.failWrite = 1; }, {"b"}, "overwriting failed"},
        {"the batch's flush fails", [&] { writer.failAttributeFlush = true; }, {"a", "b", "c"},
         "its extended attribute \u201cuser.note\u201d could not be brought to disk once overwritten "
         "(input/output error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> files;
        for (const char* name : {"a", "b", "c"}) {
            files.push_back(file(std::string("batch/") + name, std::string("data of ") + name));
            if (const auto cannot = testenv::setAttribute(files.back(), "user.note", name)) GTEST_SKIP() << *cannot;
        }
        files.push_back(file("batch/d", "no attributes"));
        struct stat st {};
        ASSERT_EQ(stat(files[1].c_str(), &st), 0);
        inodeOfB = st.st_ino;
        writer.writes.clear();
        c.arrange();
        const std::uint64_t mark = deleter.filesLeftUnerased();
        deleter.eraseFiles({path("batch")});
        writer.refuse = nullptr;
        writer.failWrite = SIZE_MAX;
        writer.failAttributeFlush = false;

        Left expected;
        for (const std::string& name : c.left) expected.emplace_back(path("batch/" + name), c.why);
        EXPECT_EQ(deleter.leftSince(mark), expected);
        for (const std::string& f : files) {
            const std::string name = fs::path(f).filename().string();
            const bool stays = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
            EXPECT_EQ(fs::exists(f), stays) << f;
            if (stays && c.left.size() > 1) {
                EXPECT_EQ(readAll(f), "data of " + name) << "its data untouched";
            }
        }
        fs::remove_all(dir / "batch");
    }
}

// A file whose attributes another program sets after the batch erased them,
// while an earlier file of the batch is overwritten, still has them found
// and erased after its own data passes, before it goes.
TEST_F(FileDeletionTest, AnAttributeSetOnAFileWaitingInItsBatchIsCaughtBeforeItGoes) {
    option = 0;
    const auto first = file("wait/a", bytes(5000, 'a'));
    const auto last = file("wait/b", bytes(5000, 'b'));
    if (const auto cannot = testenv::setAttribute(first, "user.note", "a")) GTEST_SKIP() << *cannot;
    ASSERT_EQ(testenv::setAttribute(last, "user.note", "b"), std::nullopt);
    const int held = open(last.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The first file's data are being written: the batch is past the
    // attributes of both.
    writer.onWrite = [&](size_t index) {
        if (index == 0) {
            ASSERT_EQ(fsetxattr(held, "user.late", "set late", 8, XATTR_CREATE), 0) << std::strerror(errno);
        }
    };
    writer.attributeCalls.clear();
    writer.ops.clear();
    deleter.eraseFiles({path("wait")});
    writer.onWrite = nullptr;

    EXPECT_EQ(deleter.filesLeftUnerased(), 0u);
    EXPECT_FALSE(fs::exists(last));
    EXPECT_EQ(testenv::attributesOf(held), std::vector<std::string>{}) << "no attribute is left on the file";
    close(held);
    EXPECT_NE(std::find(writer.attributeCalls.begin(), writer.attributeCalls.end(), "set user.late 8 0"),
              writer.attributeCalls.end());
    // Both files' attributes once, with one flush; then a's data, b's data
    // and the late attribute after it.
    EXPECT_EQ(writer.ops.substr(0, 5), "SSYXX") << writer.ops;
    const size_t lastData = writer.ops.find_last_of('W');
    EXPECT_NE(writer.ops.find('S', lastData), std::string::npos) << writer.ops;
}

// A folder swapped for a link to elsewhere between the walk's look at it and
// its use is never followed: the link's target stays byte for byte, whichever
// component is swapped (the erased folder itself, or one on its way).
TEST_F(FileDeletionTest, FolderSwappedForALinkDuringTheWalkIsNeverFollowed) {
    const std::string payload = bytes(50000, 'P');
    const struct {
        const char* name;
        const char* swapped;   // the folder (relative to dir) swapped for a link
        const char* askedFor;  // the path whose access check does the swap
    } cases[] = {
        {"a subfolder when its file is judged", "tree/sub", "tree/sub/file"},
        {"the erased folder when its entry is judged", "tree", "tree/sub"},
        {"a subfolder when it is judged itself", "tree/sub", "tree/sub"},
    };
    option = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::remove_all(outside);
        testenv::writeFile(dir / "tree/sub/file", bytes(50000, 'x'));
        // The target holds a file of the same name and layout.
        testenv::writeFile(outside / "sub/file", payload);
        testenv::writeFile(outside / "file", payload);
        const fs::path swapped = dir / c.swapped;
        const fs::path target = std::string(c.swapped) == "tree" ? outside : outside / "sub";
        bool done = false;
        FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) {
            if (!done && p == dir / c.askedFor) {
                done = true;
                fs::rename(swapped, dir / "moved-away");
                fs::create_directory_symlink(target, swapped);
            }
            return false;
        });
        deleter.eraseFiles({path("tree")});
        FileAccess::setDenial(nullptr);
        EXPECT_TRUE(done);
        EXPECT_TRUE(readAll(outside / "sub/file") == payload);
        EXPECT_TRUE(readAll(outside / "file") == payload);
    }
}

// Secure erasure never passes off a file it could not overwrite as erased:
// the file stays where it is, the log says so and the deleter counts it, so
// its item is not counted as cleaned. Plain removal is not affected.
TEST_F(FileDeletionTest, FileThatCouldNotBeOverwrittenStaysInPlace) {
    platform::Clock::setTimeScale(0.001);
    option = 2;
    const auto fileMissingHelper = file("no-helper", "held by root");
    const auto folderMissingHelper = path("no-helper-folder");
    testenv::writeFile(dir / "no-helper-folder/inner", "inner");
    // The helper tool is absent: the request ends at once, nothing erased.
    FileAccess::setDenial([&](const fs::path& p, FileAccess::Check c) {
        return (p == fileMissingHelper || p == folderMissingHelper) && c == FileAccess::Check::Writable;
    });
    helperAction = [] {};
    testing::internal::CaptureStderr();
    deleter.deleteFiles({fileMissingHelper, folderMissingHelper});
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(helperCalls, (std::vector<std::string>{fileMissingHelper, folderMissingHelper}));
    EXPECT_EQ(readAll(fileMissingHelper), "held by root");
    EXPECT_EQ(readAll(dir / "no-helper-folder/inner"), "inner");
    EXPECT_THAT(log, HasSubstr("Not erased, left in place: " + fileMissingHelper));
    EXPECT_THAT(log, HasSubstr("Not erased, left in place: " + folderMissingHelper));
    EXPECT_EQ(deleter.filesLeftUnerased(), 2u);
    FileAccess::setDenial(nullptr);

    // A file that cannot be opened for writing (here: its name turns into a
    // FIFO between the look and the open) is not overwritten, so not removed.
    const auto turned = file("turned", "secret");
    FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) {
        if (p == turned && fs::is_regular_file(fs::symlink_status(p))) {
            fs::remove(p);
            mkfifo(turned.c_str(), 0600);
        }
        return false;
    });
    testing::internal::CaptureStderr();
    deleter.deleteFiles({turned});
    log = testing::internal::GetCapturedStderr();
    FileAccess::setDenial(nullptr);
    EXPECT_TRUE(fs::exists(fs::symlink_status(turned)));
    EXPECT_THAT(log, HasSubstr("Not erased, left in place: " + turned));
    EXPECT_EQ(deleter.filesLeftUnerased(), 3u);

    // Plain removal: a path the helper does not take stays, and counts as
    // left in place too.
    option = -1;
    helperCalls.clear();
    const auto plain = file("plain", "p");
    FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) { return p == plain; });
    testing::internal::CaptureStderr();
    deleter.deleteFiles({plain});
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(helperCalls, std::vector<std::string>{plain});
    EXPECT_EQ(readAll(plain), "p");
    EXPECT_THAT(log, HasSubstr("Not cleaned, left in place: " + plain));
    EXPECT_EQ(deleter.filesLeftUnerased(), 4u);
}

// A path longer than one system call takes is erased through the descriptor
// walk like any other: overwritten, then removed.
TEST_F(FileDeletionTest, PathBeyondPathMaxIsErasedNotSkipped) {
    option = 0;
    deleter.setWriter(nullptr);
    // Folders built one below the other, each relative to the one above.
    const std::string component(200, 'd');
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::mkdirat(fd, "deep", 0700), 0);
    int current = ::openat(fd, "deep", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    std::string deepPath = path("deep");
    while (deepPath.size() <= PATH_MAX + 100) {
        ASSERT_EQ(::mkdirat(current, component.c_str(), 0700), 0);
        const int next = ::openat(current, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(current);
        current = next;
        deepPath += "/" + component;
    }
    const int file = ::openat(current, "secret", O_RDWR | O_CREAT, 0600);
    ::close(current);
    ASSERT_GE(file, 0);
    const std::string secret = bytes(40000, 'S');
    ASSERT_EQ(::pwrite(file, secret.data(), secret.size(), 0), ssize_t(secret.size()));
    ASSERT_GT(deepPath.size() + 7, size_t(PATH_MAX));

    deleter.deleteFiles({path("deep")});

    // The data that was under the long path was overwritten before it went.
    std::string after(secret.size(), '?');
    ASSERT_EQ(::pread(file, after.data(), after.size(), 0), ssize_t(after.size()));
    ::close(file);
    EXPECT_TRUE(after == bytes(40000, '\0'));
    EXPECT_FALSE(fs::exists(dir / "deep"));
    EXPECT_EQ(deleter.filesLeftUnerased(), 0u);
}

// A file that shrinks while it is being erased is never written back to its
// old length: every write is bounded by the file as it is then.
TEST_F(FileDeletionTest, EraseNeverLengthensAFileThatShrank) {
    option = 2;
    const auto f = file("shrinking", bytes(100000, 'x'));
    const auto g = file("shrinking-mid-chunk", bytes(100000, 'x'));
    // After the first chunk's passes, another program cuts the file short.
    writer.onFlush = [&](size_t index) {
        if (index == 2) ::truncate(f.c_str(), 1000);
    };
    deleter.fillFilePath(f, 100000);
    EXPECT_EQ(fs::file_size(f), 1000u);
    EXPECT_EQ(writer.writes.size(), 3u);

    // Cut short in the middle of a chunk's passes: the passes left write only
    // what is still there.
    writer.writes.clear();
    writer.flushes = 0;
    writer.onFlush = [&](size_t index) {
        if (index == 3) ::truncate(g.c_str(), K + 10);
    };
    deleter.eraseFiles({g});
    EXPECT_FALSE(fs::exists(g));
    ASSERT_EQ(writer.writes.size(), 6u);
    EXPECT_EQ(writer.writes[4], (Write{off_t(K), 10, 'A'}));
    EXPECT_EQ(writer.writes[5], (Write{off_t(K), 10, 'R'}));
}

// Another program appends to a file while it is erased (here at the flush
// after a pass, once per pass boundary, for a number of times): what it added
// is overwritten too, up to the bounded number of rounds; a file that still
// grows after them is left in place, named and counted, never removed with
// its last bytes as they were written.
TEST_F(FileDeletionTest, FileThatGrowsWhileErasedIsErasedToItsNewEndOrLeft) {
    const struct { int growths; bool erased; } cases[] = {
        {1, true},
        {engine::kGrowthRounds, true},
        {engine::kGrowthRounds + 1, false},
    };
    option = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.growths) + " growths");
        const auto f = file("growing", bytes(40000, 'x'));
        const int appender = ::open(f.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const int held = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);  // reads the data after the name is gone
        ASSERT_GE(appender, 0);
        ASSERT_GE(held, 0);
        int grown = 0;
        // Flush 0 ends block 0, flush 1 the file's first end: the growing
        // starts there and goes on at every pass boundary after it.
        writer.flushes = 0;
        writer.onFlush = [&](size_t index) {
            if (index >= 1 && grown < c.growths) {
                ++grown;
                ASSERT_EQ(::write(appender, bytes(1000, 'G').data(), 1000), 1000);
            }
        };
        const auto leftBefore = deleter.filesLeftUnerased();
        testing::internal::CaptureStderr();
        deleter.deleteFiles({f});
        const std::string log = testing::internal::GetCapturedStderr();
        writer.onFlush = nullptr;

        const size_t size = 40000 + 1000 * size_t(c.growths);
        std::string after(size, '?');
        EXPECT_EQ(::pread(held, after.data(), after.size(), 0), ssize_t(size));
        ::close(held);
        ::close(appender);
        if (c.erased) {
            EXPECT_FALSE(fs::exists(f));
            EXPECT_TRUE(after == bytes(size, '\0')) << "bytes written while it was erased are still there";
            EXPECT_EQ(deleter.filesLeftUnerased(), leftBefore);
        } else {
            EXPECT_TRUE(fs::exists(f));
            EXPECT_TRUE(after == bytes(size - 1000, '\0') + bytes(1000, 'G'));
            EXPECT_THAT(log, HasSubstr("Not erased, left in place: " + f + " (" + engine::kStillGrowing));
            EXPECT_EQ(deleter.filesLeftUnerased(), leftBefore + 1);
            fs::remove(f);
        }
    }
}

// A file system mounted inside a folder being cleaned is left alone, by
// plain removal and by erasure, and so is a file mounted over one of its
// files (plain removal takes listed files without a look of its own). The
// mounts are made in a private mount namespace of a child process (gone with
// the child), so nothing outside the test's own folder ever sees them.
TEST_F(FileDeletionTest, FileSystemMountedInsideIsLeftAlone) {
    testenv::writeFile(dir / "plain/own", "own");
    testenv::writeFile(dir / "secure/own", "own");
    fs::create_directories(dir / "plain/mnt");
    fs::create_directories(dir / "secure/mnt");
    testenv::writeFile(outside / "bound", "bound");
    testenv::writeFile(dir / "plain/bound-here", "");
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        // 'S' skipped (no mount namespace here), else one letter per check: 'y' held, 'n' broken.
        auto report = [&](const std::string& letters) {
            (void)!::write(channel[1], letters.data(), letters.size());
            ::_exit(0);
        };
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            report("S");
        for (const char* which : {"plain", "secure"})
            if (::mount("ostrelle-test", (dir / which / "mnt").c_str(), "tmpfs", 0, "size=1m") != 0) report("S");
        if (::mount((outside / "bound").c_str(), (dir / "plain/bound-here").c_str(), nullptr, MS_BIND, nullptr) != 0)
            report("S");
        testenv::writeFile(dir / "plain/mnt/inside", "mounted");
        testenv::writeFile(dir / "secure/mnt/inside", "mounted");
        std::string letters;
        option = -1;
        deleter.deleteFiles({path("plain")});
        option = 0;
        deleter.deleteFiles({path("secure")});
        for (const char* which : {"plain", "secure"}) {
            letters += readAll(dir / which / "mnt/inside") == "mounted" ? 'y' : 'n';
            letters += fs::exists(dir / which / "own") ? 'n' : 'y';  // the rest is cleaned
        }
        // Both folders stay with the mount in them, and count as left in place.
        letters += deleter.filesLeftUnerased() == 2 ? 'y' : 'n';
        letters += readAll(dir / "plain/bound-here") == "bound" ? 'y' : 'n';
        letters += readAll(outside / "bound") == "bound" ? 'y' : 'n';
        report(letters);
    }
    ::close(channel[1]);
    std::string letters;
    char buffer[16];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) letters.append(buffer, size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (letters == "S") GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(letters, "yyyyyyy");
}


// A bind mount of the same file system is another mount though its device is
// the same: neither walk empties a folder bound inside the tree, erasure never
// overwrites a file bound over one of its files, and it counts both as left.
TEST_F(FileDeletionTest, BindMountsOfTheSameFileSystemAreLeftAlone) {
    testenv::writeFile(outside / "folder/keep", "keep");
    testenv::writeFile(outside / "file", "bound file");
    for (const char* which : {"plain", "secure"}) {
        testenv::writeFile(dir / which / "own", "own");
        fs::create_directories(dir / which / "bound-folder");
    }
    testenv::writeFile(dir / "secure/bound-file", "");
    const std::optional<std::string> letters = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        for (const char* which : {"plain", "secure"})
            if (!testenv::bindMount(outside / "folder", dir / which / "bound-folder")) return std::nullopt;
        if (!testenv::bindMount(outside / "file", dir / "secure/bound-file")) return std::nullopt;
        std::string held;
        option = -1;
        deleter.deleteFiles({path("plain")});
        held += readAll(outside / "folder/keep") == "keep" ? 'y' : 'n';
        held += fs::exists(dir / "plain/own") ? 'n' : 'y';  // the rest is cleaned
        const std::uint64_t leftBefore = deleter.filesLeftUnerased();
        option = 0;
        deleter.deleteFiles({path("secure")});
        held += readAll(outside / "folder/keep") == "keep" ? 'y' : 'n';
        held += readAll(outside / "file") == "bound file" ? 'y' : 'n';
        held += fs::exists(dir / "secure/own") ? 'n' : 'y';
        held += deleter.filesLeftUnerased() - leftBefore == 2 ? 'y' : 'n';
        // An item that is itself a bind mount is not emptied either, by
        // removal or erasure, and stays counted.
        for (const int method : {-1, 0}) {
            option = method;
            const std::uint64_t before = deleter.filesLeftUnerased();
            deleter.deleteFiles({path("plain/bound-folder")});
            held += readAll(outside / "folder/keep") == "keep" ? 'y' : 'n';
            held += deleter.filesLeftUnerased() > before ? 'y' : 'n';
        }
        return held;
    });
    if (!letters) GTEST_SKIP() << "no bind mount in a private mount namespace here";
    EXPECT_EQ(*letters, "yyyyyyyyyy");
}

}  // namespace

// ---- the entries of a folder held ----

// The entries of a folder held go through its descriptor, and what the user
// may not remove goes to the helper tool by its path - only while that path
// leads into the folder held. The folder renamed away and another put in its
// place as the locked entry is looked at: the tool is handed nothing (it
// would act on the other folder's entry of that name), nothing of the other
// folder goes, nothing is told left for it (the caller measures the folder
// and tells why), and the folder says why. In either mode.
TEST_F(FileDeletionTest, HeldEntriesGoToTheHelperToolOnlyWhileTheirPathLeadsIntoTheFolderHeld) {
    platform::Clock::setTimeScale(0.001);
    const fs::path box = dir / "box", away = dir / "box.away";
    for (const int mode : {-1, 0}) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(mode == -1 ? "plain" : "erase") + (swapped ? ", swapped" : ", in place"));
            option = mode;
            fs::remove_all(box);
            fs::remove_all(away);
            helperCalls.clear();
            testenv::writeFile(box / "a", "mine");
            testenv::writeFile(box / "locked", "mine, locked");
            engine::HeldFolder folder(box.string(), "the clean");
            ASSERT_TRUE(folder.valid());
            const fs::path locked = box / "locked";
            bool once = false;
            FileAccess::setDenial([&](const fs::path& p, FileAccess::Check) {
                if (p != locked) return false;
                if (swapped && !once) {
                    once = true;
                    fs::rename(box, away);
                    testenv::writeFile(locked, "the other folder's");
                }
                return true;
            });
            const std::uint64_t before = deleter.filesLeftUnerased();
            deleter.deleteEntries(folder, {"a", "locked"});
            FileAccess::setDenial(nullptr);
            const Left left = deleter.leftSince(before);

            if (!swapped) {
                EXPECT_EQ(helperCalls, std::vector<std::string>{locked.string()});
                EXPECT_FALSE(fs::exists(box / "a"));
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(left[0].first, locked.string());
                EXPECT_EQ(folder.lostWhy(), "");
            } else {
                EXPECT_TRUE(helperCalls.empty());
                EXPECT_EQ(testenv::readFile(locked), "the other folder's");
                EXPECT_EQ(testenv::readFile(away / "locked"), "mine, locked");
                EXPECT_TRUE(left.empty());
                EXPECT_EQ(folder.lostWhy(), "the folder was moved or replaced during the clean");
            }
        }
    }
}
