// The shredder's deletion layer: write geometry through the writer seam, what
// is removed and what stays, links and hard links, cancelling, the Trash.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AttributeErasure.h"
#include "AttributeKeeping.h"
#include "ErasePatterns.h"
#include "EraseWriter.h"
#include "ExtendedAttributes.h"
#include "Paths.h"
#include "PrivateMounts.h"
#include "ShredEngine.h"
#include "SizeScan.h"
#include "TestEnvironment.h"
#include "TrashShredder.h"
#include "UnmountedVolume.h"
#include "NoFollowWalk.h"
#include "VolumeGround.h"

namespace fs = std::filesystem;
using engine::kPatternSize;
using morventa::ShredEngine;
using morventa::ShredEntry;

namespace {

struct Call {
    enum Kind { Write, Flush } kind;
    off_t offset = 0;
    size_t length = 0;
    uint8_t first = 0;
    bool operator==(const Call& o) const {
        return kind == o.kind && offset == o.offset && length == o.length;
    }
};

void PrintTo(const Call& c, std::ostream* os) {
    if (c.kind == Call::Flush)
        *os << "flush";
    else
        *os << "write{" << c.offset << ", " << c.length << "}";
}

Call W(off_t offset, size_t length) { return {Call::Write, offset, length, 0}; }
Call F() { return {Call::Flush, 0, 0, 0}; }

// Records every write and flush and forwards them to the file; a hook may
// fail a write or act at a chosen write.
class RecordingWriter : public engine::EraseWriter {
public:
    ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) override {
        std::lock_guard lock(mutex_);
        const size_t index = writes_++;
        calls.push_back({Call::Write, offset, length, data[0]});
        if (onWrite && !onWrite(index)) {
            errno = writeError;
            return -1;
        }
        return engine::PosixEraseWriter::shared().write(fd, data, length, offset);
    }
    int flush(int fd) override {
        std::lock_guard lock(mutex_);
        calls.push_back(F());
        return engine::PosixEraseWriter::shared().flush(fd);
    }
    int setAttribute(int fd, const char* name, const uint8_t* value, size_t size) override {
        ++attributeSets;
        if (const int error = refuseAttribute ? refuseAttribute('S', name) : 0) {
            errno = error;
            return -1;
        }
        if (refuseFile && refuseFile(fd)) {
            errno = EPERM;
            return -1;
        }
        return EraseWriter::setAttribute(fd, name, value, size);
    }
    int flushAttributes(int fd) override {
        ++attributeFlushes;
        const int result = EraseWriter::flushAttributes(fd);
        if (onAttributeFlush) onAttributeFlush(fd);
        return result;
    }
    int removeAttribute(int fd, const char* name) override {
        if (const int error = refuseAttribute ? refuseAttribute('X', name) : 0) {
            errno = error;
            return -1;
        }
        return EraseWriter::removeAttribute(fd, name);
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
    engine::AttributeKeeping keeping;
    bool listsTrusted = true;
    std::function<void(int fd)> onDataPassesDone;  // as another program may, just before the file goes
    std::function<void(int fd)> onLastListingDone;  // as another program may, just before the unlink
    std::function<void(int fd)> onAttributeFlush;   // as another program may, between two passes
    std::vector<Call> calls;
    // Answers false to fail write number `index` (from 0), with writeError.
    std::function<bool(size_t index)> onWrite;
    int writeError = EIO;
    // Attribute overwrites tried; an error for an attribute's set ('S') or
    // removal ('X') to refuse it with, or 0.
    size_t attributeSets = 0;
    std::function<int(char op, const std::string& name)> refuseAttribute;
    // True for the open file whose attributes are all refused.
    std::function<bool(int fd)> refuseFile;
    size_t attributeFlushes = 0;

private:
    std::mutex mutex_;
    size_t writes_ = 0;
};

// Each write followed by its flush.
std::vector<Call> flushed(const std::vector<Call>& writes) {
    std::vector<Call> out;
    for (const Call& w : writes) {
        out.push_back(w);
        out.push_back(F());
    }
    return out;
}

std::vector<Call> passes(int count, off_t offset, size_t length) {
    return std::vector<Call>(size_t(count), W(offset, length));
}

std::vector<Call> join(std::initializer_list<std::vector<Call>> parts) {
    std::vector<Call> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct ShredFixture : testing::Test {
    std::atomic<bool> abortCleaning{false};
    std::atomic<bool> abortShredderClean{false};
    int option = 0;
    engine::PatternBuffers buffers;
    RecordingWriter writer;
    ShredEngine shred{abortCleaning, [this] { return option; }, buffers};
    fs::path dir = testenv::scratch() / "work";

    void SetUp() override {
        fs::create_directories(dir);
        shred.setWriter(&writer);
    }
    fs::path makeFile(const std::string& name, size_t size, char fill = 'x') {
        const fs::path p = dir / name;
        testenv::writeFile(p, std::string(size, fill));
        return p;
    }
    static ShredEntry entry(const fs::path& p, int deleteOption = 0) {
        ShredEntry e;
        e.path = p.string();
        e.deleteOption = deleteOption;
        return e;
    }
};

struct GeometryCase {
    int option;
    size_t size;
    std::vector<Call> expected;
};

TEST_F(ShredFixture, WriteGeometryIsBlockMajorWithEveryWriteFlushedThenTheFileGoes) {
    const std::vector<GeometryCase> cases = {
        // One pass, 100,000 bytes: three whole blocks and 1,696 bytes.
        {0, 100000, flushed({W(0, kPatternSize), W(32768, kPatternSize), W(65536, kPatternSize), W(98304, 1696)})},
        {1, 5, flushed({W(0, 5)})},
        // A multiple of the block size ends with a whole block.
        {0, 65536, flushed({W(0, kPatternSize), W(32768, kPatternSize)})},
        // Three passes: every pass of a block before the next block.
        {2, 70000, flushed(join({passes(3, 0, kPatternSize), passes(3, 32768, kPatternSize), passes(3, 65536, 4464)}))},
        // 38 passes of 40,000 bytes: 38 whole writes at 0, then 38 of 7,232 at 32,768.
        {8, 40000, flushed(join({passes(38, 0, kPatternSize), passes(38, 32768, 7232)}))},
        {7, 40000, flushed(join({passes(35, 0, kPatternSize), passes(35, 32768, 7232)}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option) + ", " + std::to_string(c.size) + " bytes");
        option = c.option;
        writer.calls.clear();
        const fs::path file = makeFile("f.bin", c.size);
        shred.deleteFiles({file.string()});
        EXPECT_EQ(writer.calls, c.expected);
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    }
}

TEST_F(ShredFixture, EmptyFilesAndPlainDeletionAreRemovedWithoutAnyWrite) {
    option = 3;
    const fs::path empty = makeFile("empty", 0);
    shred.deleteFiles({empty.string()});
    EXPECT_TRUE(writer.calls.empty());
    EXPECT_FALSE(fs::exists(empty));

    option = -1;
    const fs::path file = makeFile("plain", 100000);
    const fs::path folder = dir / "folder";
    testenv::writeFile(folder / "inner" / "a", "abc");
    shred.deleteFiles({file.string(), folder.string()});
    EXPECT_TRUE(writer.calls.empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ShredFixture, ACountOfOneIsSaidInTheSingular) {
    option = -1;
    shred.deleteFiles({makeFile("one", 100).string()});
    const std::string text = shred.takeOutcome().summaryText();
    EXPECT_TRUE(text.starts_with("Deleted, not overwritten: 1 item. What they held")) << text;
}

TEST_F(ShredFixture, TheWrittenBytesAreTheMethodsPatterns) {
    struct Case {
        int option;
        const std::vector<uint8_t>* lastPattern;
    };
    for (const Case& c : {Case{0, &buffers.buff00}, Case{1, &buffers.buffRND}, Case{3, &buffers.buffRND},
                          Case{5, &buffers.buffAA}}) {
        option = c.option;
        const size_t size = kPatternSize + 100;
        const fs::path file = makeFile("p.bin", size, 'q');
        shred.fillFilePath(file.string(), size);
        const std::string bytes = testenv::readFile(file);
        ASSERT_EQ(bytes.size(), size) << "the file keeps its length";
        const std::string first(reinterpret_cast<const char*>(c.lastPattern->data()), kPatternSize);
        EXPECT_EQ(bytes.substr(0, kPatternSize), first) << "option " << c.option;
        EXPECT_EQ(bytes.substr(kPatternSize), first.substr(0, 100)) << "option " << c.option;
    }
}

// A write that fails (an I/O error, a full volume) ends the block loop, the
// last block's passes still follow, and the file is kept where it is, named
// with the reason: removed, its data would stay on the disk unerased. Listed,
// or in a listed folder, which stays for it while the file beside it goes.
TEST_F(ShredFixture, AFailedWriteEndsTheBlockLoopAndTheFileStaysNamed) {
    option = 0;
    struct Case {
        const char* what;
        bool inFolder;
        int error;
        const char* why;
    };
    const Case cases[] = {
        {"listed, an I/O error", false, EIO, "left in place: overwriting failed: input/output error"},
        {"in a listed folder, the volume full", true, ENOSPC,
         "left in place: overwriting failed: no space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / "folder";
        const fs::path file = c.inFolder ? folder / "f.bin" : dir / "f.bin";
        testenv::writeFile(file, std::string(100000, 'x'));
        if (c.inFolder) testenv::writeFile(folder / "g.bin", "beside");
        // The second block's write fails: the loop ends before the third block,
        // and the last block's pass is written at the offset where it stopped.
        writer.calls.clear();
        writer.writeError = c.error;
        size_t writes = 0;
        writer.onWrite = [&writes](size_t) { return writes++ != 1; };
        testing::internal::CaptureStderr();
        shred.deleteFiles({(c.inFolder ? folder : file).string()});
        const std::string log = testing::internal::GetCapturedStderr();
        writer.onWrite = nullptr;
        const std::vector<Call> fileCalls(writer.calls.begin(),
                                          writer.calls.begin() + std::ptrdiff_t(std::min<size_t>(6, writer.calls.size())));
        EXPECT_EQ(fileCalls, flushed({W(0, kPatternSize), W(32768, kPatternSize), W(65536, 1696)}));
        EXPECT_NE(log.find("f.bin"), std::string::npos) << log;
        EXPECT_TRUE(testenv::readFile(file).substr(0, 32768) == std::string(32768, '\0')) << "kept as it was left";
        EXPECT_FALSE(fs::exists(folder / "g.bin"));
        // The result names it, with the reason in lower case as every reason is.
        const morventa::ShredOutcome outcome = shred.takeOutcome();
        ASSERT_EQ(outcome.notes.size(), 1u);
        EXPECT_EQ(outcome.notes[0].path, file.string());
        EXPECT_EQ(outcome.notes[0].why, c.why);
        EXPECT_EQ(outcome.filesOverwritten, c.inFolder ? 1u : 0u);
        EXPECT_EQ(outcome.itemsRemoved, c.inFolder ? 1u : 0u);
        fs::remove_all(folder);
        fs::remove(file);
    }
}

TEST_F(ShredFixture, ACancelLeavesTheFilePartlyOverwrittenAndInPlace) {
    option = 4;
    writer.onWrite = [this](size_t index) {
        if (index == 2) abortCleaning = true;
        return true;
    };
    const fs::path file = makeFile("f.bin", 3 * kPatternSize + 1);
    const fs::path later = makeFile("later.bin", 10);
    shred.deleteFiles({file.string(), later.string()});
    // The first block gets all seven passes; the cancel is seen before the next.
    EXPECT_EQ(writer.calls, flushed(passes(7, 0, kPatternSize)));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(testenv::readFile(later), std::string(10, 'x'));
}

TEST_F(ShredFixture, FoldersHaveEveryRegularFileOverwrittenAndGoWhole) {
    option = 0;
    const fs::path folder = dir / "folder";
    testenv::writeFile(folder / "a", std::string(10, 'a'));
    testenv::writeFile(folder / ".hidden", std::string(20, 'h'));
    testenv::writeFile(folder / "sub" / "b", std::string(30, 'b'));
    fs::create_directories(folder / "emptysub");
    shred.deleteFiles({folder.string()});
    std::vector<size_t> lengths;
    for (const Call& c : writer.calls)
        if (c.kind == Call::Write) lengths.push_back(c.length);
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths, (std::vector<size_t>{10, 20, 30}));
    EXPECT_FALSE(fs::exists(folder));
}

// Another program appends to a file while it is shredded (here just before
// a write, once per write from the file's last block on): what it added is
// overwritten as well, up to the bounded number of rounds. A file still
// growing after them is named with the reason, and the result does not say
// that nothing was left behind.
TEST_F(ShredFixture, AFileThatGrowsWhileShreddedIsOverwrittenToItsNewEndOrNamed) {
    option = 0;
    for (const bool inFolder : {false, true}) {
        for (const int growths : {1, engine::kGrowthRounds + 1}) {
            SCOPED_TRACE(testing::Message() << (inFolder ? "in a listed folder, " : "listed, ") << growths
                                            << " growths");
            const fs::path listed = inFolder ? dir / "folder" : dir / "growing";
            const fs::path file = inFolder ? listed / "growing" : listed;
            testenv::writeFile(file, std::string(40000, 'x'));
            const int appender = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // reads it after its name is gone
            ASSERT_GE(appender, 0);
            ASSERT_GE(held, 0);
            int grown = 0;
            size_t writes = 0;
            writer.onWrite = [&](size_t) {
                if (writes++ >= 1 && grown < growths) {
                    ++grown;
                    EXPECT_EQ(::write(appender, std::string(1000, 'G').data(), 1000), 1000);
                }
                return true;
            };
            shred.deleteFiles({listed.string()});
            writer.onWrite = nullptr;

            const size_t size = 40000 + 1000 * size_t(growths);
            std::string after(size, '?');
            EXPECT_EQ(::pread(held, after.data(), after.size(), 0), ssize_t(size));
            ::close(held);
            ::close(appender);
            EXPECT_FALSE(fs::exists(listed));
            const morventa::ShredOutcome outcome = shred.takeOutcome();
            if (growths <= engine::kGrowthRounds) {
                EXPECT_TRUE(after == std::string(size, '\0')) << "bytes written while it was shredded are still there";
                EXPECT_EQ(outcome.filesOverwritten, 1u);
                EXPECT_TRUE(outcome.notes.empty());
                EXPECT_NE(outcome.summaryText().find("Nothing was left behind."), std::string::npos);
            } else {
                EXPECT_TRUE(after == std::string(size - 1000, '\0') + std::string(1000, 'G'));
                EXPECT_EQ(outcome.filesOverwritten, 0u);
                ASSERT_EQ(outcome.notes.size(), 1u);
                EXPECT_EQ(outcome.notes[0].path, file.string());
                EXPECT_NE(outcome.notes[0].why.find(engine::kStillGrowing), std::string::npos) << outcome.notes[0].why;
                EXPECT_EQ(outcome.summaryText().find("Nothing was left behind"), std::string::npos)
                    << outcome.summaryText();
            }
        }
    }
}

TEST_F(ShredFixture, LinksAreRemovedAsLinksAndTheirTargetsStayByteForByte) {
    option = 1;
    const fs::path outside = testenv::scratch() / "outside";
    const std::string secret(50000, 's');
    testenv::writeFile(outside / "target.txt", secret);
    testenv::writeFile(outside / "tree" / "inner.txt", secret);

    const fs::path listedLink = dir / "listed-link";
    fs::create_symlink(outside / "target.txt", listedLink);
    const fs::path listedFolderLink = dir / "listed-folder-link";
    fs::create_directory_symlink(outside / "tree", listedFolderLink);
    const fs::path folder = dir / "folder";
    fs::create_directories(folder);
    fs::create_symlink(outside / "target.txt", folder / "file-link");
    fs::create_directory_symlink(outside / "tree", folder / "folder-link");

    std::vector<ShredEntry> removed;
    std::vector<ShredEntry> list = {entry(listedLink), entry(listedFolderLink, 1), entry(folder)};
    EXPECT_TRUE(shred.shredEntries(list, abortShredderClean, [&](const ShredEntry& e) { removed.push_back(e); }));

    EXPECT_TRUE(writer.calls.empty());
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(listedLink)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(listedFolderLink)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_EQ(testenv::readFile(outside / "target.txt"), secret);
    EXPECT_EQ(testenv::readFile(outside / "tree" / "inner.txt"), secret);
}

TEST_F(ShredFixture, AFileWithSeveralHardLinksIsRemovedButNeverOverwritten) {
    option = 0;
    const std::string contents(40000, 'k');
    const fs::path other = testenv::scratch() / "other-name";
    testenv::writeFile(other, contents);
    const fs::path folder = dir / "folder";
    fs::create_directories(folder);
    fs::create_hard_link(other, folder / "linked");
    fs::create_hard_link(other, dir / "listed");

    shred.deleteFiles({folder.string(), (dir / "listed").string()});
    EXPECT_TRUE(writer.calls.empty());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(dir / "listed"));
    EXPECT_EQ(testenv::readFile(other), contents);

    // Not silently: both names are noted for the result, with the reason.
    const morventa::ShredOutcome outcome = shred.takeOutcome();
    EXPECT_EQ(outcome.filesOverwritten, 0u);
    EXPECT_EQ(outcome.itemsRemoved, 3u) << "the folder, the name in it and the listed name";
    ASSERT_EQ(outcome.notes.size(), 2u);
    EXPECT_EQ(outcome.notes[0].path, (folder / "linked").string());
    EXPECT_EQ(outcome.notes[1].path, (dir / "listed").string());
    for (const auto& note : outcome.notes) EXPECT_NE(note.why.find("other hard links"), std::string::npos) << note.why;
}

// A path through a link, or a folder swapped for a link after it was listed
// (a folder listed "contents only", the Trash), is refused in secure mode as
// in plain mode: nothing outside is written or removed.
TEST_F(ShredFixture, APathThroughALinkOrAFolderSwappedForOneIsRefusedInBothModes) {
    const std::string secret(40000, 's');
    enum class Way { ListedThroughLink, ContentsOnlyFolderSwapped, TrashSwapped };
    for (const int mode : {-1, 0}) {
        for (const Way way : {Way::ListedThroughLink, Way::ContentsOnlyFolderSwapped, Way::TrashSwapped}) {
            SCOPED_TRACE(testing::Message() << "option " << mode << ", way " << int(way));
            option = mode;
            writer.calls.clear();
            fs::remove_all(dir);
            fs::create_directories(dir);
            const fs::path outside = testenv::scratch() / "outside";
            fs::remove_all(outside);
            testenv::writeFile(outside / "victim", secret);
            testenv::writeFile(outside / "sub" / "inner", secret);
            // The folder that will be a link to `outside` when the shred reaches it.
            const fs::path swapped = way == Way::TrashSwapped ? testenv::home() / ".Trash" : dir / "box";
            fs::remove_all(swapped);
            auto swap = [&] {
                fs::remove_all(swapped);
                fs::create_directory_symlink(outside, swapped);
            };
            switch (way) {
            case Way::ListedThroughLink:
                swap();
                shred.deleteFiles({(swapped / "victim").string(), (swapped / "sub").string()});
                break;
            case Way::ContentsOnlyFolderSwapped: {
                testenv::writeFile(swapped / "victim", "mine");
                testenv::writeFile(swapped / "sub" / "inner", "mine");
                // The entry leaves the list after its children were listed.
                EXPECT_TRUE(shred.shredEntries({entry(swapped, 1)}, abortShredderClean,
                                               [&](const ShredEntry&) { swap(); }));
                break;
            }
            case Way::TrashSwapped: {
                testenv::writeFile(swapped / "victim", "mine");
                testenv::writeFile(swapped / "sub" / "inner", "mine");
                const auto items = morventa::trashItems();
                ASSERT_EQ(items.size(), 2u);
                swap();
                EXPECT_TRUE(morventa::trashItems().empty());
                shred.deleteFiles(items);
                break;
            }
            }
            EXPECT_TRUE(writer.calls.empty());
            EXPECT_EQ(testenv::readFile(outside / "victim"), secret);
            EXPECT_EQ(testenv::readFile(outside / "sub" / "inner"), secret);
            const morventa::ShredOutcome outcome = shred.takeOutcome();
            EXPECT_EQ(outcome.itemsRemoved, 0u);
            ASSERT_FALSE(outcome.notes.empty());
            EXPECT_NE(outcome.notes.back().why.find("symbolic link"), std::string::npos) << outcome.notes.back().why;
            fs::remove(swapped);
        }
    }
}

// A bind mount of the same file system is another mount though its device is
// the same. In both modes the shred never enters a folder bound inside a
// listed folder nor writes a file bound over one of its files or listed
// itself: what they hold stays byte for byte, the result names each of them
// as left in place, and only the folder's own files count as shredded. The
// size scan does not count what the bound folder holds either.
TEST_F(ShredFixture, BindMountsOfTheSameFileSystemAreLeftAloneAndNamedAsLeft) {
    const fs::path outside = testenv::scratch() / "outside";
    const std::string kept(40000, 'k'), boundFile(30000, 'f');
    testenv::writeFile(outside / "folder" / "keep", kept);
    testenv::writeFile(outside / "folder" / "deeper" / "keep", kept);
    testenv::writeFile(outside / "file", boundFile);
    for (const char* which : {"plain", "secure"}) {
        testenv::writeFile(dir / which / "own", std::string(100, 'o'));
        fs::create_directories(dir / which / "bound-folder");
        testenv::writeFile(dir / which / "bound-file", "");
    }
    testenv::writeFile(dir / "listed-bound-file", "");
    const std::optional<std::string> failures = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        for (const char* which : {"plain", "secure"})
            if (!testenv::bindMount(outside / "folder", dir / which / "bound-folder") ||
                !testenv::bindMount(outside / "file", dir / which / "bound-file"))
                return std::nullopt;
        if (!testenv::bindMount(outside / "file", dir / "listed-bound-file")) return std::nullopt;
        std::string failed;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failed += what + "; ";
        };
        static const std::atomic<bool> never{false};
        const auto measure = morventa::measurePath((dir / "plain").string(), never, never);
        check(measure && measure->items == 3, "the size scan counts own, bound-folder and bound-file only");

        struct Mode {
            int option;
            std::vector<std::string> listed;
            std::vector<std::string> left;
            std::uint64_t overwritten;
        };
        const std::vector<Mode> modes = {
            {-1, {(dir / "plain").string()},
             {(dir / "plain/bound-file").string(), (dir / "plain/bound-folder").string()}, 0},
            {0, {(dir / "secure").string(), (dir / "listed-bound-file").string()},
             {(dir / "listed-bound-file").string(), (dir / "secure/bound-file").string(),
              (dir / "secure/bound-folder").string()},
             1},
        };
        for (const Mode& mode : modes) {
            const std::string label = "option " + std::to_string(mode.option) + ": ";
            option = mode.option;
            shred.deleteFiles(mode.listed);
            check(testenv::readFile(outside / "folder" / "keep") == kept &&
                      testenv::readFile(outside / "folder" / "deeper" / "keep") == kept,
                  label + "the bound folder's files stay byte for byte");
            check(testenv::readFile(outside / "file") == boundFile, label + "the bound file stays byte for byte");
            check(!fs::exists(fs::path(mode.listed.front()) / "own"), label + "the folder's own file goes");
            const morventa::ShredOutcome outcome = shred.takeOutcome();
            std::vector<std::string> named;
            for (const auto& n : outcome.notes) {
                named.push_back(n.path);
                check(n.why.find("left in place") != std::string::npos && n.why.find("mount") != std::string::npos,
                      label + "reason given for " + n.path + ": " + n.why);
            }
            std::sort(named.begin(), named.end());
            check(named == mode.left, label + "the result names exactly the mounts left, once each");
            check(outcome.filesOverwritten == mode.overwritten, label + "only the own file counts as overwritten");
            check(outcome.itemsRemoved == 1, label + "only the own file counts as removed");
        }
        return failed;
    });
    if (!failures) GTEST_SKIP() << "no bind mount in a private mount namespace here";
    EXPECT_EQ(*failures, "");
}

