// Named images from a resources folder: which file wins, the cache, and a
// missing image logged once.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <string>

#include "Images.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Clearing the cache both before and after each test keeps an image cached by one test from
// answering in the next. LoadedOnceAndSharedUntilTheCacheIsCleared shows that a cached image is
// still returned after its file is gone.
class ImagesTest : public testing::Test {
protected:
    void SetUp() override {
        platform::clearImageCache();
        // Resources sits inside an app-style folder. Its parent, Contents, is where
        // NamesNeverLeaveTheResourcesFolder puts a file just out of reach.
        resources_ = testenv::scratch() / "Viewer.app" / "Contents" / "Resources";
        fs::create_directories(resources_);
    }
    void TearDown() override { platform::clearImageCache(); }

    // An image whose width tells which file it came from.
    void writeImage(const std::string& fileName, int width, const char* format) {
        // The height is fixed and only the width marks the file. The format argument decides the
        // encoding whatever the file name, so "plain" with no extension still holds PNG data.
        QImage image(width, 2, QImage::Format_RGB32);
        image.fill(QColor(Qt::red));
        ASSERT_TRUE(image.save(QString::fromStdString((resources_ / fileName).string()), format)) << fileName;
    }

    // A null pixmap has width 0, which the cases below read as "no image".
    int widthOf(const std::string& name) { return platform::imageNamedIn(resources_, name).width(); }

    fs::path resources_;
};

TEST_F(ImagesTest, TheNameItselfThenPngThenJpegThenTiffFirstReadableWins) {
    writeImage("toolbar.png", 3, "PNG");
    writeImage("toolbar.jpg", 5, "JPG");
    writeImage("photo.jpg", 7, "JPG");
    writeImage("plain", 9, "PNG");  // no extension, found by its name
    writeImage("plain.png", 4, "PNG");
    testenv::writeFile(resources_ / "broken.png", "not an image");
    writeImage("broken.jpg", 6, "JPG");
    testenv::writeFile(resources_ / "AppIcon.icns", "icns");
    fs::create_directories(resources_ / "folder.png");  // a folder is no image

    struct Case {
        const char* name;
        int width;  // 0: no image
    };
    // Traced: "toolbar" has a .png (3) and a .jpg (5), and the PNG wins. "toolbar.jpg" names its
    // file itself (5). "plain" exists as named (9), so plain.png (4) is never tried. "broken" has
    // an unreadable .png, so it falls through to the .jpg (6). "AppIcon" has only an .icns, which
    // is not searched. "folder.png" is a directory. The empty name finds nothing.
    const Case cases[] = {
        {"toolbar", 3}, {"toolbar.png", 3}, {"toolbar.jpg", 5}, {"photo", 7}, {"plain", 9},
        {"broken", 6},  {"AppIcon", 0},     {"folder", 0},      {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(widthOf(c.name), c.width);
    }

    // TIFF is checked only where the installed image plugins can write it.
    if (QImageWriter::supportedImageFormats().contains("tiff")) {
        writeImage("scan.tiff", 8, "TIFF");
        EXPECT_EQ(widthOf("scan"), 8);
    }
}

TEST_F(ImagesTest, NamesNeverLeaveTheResourcesFolder) {
    writeImage("inside.png", 3, "PNG");
    // Written one level above Resources, so any name that climbs with ".." would reach it.
    QImage(2, 2, QImage::Format_RGB32).save(QString::fromStdString((resources_.parent_path() / "outside.png").string()));
    EXPECT_EQ(widthOf("inside"), 3);
    EXPECT_TRUE(platform::imageNamedIn(resources_, "../outside").isNull());
    EXPECT_TRUE(platform::imageNamedIn(resources_, "..").isNull());
    EXPECT_TRUE(platform::imageNamedIn(resources_, "sub/inside").isNull());
}

TEST_F(ImagesTest, LoadedOnceAndSharedUntilTheCacheIsCleared) {
    writeImage("logo.png", 3, "PNG");
    // The answer is a reference into the cache, so equal addresses below prove that the same entry
    // is handed back.
    const QPixmap& first = platform::imageNamedIn(resources_, "logo");
    ASSERT_FALSE(first.isNull());
    // With the file gone, the second lookup can only have come from the cache.
    fs::remove(resources_ / "logo.png");
    const QPixmap& second = platform::imageNamedIn(resources_, "logo");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.width(), 3);

    platform::clearImageCache();
    EXPECT_TRUE(platform::imageNamedIn(resources_, "logo").isNull());
}

TEST_F(ImagesTest, AMissingImageIsLoggedOnceAndAnswersANullImage) {
    // Stderr is captured so the log lines can be counted. The second search, starting after the
    // first hit, must fail for the name to have been logged once.
    testing::internal::CaptureStderr();
    const QPixmap& first = platform::imageNamedIn(resources_, "NoSuchImage");
    const QPixmap& second = platform::imageNamedIn(resources_, "NoSuchImage");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(&first, &second);
    const auto at = log.find("NoSuchImage");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("NoSuchImage", at + 1), std::string::npos) << log;

    // Once it exists and the cache is cleared, it loads.
    writeImage("NoSuchImage.png", 4, "PNG");
    // The null answer is cached as well, so a file written later stays unseen until the cache is
    // cleared.
    EXPECT_TRUE(platform::imageNamedIn(resources_, "NoSuchImage").isNull());
    platform::clearImageCache();
    EXPECT_EQ(widthOf("NoSuchImage"), 4);
}

// Stderr is captured only to swallow the missing-image log line.
TEST_F(ImagesTest, TheTestProgramHasNoBundleSoNamedImagesAreNull) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform::imageNamed("anything").isNull());
    testing::internal::GetCapturedStderr();
}

}  // namespace
