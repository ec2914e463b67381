// The controller's deletion front door: the live "File Deletion Option" picks
// plain removal or the erase method, and the controller's own pattern buffers
// feed the passes.
#include <gtest/gtest.h>

#include <vector>

#include "AppDelegate.h"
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
        controller.fileDeleter().setWriter(&writer);
    }
    void TearDown() override { controller.fileDeleter().setWriter(nullptr); }

    void setOption(int option) { controller.presets.dictGeneral[ostrelle::kFileDeletionOption] = option; }

    ostrelle::AppDelegate controller;
    RecordingWriter writer;
    fs::path fileA, fileB;
};

TEST_F(ControllerDeletion, FreshSettingRemovesPlainly) {
    EXPECT_EQ(controller.fileDeletionOption(), -1);
    controller.deleteFiles({fileA.string(), fileB.string()});
    EXPECT_FALSE(fs::exists(fileA));
    EXPECT_FALSE(fs::exists(fileB));
    EXPECT_TRUE(writer.writes.empty());
    EXPECT_FALSE(controller.helperOpsRunning);
}

TEST_F(ControllerDeletion, ChosenMethodErasesWithTheControllersBuffers) {
    setOption(2);  // 0x55, 0xAA, random
    controller.deleteFiles({fileA.string()});
    EXPECT_FALSE(fs::exists(fileA));
    ASSERT_EQ(writer.writes.size(), 3u);
    EXPECT_EQ(writer.writes[0].firstByte, 0x55);
    EXPECT_EQ(writer.writes[1].firstByte, 0xAA);
    EXPECT_EQ(writer.writes[2].firstByte, controller.patternBuffers->buffRND[0]);
    EXPECT_EQ(controller.fillBuffer(nullptr, 32768, 2, 2), controller.patternBuffers->buffRND.data());

    // The setting is read again for the next list.
    writer.writes.clear();
    setOption(-1);
    controller.deleteFiles({fileB.string()});
    EXPECT_FALSE(fs::exists(fileB));
    EXPECT_TRUE(writer.writes.empty());
}

TEST_F(ControllerDeletion, AbortedCleanTouchesNothing) {
    setOption(0);
    controller.abortCleaning = true;
    controller.deleteFiles({fileA.string()});
    EXPECT_TRUE(fs::exists(fileA));
    EXPECT_TRUE(writer.writes.empty());
}

}  // namespace
