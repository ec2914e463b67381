// The deletion part alone, with its needs faked, and the controller's
// deletion front door: the live "File Deletion Option" picks plain removal or
// the erase method, and the part's own pattern buffers feed the passes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <iterator>
#include <optional>
#include <vector>

#include "AppDelegate.h"
#include "Deletion.h"
#include "FileDeletion.h"
#include "DeletionFrontDoor.h"
#include "EraseWriter.h"
#include "FileAccess.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Records every pass written instead of touching the disk's contents.
class RecordingWriter : public engine::EraseWriter {
public:
    struct Write {
        std::uint8_t firstByte;
        size_t length;
    };
    ssize_t write(int, const std::uint8_t* data, size_t length, off_t) override {
        writes.push_back({data[0], length});
        return ssize_t(length);
    }
    int flush(int) override { return 0; }
    std::vector<Write> writes;
};

class ControllerDeletion : public testing::Test {
protected:
    void SetUp() override {
        controller.awakeFromNib();
        fileA = testenv::scratch() / "junk" / "a.log";
        fileB = testenv::scratch() / "junk" / "b.log";
        testenv::writeFile(fileA, std::string(10, 'a'));
        testenv::writeFile(fileB, std::string(10, 'b'));
        controller.deletion().fileDeleter().setWriter(&writer);
    }
    void TearDown() override { controller.deletion().fileDeleter().setWriter(nullptr); }

    void setOption(int option) { controller.presets().dictGeneral[ostrelle::kFileDeletionOption] = option; }

    ostrelle::AppDelegate controller;
    RecordingWriter writer;
    fs::path fileA, fileB;
};

TEST_F(ControllerDeletion, FreshSettingRemovesPlainly) {
    EXPECT_EQ(controller.deletion().fileDeletionOption(), -1);
    controller.deletion().deleteFiles({fileA.string(), fileB.string()});
    EXPECT_FALSE(fs::exists(fileA));
    EXPECT_FALSE(fs::exists(fileB));
    EXPECT_TRUE(writer.writes.empty());
    EXPECT_FALSE(controller.deletion().helperOpsRunning());
}

TEST_F(ControllerDeletion, ChosenMethodErasesWithTheControllersBuffers) {
    setOption(2);  // 0x55, 0xAA, random
    controller.deletion().deleteFiles({fileA.string()});
    EXPECT_FALSE(fs::exists(fileA));
    ASSERT_EQ(writer.writes.size(), 3u);
    EXPECT_EQ(writer.writes[0].firstByte, 0x55);
    EXPECT_EQ(writer.writes[1].firstByte, 0xAA);
    EXPECT_EQ(writer.writes[2].firstByte, controller.deletion().patternBuffers()->buffRND[0]);
    EXPECT_EQ(controller.deletion().fillBuffer(nullptr, 32768, 2, 2), controller.deletion().patternBuffers()->buffRND.data());

    // The setting is read again for the next list.
    writer.writes.clear();
    setOption(-1);
    controller.deletion().deleteFiles({fileB.string()});
    EXPECT_FALSE(fs::exists(fileB));
    EXPECT_TRUE(writer.writes.empty());
}

TEST_F(ControllerDeletion, AbortedCleanTouchesNothing) {
    setOption(0);
    controller.deletion().stop();
    controller.deletion().deleteFiles({fileA.string()});
    EXPECT_TRUE(fs::exists(fileA));
    EXPECT_TRUE(writer.writes.empty());
}

}  // namespace

namespace {

// A hand-edited "File Deletion Option" outside -1..8 is unreadable: logged and
// read as a missing one (0, the first erase method), never as plain removal.
TEST_F(ControllerDeletion, UnreadableDeletionOptionReadsAsMissingAndStillErases) {
    using platform::PlistValue;
    const struct {
        const char* name;
        PlistValue stored;
        int read;
        bool logged;
    } cases[] = {
        {"plain removal", PlistValue(-1), -1, false},
        {"first method", PlistValue(0), 0, false},
        {"last method", PlistValue(8), 8, false},
        {"as a real", PlistValue(2.0), 2, false},
        {"one past the methods", PlistValue(9), 0, true},
        {"below plain removal", PlistValue(-2), 0, true},
        {"reads as -1 in 32 bits", PlistValue(std::int64_t(0xFFFFFFFF)), 0, true},
        {"huge", PlistValue(std::int64_t(1) << 40), 0, true},
        {"text", PlistValue("-1"), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.presets().dictGeneral[ostrelle::kFileDeletionOption] = c.stored;
        testing::internal::CaptureStderr();
        EXPECT_EQ(controller.deletion().fileDeletionOption(), c.read);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("Unreadable \"File Deletion Option\"") != std::string::npos, c.logged) << log;
    }
    controller.presets().dictGeneral.erase(ostrelle::kFileDeletionOption);
    EXPECT_EQ(controller.deletion().fileDeletionOption(), 0);

    // The value that would truncate to -1 still erases: the file is overwritten.
    controller.presets().dictGeneral[ostrelle::kFileDeletionOption] = PlistValue(std::int64_t(0xFFFFFFFF));
    controller.deletion().deleteFiles({fileA.string()});
    EXPECT_FALSE(fs::exists(fileA));
    ASSERT_EQ(writer.writes.size(), 1u);
    EXPECT_EQ(writer.writes[0].firstByte, 0x00);
}

}  // namespace

