// The category animations (frames, the display's marks, what a stop leaves in
// the icon) and the videos' play, pause, resume and loop bookkeeping.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Child.h"
#include "AppDelegate.h"
#include "CategoryAnimations.h"
#include "Clock.h"
#include "MainWindow.h"
#include "TestEnvironment.h"
#include "VideoPlayback.h"

namespace {

using testenv::pumpUntil;

using ostrelle::AppDelegate;
using ostrelle::CategoryAnimations;
using ostrelle::VideoPlayback;


// A QuickTime movie of `seconds` with one track of the given handler type.
std::string movie(double seconds, const std::string& handler) {
    // Packs a value as four big-endian bytes, as QuickTime atoms require; 600 (0x258) becomes the
    // bytes 0x00, 0x00, 0x02, 0x58.
    const auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // An atom is its 4-byte size, its 4-character type, then its payload, and the size counts the
    // 8-byte header too, so the "ftyp" atom with its 4-byte payload "qt  " is 12 bytes long.
    const auto atom = [&](const std::string& type, const std::string& payload) {
        return be32(std::uint32_t(8 + payload.size())) + type + payload;
    };
    // Movie header: version and flags, creation and modification times left at zero, a time scale
    // of 600 units per second, then the duration in those units (10 seconds gives 6000),
    // zero-padded to the header's full length.
    const std::string mvhd = atom("mvhd", std::string(4, '\0') + be32(0) + be32(0) + be32(600) +
                                               be32(std::uint32_t(seconds * 600)) + std::string(80, '\0'));
    // Handler atom: the component type "mhlr" followed by the track's subtype, "vide" for pictures
    // or "soun" for sound alone, which is what the probe reads to decide whether the movie has a
    // video track.
    const std::string hdlr = atom("hdlr", std::string(4, '\0') + "mhlr" + handler + std::string(12, '\0'));
    return atom("ftyp", "qt  ") + atom("moov", mvhd + atom("trak", atom("mdia", hdlr)));
}

class CategoryAnimationsTest : public testing::Test {
protected:
    void SetUp() override {
        // Runs the program's clock a thousand times fast, so the display's climbs and the first
        // frame tick finish well within the pump's wait.
        platform::Clock::setTimeScale(1e-3);
        controller_.awakeFromNib();
    }
    ostrelle::MainWindow& window() { return *controller_.window(); }
    CategoryAnimations& animations() { return controller_.categoryAnimations(); }
    AppDelegate controller_;
};

TEST_F(CategoryAnimationsTest, EachCategoryMovesTheDisplayToItsMarkAndTheBinaryStopTo100) {
        using Category = CategoryAnimations::Category;
    // Each category paired with the percentage text the display must show once that category's
    // climb has ended.
    const std::pair<Category, const char*> steps[] = {
        {Category::JunkFiles, "15"},  {Category::InternetIssues, "30"},
        {Category::TrashFiles, "51"}, {Category::AppJunk, "70"},
        {Category::BinaryCutter, "90"},
    };
    for (const auto& [start, mark] : steps) {
        bool reached = false;
        // The callback fires only when the display reaches the category's mark, so the loop waits
        // on it before reading the label.
        animations().startAnimating(start, [&reached] { reached = true; });
        ASSERT_TRUE(animations().animating());
        ASSERT_TRUE(pumpUntil([&] { return reached; })) << mark;
        EXPECT_EQ(testenv::child<QLabel>(window(), "textScanProcess")->text(), mark);
    }
    // The binary cutter's icon keeps its last picture.
    QPixmap frame(8, 8);
    frame.fill(Qt::red);
    // A picture is put in the icon by hand, so the check below shows the stop left it in place
    // rather than clearing it.
    testenv::child<QLabel>(window(), "imageViewBinaryCutter")->setPixmap(frame);
    bool full = false;
    controller_.categoryAnimations().stopAnimatingBinaryCutter([&full] { full = true; });
    EXPECT_FALSE(animations().animating());
    ASSERT_TRUE(pumpUntil([&] { return full; }));
    EXPECT_EQ(testenv::child<QLabel>(window(), "textScanProcess")->text(), "100");
    EXPECT_FALSE(testenv::child<QLabel>(window(), "imageViewBinaryCutter")->pixmap().isNull());
}

TEST_F(CategoryAnimationsTest, FramesCycleAndStopsClearTheIcon) {
    animations().startAnimating(CategoryAnimations::Category::JunkFiles);
    // Frames cycle 0..17, so the 18th update wraps the count back to 0.
    EXPECT_EQ(animations().currentFrame(), 0);
    // The icon's frames 0..17 over and over.
    for (int i = 1; i <= 17; ++i) {
        animations().updateImage(CategoryAnimations::Category::JunkFiles);
        EXPECT_EQ(animations().currentFrame(), i);
    }
    animations().updateImage(CategoryAnimations::Category::JunkFiles);
    EXPECT_EQ(animations().currentFrame(), 0);
    // The timer ticks them too: the first frame on the program's clock, the
    // later ones six a second on the screen although the clock runs a
    // thousand times fast.
    EXPECT_LT(animations().frameIntervalMs(), 167);
    ASSERT_TRUE(pumpUntil([&] { return animations().currentFrame() != 0; }));
    EXPECT_EQ(animations().frameIntervalMs(), 167);

    QPixmap frame(8, 8);
    frame.fill(Qt::blue);
    testenv::child<QLabel>(window(), "imageViewJunkFiles")->setPixmap(frame);
    animations().stopAnimating(CategoryAnimations::Category::JunkFiles);
    EXPECT_FALSE(animations().animating());
    // Unlike the binary cutter's stop, stopping any other category empties its icon.
    EXPECT_TRUE(testenv::child<QLabel>(window(), "imageViewJunkFiles")->pixmap().isNull());
    // Stopping again is harmless.
    animations().stopAnimating(CategoryAnimations::Category::JunkFiles);

    // The please-wait animation has frames 0..8.
    controller_.categoryAnimations().startAnimatingInitAnim();
    // Eight updates from frame 0 reach frame 8, the last of nine; the ninth wraps to 0.
    for (int i = 1; i <= 8; ++i) controller_.categoryAnimations().updateImageInitAnim();
    EXPECT_EQ(animations().currentFrame(), 8);
    controller_.categoryAnimations().updateImageInitAnim();
    EXPECT_EQ(animations().currentFrame(), 0);
    controller_.categoryAnimations().stopAnimatingInitAnim();
    EXPECT_FALSE(animations().animating());
    // Stopping leaves no frame timer running, so the interval reads 0.
    EXPECT_EQ(animations().frameIntervalMs(), 0);
}

// The part on its own: five icons, a folder with a one-frame animation, and a
// recorder in place of the percentage display.
TEST(CategoryAnimationsPart, AStartShowsFramesAndMovesTheDisplayToTheCategorysMark) {
    platform::Clock::setTimeScale(1e-3);
    const std::filesystem::path images = testenv::scratch() / "Resources";
    std::filesystem::create_directories(images);
    // A single-page TIFF, so the part loads exactly one animation frame.
    QImage frame(6, 6, QImage::Format_RGB32);
    frame.fill(Qt::green);
    ASSERT_TRUE(QImageWriter(QString::fromStdString((images / "animation.tiff").string()), "tiff").write(frame));

    QLabel icons[5];
    QWidget host;
    // A display that is at once where it is asked to be.
    struct Display final : ostrelle::PercentageClimb {
        void setProgressAnimated(double fraction, std::function<void()> reached) override {
            marks.push_back(fraction);
            if (reached) reached();
        }
        std::vector<double> marks;
    } display;
    std::vector<double>& marks = display.marks;
    CategoryAnimations::Needs needs;
    for (int i = 0; i < 5; ++i) needs.icons[std::size_t(i)] = &icons[i];
    needs.initAnimHost = &host;
    needs.videoHost = &host;
    needs.imagesFolder = images;
    needs.display = &display;
    // The part is built with no window or delegate, only the labels, host and display wired in
    // through the needs.
    CategoryAnimations part(std::move(needs));
    ASSERT_EQ(part.imageAnimation().size(), 1u);

    using Category = CategoryAnimations::Category;
    const std::pair<Category, double> steps[] = {{Category::JunkFiles, 0.15},  {Category::InternetIssues, 0.3},
                                                 {Category::TrashFiles, 0.51}, {Category::AppJunk, 0.7},
                                                 {Category::BinaryCutter, 0.9}};
    for (const auto& [category, mark] : steps) {
        SCOPED_TRACE(mark);
        // The icons array is indexed by the category's number, which is also the row the scan
        // passes to startCategory.
        QLabel& icon = icons[int(category)];
        bool reached = false;
        // The scan asks by row, in tree order.
        part.startCategory(int(category), [&reached] { reached = true; });
        EXPECT_TRUE(reached);
        EXPECT_EQ(marks.back(), mark);
        // Frames arrive on the animation's timer, not during the start, so the test pumps events
        // until the icon has a picture.
        ASSERT_TRUE(pumpUntil([&] { return !icon.pixmap().isNull(); }));
        EXPECT_EQ(icon.pixmap().toImage().pixelColor(2, 2), QColor(Qt::green));
        // Only the category's own icon shows the frames.
        for (const QLabel& other : icons) {
            if (&other != &icon) {
                EXPECT_TRUE(other.pixmap().isNull());
            }
        }
        if (category == Category::BinaryCutter) {
            // Its stop keeps the last frame and takes the display to 100.
            part.stopBinaryCutter({});
            // The display's marks are fractions, so the stop's 1.0 is the 100 shown in the window
            // test.
            EXPECT_EQ(marks.back(), 1.0);
            EXPECT_FALSE(icon.pixmap().isNull());
        } else {
            part.stopCategory(int(category));
            EXPECT_TRUE(icon.pixmap().isNull());
        }
        EXPECT_FALSE(part.animating());
    }

    // A row that is no category starts nothing and moves nothing.
    const std::size_t marksBefore = marks.size();
    bool reached = false;
    // Only rows 0..4 name categories; 5 and -1 must neither call back nor record a mark.
    part.startCategory(5, [&reached] { reached = true; });
    part.startCategory(-1, [&reached] { reached = true; });
    part.stopCategory(5);
    EXPECT_FALSE(reached);
    EXPECT_FALSE(part.animating());
    EXPECT_EQ(marks.size(), marksBefore);
}

TEST(VideoPlaybackProbe, ReadsDurationAndWhetherThereIsAPicture) {
    const auto path = testenv::scratch() / "scanning.mov";
    testenv::writeFile(path, movie(10.0, "vide"));
    // The probe reads the duration as the header's 6000 units divided by its 600-unit scale.
    auto info = VideoPlayback::probeMovie(path);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->hasVideoTrack);
    EXPECT_DOUBLE_EQ(info->durationSeconds, 10.0);