// What is mounted in a folder is not its content: a folder listed for its
// contents only hands nothing bound into it to the walks and names it as
// left; the Trash's listing, which the shred and the plain emptying both work
// from, keeps it apart, and the emptying tells it.
TEST_F(ShredFixture, AFolderListedForItsContentsAndTheTrashKeepWhatIsBoundIntoThem) {
    const fs::path outside = testenv::scratch() / "outside";
    const std::string kept(40000, 'k');
    testenv::writeFile(outside / "folder" / "keep", kept);
    const fs::path trash = testenv::home() / ".Trash";
    const fs::path contents = dir / "contents";
    for (const fs::path& folder : {contents, trash}) {
        testenv::writeFile(folder / "own", std::string(100, 'o'));
        fs::create_directories(folder / "bound");
    }
    const std::optional<std::string> failures = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        for (const fs::path& folder : {contents, trash})
            if (!testenv::bindMount(outside / "folder", folder / "bound")) return std::nullopt;
        std::string failed;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failed += what + "; ";
        };
        option = 0;
        std::vector<ShredEntry> list = {entry(contents, 1)};
        shred.shredEntries(list, abortShredderClean, [](const ShredEntry&) {});
        const morventa::ShredOutcome outcome = shred.takeOutcome();
        check(testenv::readFile(outside / "folder" / "keep") == kept, "contents only: the bound folder's file stays");
        check(!fs::exists(contents / "own"), "contents only: the own file goes");
        check(outcome.notes.size() == 1 && outcome.notes[0].path == (contents / "bound").string() &&
                  outcome.notes[0].why == morventa::kLeftOnOtherMount,
              "contents only: the result names the bound folder as left");
        check(outcome.filesOverwritten == 1, "contents only: only the own file is overwritten");

        const morventa::TrashListing listing = morventa::listTrash();
        check(listing.items == std::vector<std::string>{(trash / "own").string()} &&
                  listing.otherMounts == std::vector<std::string>{(trash / "bound").string()},
              "the Trash listing keeps the bound folder apart");
        shred.removeFiles(listing.items, morventa::CountAs::TrashItems);
        check(shred.takeOutcome().notes.empty(), "the plain emptying takes the items the listing kept");
        check(testenv::readFile(outside / "folder" / "keep") == kept, "Trash emptied: the bound folder's file stays");
        check(!fs::exists(trash / "own"), "Trash emptied: the own file goes");
        return failed;
    });
    if (!failures) GTEST_SKIP() << "no bind mount in a private mount namespace here";
    EXPECT_EQ(*failures, "");
}