namespace {

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The part made as the controller makes it, but with an option of the test's
// own and a helper tool that is never there.
class DeletionPart : public testing::Test {
protected:
    ostrelle::Deletion::Needs needs() {
        ostrelle::Deletion::Needs n;
        n.liveDeletionOption = [this] { return option; };
        n.giveUp = &giveUp;
        n.helperToolVersion = [] { return std::string("1.0"); };
        n.helperServices.jobDictionary = [this](const std::string&) {
            ++helperAsked;
            return std::optional<platform::PlistDict>();
        };
        n.helperServices.blessJob = [](const std::string&, std::string* error) {
            if (error) *error = "no helper tool in tests";
            return false;
        };
        n.helperServices.makeConnection = [](const std::string&) {
            return std::shared_ptr<platform::HelperConnection>();
        };
        return n;
    }

    void SetUp() override {
        folder = testenv::scratch() / "part";
        fileA = folder / "a.log";
        fileB = folder / "b.log";
        testenv::writeFile(fileA, std::string(10, 'a'));
        testenv::writeFile(fileB, std::string(10, 'b'));
    }
    void TearDown() override {
        platform::FileAccess::setDenial(nullptr);
        deletion.fileDeleter().setWriter(nullptr);
    }

    int option = -1;
    // Set as the program goes: a worker's read of the option gives up.
    std::atomic<bool> giveUp{false};
    std::atomic<int> helperAsked{0};
    ostrelle::Deletion deletion{needs()};
    fs::path folder, fileA, fileB;
};

// Each part that deletes stops and resumes its own deletions only: the
// clean's stop holds while a tool resumes and deletes, a tool's stop holds
// while the clean resumes, and each counts only what it left itself. An
// option read given up (the program goes) stops them all.
TEST_F(DeletionPart, OnePartsResumeNeverTakesBackAnothersStop) {
    engine::DeletionFrontDoor& mail = deletion.newLane();
    engine::DeletionFrontDoor& photos = deletion.newLane();
    const fs::path fileC = folder / "c.log";
    testenv::writeFile(fileC, "c");

    deletion.stop();  // the clean is stopped...
    mail.resume();    // ...as the mail clean starts
    deletion.deleteFiles({fileA.string()});
    EXPECT_TRUE(fs::exists(fileA)) << "the clean stays stopped";
    mail.deleteFiles({fileB.string()});
    EXPECT_FALSE(fs::exists(fileB)) << "the mail clean goes on";

    photos.stop();       // the photo clean is stopped...
    deletion.resume();   // ...as a clean starts
    photos.simpleDeleteFiles({fileC.string()});
    EXPECT_TRUE(fs::exists(fileC)) << "the photo clean stays stopped";
    deletion.deleteFiles({fileA.string()});
    EXPECT_FALSE(fs::exists(fileA)) << "the clean goes on";

    // What each left is its own.
    const std::uint64_t cleanLeft = deletion.filesLeftUnerased();
    mail.leaveInPlace(fileC.string(), "kept by the test");
    EXPECT_EQ(mail.filesLeftUnerased(), 1u);
    EXPECT_EQ(photos.filesLeftUnerased(), 0u);
    EXPECT_EQ(deletion.filesLeftUnerased(), cleanLeft);

    // A worker's read given up stops every part's deletions.
    giveUp = true;
    photos.resume();
    std::thread([&] { mail.deleteFiles({fileC.string()}); }).join();
    EXPECT_TRUE(fs::exists(fileC));
    EXPECT_TRUE(deletion.abortCleaning());
    giveUp = false;
    photos.deleteFiles({fileC.string()});
    EXPECT_TRUE(fs::exists(fileC)) << "the photo clean was stopped too";
    photos.resume();
    photos.deleteFiles({fileC.string()});
    EXPECT_FALSE(fs::exists(fileC));
}

TEST_F(DeletionPart, PlainRemovalTakesFilesAndFoldersWithoutWriting) {
    RecordingWriter writer;
    deletion.fileDeleter().setWriter(&writer);
    testenv::writeFile(folder / "sub" / "c.log", "c");
    deletion.deleteFiles({fileA.string(), (folder / "sub").string()});
    EXPECT_FALSE(fs::exists(fileA));
    EXPECT_FALSE(fs::exists(folder / "sub"));
    EXPECT_TRUE(fs::exists(fileB));
    EXPECT_TRUE(writer.writes.empty());
    EXPECT_FALSE(deletion.helperOpsRunning());
}

TEST_F(DeletionPart, SecureEraseOverwritesWithThePartsBuffersThenRemoves) {
    // The buffers the first deletion made stay the ones it erases with when
    // the window set-up asks for them later.
    option = 2;  // 0x55, 0xAA, random
    RecordingWriter writer;
    deletion.fileDeleter().setWriter(&writer);
    const engine::PatternBuffers* buffers = deletion.patternBuffers().get();
    ASSERT_NE(buffers, nullptr);
    deletion.makePatternBuffers();
    ASSERT_EQ(deletion.patternBuffers().get(), buffers);

    deletion.deleteFiles({fileA.string()});
    EXPECT_FALSE(fs::exists(fileA));
    ASSERT_EQ(writer.writes.size(), 3u);
    EXPECT_EQ(writer.writes[0].firstByte, 0x55);
    EXPECT_EQ(writer.writes[1].firstByte, 0xAA);
    EXPECT_EQ(writer.writes[2].firstByte, buffers->buffRND[0]);
    for (const auto& write : writer.writes) EXPECT_EQ(write.length, 10u);
    EXPECT_EQ(deletion.fillBuffer(nullptr, 32768, 2, 2), buffers->buffRND.data());

    // On the disk: the first method's zero pass replaces what the file held.
    deletion.fileDeleter().setWriter(nullptr);
    option = 0;
    deletion.fillFilePath(fileB.string(), 10);
    EXPECT_EQ(contentsOf(fileB), std::string(10, '\0'));
}

TEST_F(DeletionPart, AFileWithAnotherNameIsNeverOverwritten) {
    option = 0;
    const fs::path other = folder / "other name";
    ASSERT_EQ(::link(fileA.c_str(), other.c_str()), 0);
    deletion.fillFilePath(fileA.string(), 10);
    EXPECT_EQ(contentsOf(other), std::string(10, 'a'));
    deletion.deleteFiles({fileA.string()});
    EXPECT_FALSE(fs::exists(fileA)) << "only the name goes";
    EXPECT_EQ(contentsOf(other), std::string(10, 'a'));
    // Its data is not erased, and it is named so.
    EXPECT_EQ(deletion.fileDeleter().filesLeftUnerased(), 1u);
    const auto left = deletion.fileDeleter().leftSince(0);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].first, fileA.string());
    EXPECT_EQ(left[0].second, engine::kOtherNameSharesData);
}