    testenv::writeFile(path, movie(4.0, "soun"));
    info = VideoPlayback::probeMovie(path);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->hasVideoTrack);

    // Both a file that is no movie and a path that does not exist yield an empty result.
    testenv::writeFile(path, "not a movie");
    EXPECT_FALSE(VideoPlayback::probeMovie(path));
    EXPECT_FALSE(VideoPlayback::probeMovie(testenv::scratch() / "missing.mov"));
}

TEST_F(CategoryAnimationsTest, VideosPauseResumeAndLoop) {
    // Freezes the clock so that only Clock::advance moves the videos' playback time below.
    platform::Clock::setFakeNow(std::chrono::system_clock::now());
    const auto scanning = testenv::scratch() / "scanning.mov";
    const auto cleaning = testenv::scratch() / "cleaning.mov";
    testenv::writeFile(scanning, movie(10.0, "vide"));
    testenv::writeFile(cleaning, movie(10.0, "vide"));
    controller_.categoryAnimations().setUpPlaybackOfAssetScan(scanning);
    controller_.categoryAnimations().setUpPlaybackOfAssetClean(cleaning);
    EXPECT_TRUE(animations().videoScan().layerInHost());
    EXPECT_TRUE(animations().videoClean().layerInHost());
    EXPECT_FALSE(animations().videoScan().isPlaying());

    // A scan never starts its video by itself.
    controller_.categoryAnimations().playScanVideo();
    EXPECT_FALSE(animations().videoScan().isPlaying());

    controller_.categoryAnimations().playCleanVideo();
    EXPECT_TRUE(animations().videoClean().isPlaying());
    // Playing the clean video takes the scan video's layer out of the host.
    EXPECT_FALSE(animations().videoScan().layerInHost());
    platform::Clock::advance(3.2);
    controller_.categoryAnimations().pauseCleanVideo();
    // The pause records how far the clean video got, 3.2 seconds.
    EXPECT_NEAR(animations().videoClean().pauseTime, 3.2, 1e-6);
    platform::Clock::advance(5.0);
    controller_.categoryAnimations().resumeCleanVideo();
    // The five seconds spent paused are not counted: playback resumes at 3.2, not 8.2.
    EXPECT_NEAR(animations().videoClean().currentTime(), 3.2, 1e-6);
    // Play always starts from zero.
    controller_.categoryAnimations().pauseCleanVideo();
    controller_.categoryAnimations().playCleanVideo();
    // Playing again after a pause discards the pause point and starts from 0 rather than 3.2.
    EXPECT_DOUBLE_EQ(animations().videoClean().currentTime(), 0.0);
    // Past the end it starts again.
    platform::Clock::advance(12.5);
    EXPECT_NEAR(animations().videoClean().currentTime(), 2.5, 1e-6);
    // The end-of-item handler resets the clean video to 0.
    controller_.categoryAnimations().playerItemDidReachEnd(animations().videoClean());
    EXPECT_DOUBLE_EQ(animations().videoClean().currentTime(), 0.0);

    // Resuming the scan video shows its layer alone.
    controller_.categoryAnimations().resumeScanVideo();
    // Resume raises the scan video's layer and removes the clean video's, so one layer shows at a
    // time.
    EXPECT_TRUE(animations().videoScan().layerInHost());
    EXPECT_FALSE(animations().videoClean().layerInHost());
    EXPECT_TRUE(animations().videoScan().isPlaying());
}