// The shred erases a file's extended attributes before its data, every
// pass of the method on each one the owner stored: with all of them gone
// nothing is left on the file and the result says so. One that stays (its
// overwrite or, for the access control list, its removal refused) does not
// keep the file from being shredded, but the result names it with the
// reason and no longer says that nothing was left behind.
TEST_F(ShredFixture, AttributesGoBeforeTheDataAndOneThatStaysIsNamedInTheResult) {
    option = 2;  // three passes
    struct Case {
        const char* what;
        std::function<int(char op, const std::string& name)> refuse;
        std::vector<std::string> stays;  // the attributes the file still has
        std::string note;                // what the result names, or nothing
    };
    const std::vector<Case> cases = {
        {"nothing refused", nullptr, {}, ""},
        {"the note's overwrite refused",
         [](char op, const std::string& n) { return op == 'S' && n == "user.note" ? EPERM : 0; },
         {"user.note"},
         "removed, but not all erased: its extended attribute \u201cuser.note\u201d could not be overwritten "
         "(operation not permitted), and what the attribute held may still be read from the disk"},
        {"the access control list's removal refused",
         [](char op, const std::string& n) { return op == 'X' && n == "system.posix_acl_access" ? EPERM : 0; },
         {"system.posix_acl_access"},
         "removed, but not all erased: its extended attribute \u201csystem.posix_acl_access\u201d could not be "
         "removed (operation not permitted), and what the attribute held may still be read from the disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = makeFile("with-attributes", 5000);
        if (const auto cannot = testenv::setAttribute(file, "user.note", "the note")) GTEST_SKIP() << *cannot;
        ASSERT_EQ(testenv::setAttribute(file, "user.long", std::string(3000, 'L')), std::nullopt);
        if (const auto cannot = testenv::setAttribute(file, "system.posix_acl_access", testenv::accessControlList())) {
            GTEST_SKIP() << *cannot;
        }
        const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        writer.attributeSets = 0;
        writer.calls.clear();
        writer.refuseAttribute = c.refuse;
        shred.deleteFiles({file.string()});
        writer.refuseAttribute = nullptr;
        const morventa::ShredOutcome outcome = shred.takeOutcome();

        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(testenv::attributesOf(held), c.stays);
        EXPECT_EQ(writer.attributeSets, c.stays == std::vector<std::string>{"user.note"} ? 4u : 6u)
            << "every pass on user.note and user.long";
        std::string data(5000, '?');
        ASSERT_EQ(pread(held, data.data(), data.size(), 0), 5000);
        EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(buffers.buffRND.data()), 5000))
            << "the data passes ran all the same";
        close(held);
        if (c.note.empty()) {
            EXPECT_TRUE(outcome.notes.empty());
            EXPECT_EQ(outcome.filesOverwritten, 1u);
            EXPECT_EQ(outcome.summaryText(),
                      "Overwritten and removed: 1 file. Items removed: 1. Nothing was left behind.");
        } else {
            ASSERT_EQ(outcome.notes.size(), 1u);
            EXPECT_EQ(outcome.notes[0].path, file.string());
            EXPECT_EQ(outcome.notes[0].why, c.note);
            EXPECT_EQ(outcome.filesOverwritten, 0u);
            EXPECT_EQ(outcome.summaryText(),
                      "Overwritten and removed: 0 files. Items removed: 1. Not erased as asked (1):");
        }
    }
}