TEST_F(DeletionPart, AStopAskedForDuringOneItemLeavesTheNextUntouched) {
    const struct {
        const char* name;
        int option;
        bool firstRemains;  // a cancelled overwrite leaves its file in place
    } cases[] = {{"plain removal", -1, false}, {"secure erase", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::writeFile(fileA, std::string(10, 'a'));
        deletion.resume();
        option = c.option;
        // The stop comes while the first file is looked at.
        platform::FileAccess::setDenial([this](const fs::path& path, platform::FileAccess::Check) {
            if (path.filename() == "a.log") deletion.stop();
            return false;
        });
        deletion.deleteFiles({fileA.string(), fileB.string()});
        EXPECT_TRUE(deletion.abortCleaning());
        EXPECT_EQ(fs::exists(fileA), c.firstRemains);
        EXPECT_EQ(contentsOf(fileB), std::string(10, 'b'));
    }
}

// A worker whose read of the option is given up (the main thread is busy
// going and never answers) deletes nothing: not by plain removal, not by
// erasing, not through the helper tool.
TEST_F(DeletionPart, AnOptionReadGivenUpDeletesNothing) {
    RecordingWriter writer;
    deletion.fileDeleter().setWriter(&writer);
    giveUp = true;
    for (int chosen : {-1, 0}) {
        SCOPED_TRACE(chosen);
        option = chosen;
        deletion.resume();
        // The main thread holds here, serving nothing, while the worker asks.
        std::thread([&] { deletion.deleteFiles({fileA.string(), fileB.string()}); }).join();
        EXPECT_TRUE(deletion.abortCleaning()) << "the deletions stop";
        EXPECT_EQ(contentsOf(fileA), std::string(10, 'a'));
        EXPECT_EQ(contentsOf(fileB), std::string(10, 'b'));
        EXPECT_TRUE(writer.writes.empty());
    }
    deletion.resume();
    std::thread([&] { deletion.deleteViaHelperTool(fileA.string()); }).join();
    EXPECT_EQ(helperAsked.load(), 0) << "nothing handed to the helper tool";
    EXPECT_FALSE(deletion.helperOpsRunning());

    // Not given up, a worker's deletion goes ahead as before (its read served
    // on the main thread).
    giveUp = false;
    option = -1;
    deletion.resume();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        deletion.deleteFiles({fileA.string()});
        done = true;
    });
    EXPECT_TRUE(testenv::pumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_FALSE(fs::exists(fileA));
    EXPECT_TRUE(fs::exists(fileB));
}

}  // namespace