TEST_F(CategoryAnimationsTest, AMovieWithoutPictureGetsNoLayerAndRaisesNothing) {
    const auto path = testenv::scratch() / "scanning.mov";
    // A sound-only track: the item is created, but there is no picture to put a layer on.
    testenv::writeFile(path, movie(4.0, "soun"));
    controller_.categoryAnimations().setUpPlaybackOfAssetScan(path);
    EXPECT_TRUE(animations().videoScan().hasItem());
    EXPECT_FALSE(animations().videoScan().hasLayer());
    controller_.categoryAnimations().resumeScanVideo();
    EXPECT_FALSE(animations().videoScan().layerInHost());
    // Without a layer the video still reports playing, and resuming raises nothing into the host.
    EXPECT_TRUE(animations().videoScan().isPlaying());
    // A missing movie behaves the same.
    controller_.categoryAnimations().setUpPlaybackOfAssetClean(testenv::scratch() / "missing.mov");
    controller_.categoryAnimations().playCleanVideo();
    EXPECT_FALSE(animations().videoClean().layerInHost());
}

}  // namespace

// The two frame animations of the product are multi-page pictures: every page
// is a frame, not just the first.
TEST(CategoryAnimationFrames, EveryPageOfTheBundlesAnimationsIsAFrame) {
    const std::filesystem::path bundle = testenv::productBundle();
    // Runs only when the built product's resources are present, and skips otherwise.
    if (!std::filesystem::exists(bundle / "Contents" / "Resources" / "animation.tiff"))
        GTEST_SKIP() << "product not built";
    AppDelegate controller(AppDelegate::Start::Plain, bundle);
    // 18 and 9 frames match the 0..17 and 0..8 cycles checked above, so every page of both
    // pictures has been loaded.
    EXPECT_EQ(controller.categoryAnimations().imageAnimation().size(), 18u);
    EXPECT_EQ(controller.categoryAnimations().imageInitAnim().size(), 9u);
    for (const QPixmap& frame : controller.categoryAnimations().imageAnimation()) EXPECT_FALSE(frame.isNull());
}