// A folder of many files with attributes: the attributes of a batch of its
// files go to disk with one flush a pass, not one per file and pass. A file
// of the batch whose attributes are refused is named alone; the others are
// overwritten and go as they would alone.
TEST_F(ShredFixture, AttributesOfAFoldersFilesGoToDiskOnceAPassForEachBatch) {
    constexpr size_t kBatch = engine::AttributeEraseBatch::kFiles;
    struct Case {
        const char* what;
        int option;
        size_t files;
        bool refuseSecond;
        size_t batches;
    };
    const std::vector<Case> cases = {
        {"one batch, three passes", 2, 5, false, 1},
        {"two batches", 0, kBatch + 1, false, 2},
        {"the second file refused", 0, 3, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        option = c.option;
        const fs::path folder = dir / "many";
        std::vector<fs::path> files;
        for (size_t i = 0; i < c.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%04zu", i);
            files.push_back(folder / name);
            testenv::writeFile(files.back(), "data");
            if (const auto cannot = testenv::setAttribute(files.back(), "user.note", "a note")) GTEST_SKIP() << *cannot;
        }
        struct stat second {};
        ASSERT_EQ(stat(files[std::min<size_t>(1, c.files - 1)].c_str(), &second), 0);
        if (c.refuseSecond)
            writer.refuseFile = [&](int fd) {
                struct stat st {};
                return fstat(fd, &st) == 0 && st.st_ino == second.st_ino;
            };
        writer.attributeFlushes = 0;
        shred.deleteFiles({folder.string()});
        writer.refuseFile = nullptr;
        const morventa::ShredOutcome outcome = shred.takeOutcome();

        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(writer.attributeFlushes, size_t(engine::passCountForMethod(c.option)) * c.batches);
        if (c.refuseSecond) {
            ASSERT_EQ(outcome.notes.size(), 1u);
            EXPECT_EQ(outcome.notes[0].path, files[1].string());
            EXPECT_EQ(outcome.notes[0].why,
                      "removed, but not all erased: its extended attribute \u201cuser.note\u201d could not be "
                      "overwritten (operation not permitted), and what the attribute held may still be read from "
                      "the disk");
            EXPECT_EQ(outcome.filesOverwritten, c.files - 1);
        } else {
            EXPECT_TRUE(outcome.notes.empty());
            EXPECT_EQ(outcome.filesOverwritten, c.files);
        }
    }
}

// What the shred of a file (or of the listed folder holding it) says of
// "user.late", set on it late by another program: erased, the file's
// descriptor `held` shows no attribute and nothing was left behind; refused,
// the value stays and the file is named.
void expectLateValueTold(const morventa::ShredOutcome& outcome, int held, const fs::path& file, bool refused,
                         bool inFolder) {
    if (!refused) {
        EXPECT_EQ(testenv::attributesOf(held), std::vector<std::string>{});
        EXPECT_TRUE(outcome.notes.empty());
        EXPECT_EQ(outcome.summaryText(), "Overwritten and removed: 1 file. Items removed: " +
                                             std::string(inFolder ? "2" : "1") + ". Nothing was left behind.");
        return;
    }
    EXPECT_EQ(testenv::attributeValue(held, "user.late"), "set late");
    ASSERT_EQ(outcome.notes.size(), 1u);
    EXPECT_EQ(outcome.notes[0].path, file.string());
    EXPECT_EQ(outcome.notes[0].why,
              "removed, but not all erased: its extended attribute \u201cuser.late\u201d could not be "
              "overwritten (operation not permitted), and what the attribute held may still be read from the disk");
    EXPECT_EQ(outcome.summaryText().find("Nothing was left behind"), std::string::npos);
}

// What another program sets on a file once its data passes are done (the
// writer's seam there stands in for it) is erased before the file goes, or
// named in the result when it cannot be; in a listed folder as well.
TEST_F(ShredFixture, AnAttributeSetAfterTheDataPassesIsErasedOrNamedInTheResult) {
    option = 0;
    for (const bool refused : {false, true}) {
        for (const bool inFolder : {false, true}) {
            SCOPED_TRACE(testing::Message() << (refused ? "its overwrite refused" : "erased") << ", "
                                            << (inFolder ? "in a listed folder" : "listed"));
            const fs::path listed = inFolder ? dir / "folder" : dir / "late";
            const fs::path file = inFolder ? listed / "late" : listed;
            testenv::writeFile(file, std::string(5000, 'd'));
            const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            writer.onDataPassesDone = [](int fd) { ASSERT_EQ(fsetxattr(fd, "user.late", "set late", 8, 0), 0); };
            if (refused) writer.refuseAttribute = [](char op, const std::string& n) { return op == 'S' && n == "user.late" ? EPERM : 0; };
            writer.attributeSets = 0;
            shred.deleteFiles({listed.string()});
            writer.onDataPassesDone = nullptr;
            writer.refuseAttribute = nullptr;
            const morventa::ShredOutcome outcome = shred.takeOutcome();

            EXPECT_FALSE(fs::exists(listed));
            EXPECT_EQ(writer.attributeSets, 1u);
            expectLateValueTold(outcome, held, file, refused, inFolder);
            close(held);
        }
    }
}

// What another program sets on a file between its last listing and its
// unlink (the writer's seam there stands in for it, setting it by name) is
// erased through the file's descriptor once it is unlinked, or named in the
// result when it cannot be; for a listed file and a file of a listed folder,
// which goes as soon as it is erased.
TEST_F(ShredFixture, AnAttributeSetBetweenTheLastListingAndTheUnlinkIsErasedOrNamed) {
    option = 0;
    for (const bool refused : {false, true}) {
        for (const bool inFolder : {false, true}) {
            SCOPED_TRACE(testing::Message() << (refused ? "its overwrite refused" : "erased") << ", "
                                            << (inFolder ? "in a listed folder" : "listed"));
            const fs::path listed = inFolder ? dir / "folder" : dir / "last";
            const fs::path file = inFolder ? listed / "last" : listed;
            testenv::writeFile(file, std::string(5000, 'd'));
            const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            bool stillNamed = false;
            writer.onLastListingDone = [&](int) {
                stillNamed = fs::exists(file);
                ASSERT_EQ(setxattr(file.c_str(), "user.late", "set late", 8, 0), 0);
            };
            if (refused)
                writer.refuseAttribute = [](char op, const std::string& n) {
                    return op == 'S' && n == "user.late" ? EPERM : 0;
                };
            writer.attributeSets = 0;
            shred.deleteFiles({listed.string()});
            writer.onLastListingDone = nullptr;
            writer.refuseAttribute = nullptr;
            const morventa::ShredOutcome outcome = shred.takeOutcome();

            EXPECT_TRUE(stillNamed) << "the seam runs before the unlink";
            EXPECT_FALSE(fs::exists(listed));
            EXPECT_EQ(writer.attributeSets, 1u);
            expectLateValueTold(outcome, held, file, refused, inFolder);
            close(held);
        }
    }
}

// Another program sets an attribute again once its last pass was written,
// before it is brought to disk (the writer's seam at the flush stands in for
// it): its value goes to the disk then, so it is not removed but erased again
// once the data passes are done, and the file goes with nothing left behind.
TEST_F(ShredFixture, AValueSetAgainAtTheLastPassIsErasedAgain) {
    option = 0;  // one pass
    const fs::path file = makeFile("again", 5000);
    if (const auto cannot = testenv::setAttribute(file, "user.note", "the note")) GTEST_SKIP() << *cannot;
    const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    bool setAgain = false;
    writer.onAttributeFlush = [&](int fd) {
        if (!std::exchange(setAgain, true)) {
            ASSERT_EQ(fsetxattr(fd, "user.note", "set again", 9, 0), 0);
        }
    };
    writer.attributeSets = 0;
    shred.deleteFiles({file.string()});
    writer.onAttributeFlush = nullptr;
    const morventa::ShredOutcome outcome = shred.takeOutcome();

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(writer.attributeSets, 2u) << "its pass, and its pass again";
    EXPECT_EQ(testenv::attributesOf(held), std::vector<std::string>{});
    EXPECT_EQ(outcome.summaryText(), "Overwritten and removed: 1 file. Items removed: 1. Nothing was left behind.");
    close(held);
}

// A file holding a value no overwrite reaches stays where it is, named,
// while what lies beside it in a listed folder is shredded and removed, and
// the folder stays only because it holds the file. Known before the passes,
// the file is left whole; met only once its data was overwritten (another
// program set it then), the file is left overwritten.
TEST_F(ShredFixture, AFileHoldingAValueNoOverwriteReachesStaysWhereItIsNamed) {
    option = 0;
    const std::string apart = "its extended attribute \u201cuser.kept\u201d is kept by the file system where an "
                              "overwrite does not reach it";
    struct Case {
        const char* what;
        bool late;
        std::string data;  // what the kept file holds afterwards
        std::string why;
    };
    const std::vector<Case> cases = {
        {"known before the passes", false, "kept data", "left in place, not overwritten: " + apart},
        {"set once the data was overwritten", true, std::string(9, '\0'), "overwritten, but left in place: " + apart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / "folder";
        const fs::path kept = folder / "b-kept";
        testenv::writeFile(folder / "a-plain", "plain");
        testenv::writeFile(kept, "kept data");
        testenv::writeFile(folder / "c-sub" / "other", "other");
        struct stat keptFile {};
        ASSERT_EQ(stat(kept.c_str(), &keptFile), 0);
        if (!c.late) {
            if (const auto cannot = testenv::setAttribute(kept, "user.kept", "a value")) GTEST_SKIP() << *cannot;
        } else {
            writer.onDataPassesDone = [&](int fd) {
                struct stat st {};
                if (fstat(fd, &st) == 0 && st.st_ino == keptFile.st_ino) {
                    ASSERT_EQ(fsetxattr(fd, "user.kept", "a value", 7, 0), 0);
                }
            };
        }
        writer.keeping = {engine::AttributeKeeping::Apart::Every, 4096, false};
        shred.deleteFiles({folder.string()});
        writer.keeping = {};
        writer.onDataPassesDone = nullptr;
        const morventa::ShredOutcome outcome = shred.takeOutcome();

        EXPECT_FALSE(fs::exists(folder / "a-plain"));
        EXPECT_FALSE(fs::exists(folder / "c-sub"));
        EXPECT_EQ(testenv::readFile(kept), c.data);
        const int keptFd = open(kept.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(testenv::attributeValue(keptFd, "user.kept"), "a value");
        close(keptFd);
        ASSERT_EQ(outcome.notes.size(), 1u);
        EXPECT_EQ(outcome.notes[0].path, kept.string());
        EXPECT_EQ(outcome.notes[0].why, c.why);
        EXPECT_EQ(outcome.summaryText(),
                  "Overwritten and removed: 2 files. Items removed: 3. Not erased as asked (1):");
        fs::remove_all(folder);
    }
}

// What the file system keeps out of an overwrite's reach is said in the
// result: a value kept apart names its file, left where it is and whole
// (removed, the value would stay on the disk with nothing to show for it);
// the journal's copies of the
// attributes, and the attributes an ordinary user cannot list (the writer's
// seam plays one), are said once for all the files, in place of "Nothing was
// left behind".
TEST_F(ShredFixture, WhatTheFileSystemKeepsOfTheAttributesIsSaidInTheResult) {
    option = 0;
    using Apart = engine::AttributeKeeping::Apart;
    const std::string counts = "Overwritten and removed: 2 files. Items removed: 2.";
    struct Case {
        const char* what;
        engine::AttributeKeeping keeping;
        bool listsTrusted;
        std::string summary;
        std::string note;  // for the first file
    };
    const std::vector<Case> cases = {
        {"a journal", {Apart::None, 4096, true}, true, counts + " " + engine::kAttributesJournalled, ""},
        {"an ordinary user", {}, false, counts + " " + engine::kTrustedAttributesNotCovered, ""},
        {"both", {Apart::None, 4096, true}, false,
         counts + " " + engine::kAttributesJournalled + " " + engine::kTrustedAttributesNotCovered, ""},
        {"values kept apart", {Apart::Every, 4096, false}, true,
         "Overwritten and removed: 0 files. Items removed: 0. Not erased as asked (2):",
         "left in place, not overwritten: its extended attribute \u201cuser.note\u201d is kept by the file system "
         "where an overwrite does not reach it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path a = makeFile("a", 5000);
        const fs::path b = makeFile("b", 5000);
        if (const auto cannot = testenv::setAttribute(a, "user.note", "a's note")) GTEST_SKIP() << *cannot;
        ASSERT_EQ(testenv::setAttribute(b, "user.note", "b's note"), std::nullopt);
        writer.keeping = c.keeping;
        writer.listsTrusted = c.listsTrusted;
        shred.deleteFiles({a.string(), b.string()});
        writer.keeping = {};
        writer.listsTrusted = true;
        const morventa::ShredOutcome outcome = shred.takeOutcome();
        // A value no overwrite reaches keeps its file where it is, whole.
        const bool kept = c.keeping.apart == Apart::Every;
        EXPECT_EQ(fs::exists(a), kept);
        EXPECT_EQ(fs::exists(b), kept);
        if (kept) {
            EXPECT_EQ(testenv::readFile(a), std::string(5000, 'x'));
        }
        EXPECT_EQ(outcome.summaryText(), c.summary);
        if (c.note.empty()) {
            EXPECT_TRUE(outcome.notes.empty());
        } else {
            ASSERT_EQ(outcome.notes.size(), 2u);
            EXPECT_EQ(outcome.notes[0].path, a.string());
            EXPECT_EQ(outcome.notes[0].why, c.note);
        }
    }
}

TEST_F(ShredFixture, TheCleanWalkTakesMarkedExistingEntriesAndKeepsFoldersWithDeleteOption) {
    option = 0;
    const fs::path kept = dir / "kept";
    testenv::writeFile(kept / "a", "1");
    testenv::writeFile(kept / ".b", "2");
    testenv::writeFile(kept / "sub" / "c", "3");
    const fs::path whole = dir / "whole";
    testenv::writeFile(whole / "a", "1");
    const fs::path unmarked = makeFile("unmarked", 5);
    const fs::path noMark = makeFile("nomark", 5);
    const fs::path file = makeFile("file", 5);

    ShredEntry u = entry(unmarked);
    u.mark = 0;
    ShredEntry n = entry(noMark);
    n.mark.reset();
    std::vector<ShredEntry> list = {entry(kept, 1), entry(whole, 0), u, n, entry(dir / "gone"), entry(file)};
    std::vector<std::string> removed;
    EXPECT_TRUE(shred.shredEntries(list, abortShredderClean, [&](const ShredEntry& e) { removed.push_back(e.path); }));

    EXPECT_EQ(removed, (std::vector<std::string>{kept.string(), whole.string(), file.string()}));
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_TRUE(fs::is_empty(kept));
    EXPECT_FALSE(fs::exists(whole));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(testenv::readFile(unmarked), "xxxxx");
    EXPECT_EQ(testenv::readFile(noMark), "xxxxx");
}

TEST_F(ShredFixture, AnAbortedCleanWalkTouchesNothingFurther) {
    const fs::path a = makeFile("a", 5);
    abortShredderClean = true;
    abortCleaning = true;
    std::vector<std::string> removed;
    EXPECT_FALSE(shred.shredEntries({entry(a)}, abortShredderClean,
                                    [&](const ShredEntry& e) { removed.push_back(e.path); }));
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(fs::exists(a));
}

TEST_F(ShredFixture, TrashItemsAreShreddedAndALinkInTheTrashLeavesItsTargetAlone) {
    option = 0;
    const fs::path trash = testenv::home() / ".Trash";
    EXPECT_EQ(morventa::trashFolder(), trash);
    testenv::writeFile(trash / "a.txt", std::string(100, 'a'));
    testenv::writeFile(trash / ".DS_Store", std::string(10, 'd'));
    testenv::writeFile(trash / "folder" / "b", std::string(10, 'b'));
    const fs::path outside = testenv::scratch() / "outside.txt";
    const std::string secret(70000, 'z');
    testenv::writeFile(outside, secret);
    fs::create_symlink(outside, trash / "link");
    fs::create_directory_symlink(testenv::scratch() / "work", trash / "folder-link");
    const fs::path inWork = makeFile("in-work", 7);

    const auto items = morventa::trashItems();
    EXPECT_EQ(items.size(), 5u);
    shred.deleteFiles(items);
    EXPECT_TRUE(fs::is_empty(trash));
    EXPECT_EQ(testenv::readFile(outside), secret);
    EXPECT_EQ(testenv::readFile(inWork), "xxxxxxx");
    size_t written = 0;
    for (const Call& c : writer.calls)
        if (c.kind == Call::Write) written += c.length;
    EXPECT_EQ(written, 120u);
}

TEST_F(ShredFixture, PlainTrashRemovalTakesEveryItemAndNoLinkTarget) {
    const fs::path trash = testenv::home() / ".Trash";
    testenv::writeFile(trash / "a", "a");
    testenv::writeFile(trash / "f" / "b", "b");
    const fs::path outside = testenv::scratch() / "outside";
    testenv::writeFile(outside / "kept", "kept");
    fs::create_directory_symlink(outside, trash / "l");
    shred.removeFiles(morventa::trashItems(), morventa::CountAs::TrashItems);
    EXPECT_TRUE(fs::is_empty(trash));
    EXPECT_EQ(testenv::readFile(outside / "kept"), "kept");

    fs::remove_all(trash);
    shred.removeFiles(morventa::trashItems(), morventa::CountAs::TrashItems);  // no Trash: nothing happens
    EXPECT_TRUE(morventa::trashItems().empty());
}

// An abort that comes inside one large folder of the Trash ends its work
// there, in both modes: the entries not reached stay, what went is counted
// from the disk, and the item after the folder is not touched. The plain
// removal stops inside the folder's walk and names the folder once as
// stopped, and the item after it as not reached; the shred erases and removes the folder's files one by one and
// stops at the file it was overwriting, which stays.
TEST_F(ShredFixture, AnAbortInsideOneLargeFolderEndsItsRemovalThere) {
    const fs::path trash = testenv::home() / ".Trash";
    constexpr int kFiles = 400;
    constexpr int kStopAt = 7;
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain removal" : "shred");
        for (int n = 0; n < kFiles; ++n) testenv::writeFile(trash / "big" / ("f" + std::to_string(1000 + n)), "x");
        testenv::writeFile(trash / "later", "later");
        abortCleaning = false;
        option = plain ? -1 : 0;
        int steps = 0;
        if (plain) {
            engine::setRemovalStepHook([&] {
                if (++steps == kStopAt) abortCleaning = true;
            });
            shred.removeFiles(morventa::trashItems(), morventa::CountAs::TrashItems);
            engine::setRemovalStepHook(nullptr);
        } else {
            // One write a file: the abort comes while file kStopAt is overwritten.
            writer.onWrite = [&](size_t index) {
                ++steps;
                if (index == std::size_t(kStopAt)) abortCleaning = true;
                return true;
            };
            shred.deleteFiles(morventa::trashItems(), morventa::CountAs::TrashItems);
            writer.onWrite = nullptr;
        }

        EXPECT_EQ(steps, plain ? kStopAt : kStopAt + 1) << "no entry after the abort";
        const auto left = std::distance(fs::directory_iterator(trash / "big"), fs::directory_iterator());
        EXPECT_EQ(left, kFiles - kStopAt);
        EXPECT_FALSE(fs::exists(trash / "big" / "f1000"));
        EXPECT_TRUE(fs::exists(trash / "big" / ("f" + std::to_string(1000 + kStopAt))));
        EXPECT_EQ(testenv::readFile(trash / "later"), "later");
        const morventa::ShredOutcome outcome = shred.takeOutcome();
        EXPECT_EQ(outcome.itemsRemoved, std::uint64_t(kStopAt));
        // The result never says that nothing was left behind.
        const std::string summary = outcome.summaryText(true);
        EXPECT_NE(summary.find(morventa::kStoppedBeforeDone), std::string::npos) << summary;
        EXPECT_EQ(summary.find("Nothing was left behind"), std::string::npos) << summary;
        if (plain) {
            // Every item that stayed is named: the one in hand, and the one
            // not reached.
            ASSERT_EQ(outcome.notes.size(), 2u);
            EXPECT_EQ(outcome.notes[0].path, (trash / "big").string());
            EXPECT_EQ(outcome.notes[0].why, morventa::kLeftWhenStopped);
            EXPECT_EQ(outcome.notes[1].path, (trash / "later").string());
            EXPECT_EQ(outcome.notes[1].why, morventa::kNotReachedWhenStopped);
        } else {
            for (const auto& note : outcome.notes) ADD_FAILURE() << note.path << ": " << note.why;
        }
        fs::remove_all(trash);
    }
}

}  // namespace

// A file of a Trash folder that could not be overwritten is kept, and the
// rest of that folder goes around it; if the Trash was renamed away and
// another folder put in its place meanwhile, nothing of the other folder
// goes, and the kept file stays with the Trash it was in.
TEST_F(ShredFixture, AroundAKeptFileNothingGoesFromAFolderPutInTheTrashsPlace) {
    option = 0;
    const fs::path trash = testenv::home() / ".Trash";
    const fs::path moved = testenv::home() / "Trash moved";
    testenv::writeFile(trash / "big" / "a.bin", std::string(100000, 'x'));
    const std::vector<std::string> items = morventa::trashItems();
    ASSERT_EQ(items.size(), 1u);
    writer.writeError = EIO;
    writer.onWrite = [&](size_t index) {
        if (index != 0) return true;
        fs::rename(trash, moved);
        testenv::writeFile(trash / "big" / "other", "another folder's");
        return false;  // the first write fails: a.bin is kept
    };
    shred.deleteFiles(items, morventa::CountAs::TrashItems);
    writer.onWrite = nullptr;
    const morventa::ShredOutcome outcome = shred.takeOutcome();

    EXPECT_EQ(testenv::readFile(trash / "big" / "other"), "another folder's");
    EXPECT_TRUE(fs::exists(moved / "big" / "a.bin"));
    EXPECT_EQ(outcome.itemsRemoved, 0u);
}

// The Trash's volume goes away (unmounted, a disk pulled) as the shred
// begins: nothing of it counts as removed or shredded, the result never says
// that nothing was left behind, and the Trash is named as left in place with
// the volume's label, in either mode.
TEST_F(ShredFixture, TrashItemsOnAVolumeUnmountedDuringTheShredAreNotCountedAsGone) {
    testenv::makeLabelledDevice("sdz1", "Backup Disk");
    const fs::path trash = testenv::home() / ".Trash";
    struct Case {
        int option;
        const char* run;
    };
    for (const Case c : {Case{0, "the shred"}, Case{-1, "the deletion"}}) {
        SCOPED_TRACE(c.option);
        option = c.option;
        fs::remove_all(trash);
        fs::remove_all(trash.string() + ".volume");
        testenv::writeFile(trash / "a.txt", std::string(100, 'a'));
        testenv::writeFile(trash / "folder" / "b", std::string(10, 'b'));
        const std::vector<std::string> items = morventa::trashItems();
        ASSERT_EQ(items.size(), 2u);

        testenv::UnmountedVolume unmounted(trash, "/dev/sdz1");
        // The shred looks at the Trash it removes from, then the volume goes.
        unmounted.afterLook = [&](std::size_t looks) {
            if (looks == 1) unmounted.unmount();
        };
        shred.deleteFiles(items, morventa::CountAs::TrashItems);
        const morventa::ShredOutcome outcome = shred.takeOutcome();

        EXPECT_EQ(outcome.itemsRemoved, 0u);
        EXPECT_EQ(outcome.trashFoldersRemoved, 0u);
        EXPECT_EQ(outcome.filesOverwritten, 0u);
        ASSERT_EQ(outcome.notes.size(), 1u);
        EXPECT_EQ(outcome.notes[0].path, trash.string());
        EXPECT_EQ(outcome.notes[0].why, std::string("left in place: its volume was unmounted during ") + c.run +
                                            " (\u201cBackup Disk\u201d)");
        EXPECT_EQ(outcome.summaryText().find("Nothing was left behind"), std::string::npos) << outcome.summaryText();
        EXPECT_EQ(testenv::readFile(unmounted.aside() / "a.txt"), std::string(100, 'a'));
        EXPECT_EQ(testenv::readFile(unmounted.aside() / "folder" / "b"), std::string(10, 'b'));
    }
}

// The Trash's volume goes (a lazy unmount, played through the ground seam)
// while the work is inside one of its folders, in either mode: the work
// stops there (at its next look at the Trash, or the one after for a batch
// of files being erased), what went before counts as removed, read through
// the Trash held open, and the Trash is named once with its volume.
TEST_F(ShredFixture, WhatWentBeforeTheTrashsVolumeWentIsCountedAndNothingAfter) {
    testenv::makeLabelledDevice("sdz1", "Backup Disk");
    const fs::path trash = testenv::home() / ".Trash";
    constexpr int kInBig = 300, kUnmountAt = 10;
    struct Case {
        int option;
        const char* run;
    };
    for (const Case c : {Case{-1, "the deletion"}, Case{0, "the shred"}}) {
        SCOPED_TRACE(c.run);
        option = c.option;
        fs::remove_all(trash);
        fs::remove_all(trash.string() + ".volume");
        for (int n = 0; n < kInBig; ++n) testenv::writeFile(trash / "big" / ("b" + std::to_string(1000 + n)), "b");
        testenv::writeFile(trash / "later", "later");
        const std::vector<std::string> items = morventa::trashItems();
        ASSERT_EQ(items.size(), 2u);

        testenv::UnmountedVolume unmounted(trash, "/dev/sdz1");
        int steps = 0;
        if (c.option == -1)
            engine::setRemovalStepHook([&] {
                if (++steps == kUnmountAt) unmounted.unmount();
            });
        else
            writer.onWrite = [&](size_t index) {  // one write a file
                if (index + 1 == std::size_t(kUnmountAt)) unmounted.unmount();
                return true;
            };
        shred.deleteFiles(items, morventa::CountAs::TrashItems);
        engine::setRemovalStepHook(nullptr);
        writer.onWrite = nullptr;
        const morventa::ShredOutcome outcome = shred.takeOutcome();

        ASSERT_TRUE(unmounted.unmounted());
        const auto stayed = std::size_t(std::distance(fs::directory_iterator(unmounted.aside() / "big"),
                                                      fs::directory_iterator()));
        const std::size_t gone = kInBig - stayed;
        EXPECT_GE(gone, std::size_t(kUnmountAt));
        EXPECT_LE(gone, std::size_t(kUnmountAt) + 2 * engine::HeldFolder::kEntriesBetweenLooks) << "it stops there";
        EXPECT_EQ(testenv::readFile(unmounted.aside() / "later"), "later");
        EXPECT_EQ(outcome.itemsRemoved, gone) << "what went before counts";
        EXPECT_EQ(outcome.trashFoldersRemoved, 0u);
        if (c.option == 0) {
            EXPECT_EQ(outcome.filesOverwritten, gone);
        }
        ASSERT_EQ(outcome.notes.size(), 1u);
        EXPECT_EQ(outcome.notes[0].path, trash.string());
        EXPECT_EQ(outcome.notes[0].why, std::string("left in place: its volume was unmounted during ") + c.run +
                                            " (\u201cBackup Disk\u201d)");
        const std::string summary = outcome.summaryText();
        EXPECT_NE(summary.find(c.option == -1 ? "Deleted, not overwritten: " + std::to_string(gone) + " items"
                                              : "Items removed: " + std::to_string(gone)),
                  std::string::npos)
            << summary;
    }
}
