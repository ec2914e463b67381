// The pictures of the scan and clean videos: Motion JPEG movies decoded with
// the image reader, shown on the host's layer, paused and looped as the
// bookkeeping says; a movie that cannot be read so fails nothing and the
// bookkeeping runs.
#include <gtest/gtest.h>

#include <QEvent>
#include <QFile>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Child.h"
#include "AppDelegate.h"
#include "Clock.h"
#include "MainWindow.h"
#include "MotionJpegDecoder.h"
#include "MoviePlayer.h"
#include "TestEnvironment.h"
#include "VideoPlayback.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::MotionJpegMovie;
using ostrelle::MoviePlayer;

// The movies the product ships.
fs::path shippedMovie(const char* name) {
    return fs::path(OSTRELLE_FIXTURES_DIR).parent_path().parent_path() / "resources" / "Ostrelle" / name;
}

bool movieNear(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(MoviePlayer, ShippedMoviesAreShortLoopsWithAPicture) {
    for (const char* name : {"scanning.mov", "cleaning.mov"}) {
        SCOPED_TRACE(name);
        const auto info = ostrelle::VideoPlayback::probeMovie(shippedMovie(name));
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->hasVideoTrack);
        EXPECT_NEAR(info->durationSeconds, 4.0, 0.1);
        EXPECT_LT(fs::file_size(shippedMovie(name)), 300u * 1024u);
    }
}

TEST(MoviePlayer, PlaysPausesAndLoopsThePicture) {
    QWidget host;
    host.resize(220, 150);
    host.show();
    MoviePlayer player(&host);
    int ends = 0;
    QObject::connect(&player, &MoviePlayer::reachedEnd, [&] { ++ends; });
    player.replaceCurrentItem(shippedMovie("scanning.mov"), true);
    ASSERT_NE(player.layer(), nullptr);
    EXPECT_EQ(player.layer()->geometry(), host.rect());
    EXPECT_FALSE(player.layerShown());
    player.setLayerShown(true);
    EXPECT_TRUE(player.layerShown());
    player.setLoops(true);
    player.playFrom(3.5);
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(testenv::pumpUntil([&] { return player.framesShown() > 0; }));
    ASSERT_TRUE(player.decoding());

    // The scan screen's blue shows in the corner of the frame, give or take the
    // decoder's colour range (the light bar is far to the right at 3.5 s).
    const QImage frame = player.layer()->frame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(220, 150));
    EXPECT_TRUE(movieNear(frame.pixelColor(3, 3), QColor(17, 82, 127), 20)) << frame.pixelColor(3, 3).name().toStdString();
    // From 3.5 seconds the end comes soon, and the movie goes on from its
    // start.
    ASSERT_TRUE(testenv::pumpUntil([&] { return ends > 0; }));
    const int shown = player.framesShown();
    ASSERT_TRUE(testenv::pumpUntil([&] { return player.framesShown() > shown; }));

    // The layer follows the host's size.
    host.resize(300, 200);
    EXPECT_EQ(player.layer()->geometry(), host.rect());

    player.pause();
    EXPECT_FALSE(player.isPlaying());
    // The decoder's thread may still hand over frames it made before the pause,
    // later the busier the machine: wait until a pause-long stretch brings none.
    int paused = -1;
    ASSERT_TRUE(testenv::pumpUntil([&] {
        const int before = player.framesShown();
        testenv::pumpFor(0.3);
        paused = player.framesShown();
        return paused == before;
    }));
    testenv::pumpFor(0.5);
    EXPECT_EQ(player.framesShown(), paused);
}

// A picture nobody sees is not decoded: with its view hidden (or the layer
// taken out of sight) the movie's clock runs on and its ends still start it
// again, but no frame is made; in sight again, the frame of the moment comes
// at once. The frames made are already in the screen buffer's format.
TEST(MoviePlayer, NoFrameIsDecodedWhileThePictureIsOutOfSight) {
    QWidget window;
    window.resize(240, 170);
    auto* page = new QWidget(&window);
    page->resize(220, 150);
    window.show();
    MoviePlayer player(page);
    int ends = 0;
    QObject::connect(&player, &MoviePlayer::reachedEnd, [&] { ++ends; });
    player.replaceCurrentItem(shippedMovie("scanning.mov"), true);
    player.setLayerShown(true);
    player.setLoops(true);
    player.playFrom(0);
    ASSERT_TRUE(testenv::pumpUntil([&] { return player.framesShown() > 0; }));
    const QImage::Format format = player.layer()->frame().format();
    EXPECT_TRUE(format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) << format;

    struct Case {
        const char* what;
        std::function<void()> outOfSight, backInSight;
    };
    const std::vector<Case> cases = {
        {"the page hidden", [&] { page->hide(); }, [&] { page->show(); }},
        {"the layer hidden", [&] { player.setLayerShown(false); }, [&] { player.setLayerShown(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.outOfSight();
        const int before = player.framesShown();
        const int endsBefore = ends;
        // Through a whole end of the movie: the loop goes on unseen.
        ASSERT_TRUE(testenv::pumpUntil([&] { return ends > endsBefore; }));
        EXPECT_TRUE(player.isPlaying());
        EXPECT_EQ(player.framesShown(), before);
        c.backInSight();
        EXPECT_TRUE(testenv::pumpUntil([&] { return player.framesShown() > before; }));
    }
}

// Each shipped movie shows its own first picture: the scan screen's blue, the
// clean screen's dark slate, in the corner no moving part reaches then.
TEST(MoviePlayer, EachShippedMovieShowsItsPicture) {
    const struct {
        const char* name;
        QColor corner;
    } movies[] = {{"scanning.mov", QColor(17, 82, 127)}, {"cleaning.mov", QColor(30, 44, 63)}};
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        QWidget host;
        host.resize(220, 150);
        host.show();
        MoviePlayer player(&host);
        player.replaceCurrentItem(shippedMovie(movie.name), true);
        player.setLayerShown(true);
        testing::internal::CaptureStderr();
        player.playFrom(0);
        const bool shown = testenv::pumpUntil([&] { return player.framesShown() > 0 || !player.decoding(); });
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(shown && player.framesShown() > 0) << log;
        EXPECT_EQ(log.find("cannot be played"), std::string::npos) << log;
        // The frame of the moment (on a busy machine any of them) is one of
        // the movie's own pictures, and its first shows the movie's colour.
        const QImage frame = player.layer()->frame();
        ASSERT_EQ(frame.size(), QSize(220, 150));
        const auto read = MotionJpegMovie::read(shippedMovie(movie.name));
        ASSERT_TRUE(read);
        bool found = false;
        QImage first;
        for (const auto& f : read->frames) {
            const QImage picture = QImage::fromData(read->data.mid(qsizetype(f.offset), qsizetype(f.size)), "JPEG")
                                       .convertToFormat(frame.format());
            if (first.isNull()) first = picture;
            found = found || picture == frame;
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(movieNear(first.pixelColor(3, 3), movie.corner, 20)) << first.pixelColor(3, 3).name().toStdString();
        player.pause();
    }
}

// The videos start with the window: the player made for each holds its movie
// from launch and shows its frames when played.
TEST(MoviePlayer, TheShippedMoviesPlayInTheWindow) {
    AppDelegate controller;
    controller.awakeFromNib();
    controller.categoryAnimations().setUpPlaybackOfAssetScan(shippedMovie("scanning.mov"));
    controller.categoryAnimations().setUpPlaybackOfAssetClean(shippedMovie("cleaning.mov"));
    EXPECT_TRUE(controller.categoryAnimations().videoScan().hasItem());
    EXPECT_TRUE(controller.categoryAnimations().videoClean().hasItem());
    // Pictures are decoded only where they are seen.
    controller.window()->show();
    controller.categoryAnimations().resumeScanVideo();
    EXPECT_TRUE(testenv::pumpUntil([&] { return controller.categoryAnimations().avPlayerScan()->framesShown() > 0; }));
    EXPECT_TRUE(controller.categoryAnimations().avPlayerScan()->decoding());
    controller.categoryAnimations().pauseScanVideo();
    controller.categoryAnimations().resumeCleanVideo();
    EXPECT_TRUE(testenv::pumpUntil([&] { return controller.categoryAnimations().avPlayerClean()->framesShown() > 0; }));
    controller.categoryAnimations().pauseCleanVideo();
}

TEST(MoviePlayer, AMissingMovieDecodesNothingAndRaisesNothing) {
    QWidget host;
    host.resize(220, 150);
    MoviePlayer player(&host);
    player.replaceCurrentItem(testenv::scratch() / "missing.mov", false);
    EXPECT_EQ(player.layer(), nullptr);
    player.setLayerShown(true);
    player.playFrom(0);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(player.decoding());
    testenv::pumpFor(0.2);
    EXPECT_EQ(player.framesShown(), 0);
}

// A movie that is not a Motion JPEG movie this program reads plays no
// picture and says why; the bookkeeping goes on.
TEST(MoviePlayer, AMovieThatCannotBeReadPlaysNoPictureAndSaysWhy) {
    QWidget host;
    host.resize(220, 150);
    host.show();
    const fs::path other = testenv::scratch() / "other.mov";
    testenv::writeFile(other, std::string(4096, 'x'));
    MoviePlayer player(&host);
    player.replaceCurrentItem(other, true);
    player.setLayerShown(true);
    testing::internal::CaptureStderr();
    player.playFrom(0);
    testenv::pumpFor(0.2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(player.decoding());
    EXPECT_EQ(player.framesShown(), 0);
    EXPECT_NE(log.find("other.mov cannot be played"), std::string::npos) << log;
    // A readable movie given next plays.
    player.replaceCurrentItem(shippedMovie("scanning.mov"), true);
    player.playFrom(0);
    EXPECT_TRUE(testenv::pumpUntil([&] { return player.framesShown() > 0; }));
}

// The shipped movies' frames are read from the file's tables: a frame every
// sixth of a second for four seconds, each a JPEG picture inside the file.
TEST(MoviePlayer, TheShippedMoviesFramesAreRead) {
    for (const char* name : {"scanning.mov", "cleaning.mov"}) {
        SCOPED_TRACE(name);
        const auto movie = MotionJpegMovie::read(shippedMovie(name));
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->frames.size(), 24u);
        EXPECT_NEAR(movie->durationSeconds, 4.0, 0.01);
        for (std::size_t i = 0; i < movie->frames.size(); ++i) {
            const auto& frame = movie->frames[i];
            EXPECT_NEAR(frame.start, i / 6.0, 0.001);
            ASSERT_LE(frame.offset + frame.size, std::uint64_t(movie->data.size()));
            // A JPEG stream starts with its start-of-image marker.
            EXPECT_EQ(movie->data.mid(qsizetype(frame.offset), 2), QByteArray("\xff\xd8"));
        }
        EXPECT_EQ(movie->frameAt(0.0), 0u);
        EXPECT_EQ(movie->frameAt(1.0 / 6 + 0.01), 1u);
        EXPECT_EQ(movie->frameAt(3.99), 23u);
    }
}

// The shipped scanning movie with a few bytes changed.
fs::path alteredMovie(const char* name, const std::function<void(QByteArray&)>& alter) {
    QFile in(QString::fromStdString(shippedMovie("scanning.mov").string()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray data = in.readAll();
    alter(data);
    const fs::path path = testenv::scratch() / name;
    QFile out(QString::fromStdString(path.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    return path;
}

// Writes a big-endian 32-bit number `after` bytes past the first `tag`.
void setAfter(QByteArray& data, const char* tag, int after, quint32 value) {
    const qsizetype at = data.indexOf(tag);
    ASSERT_GE(at, 0) << tag;
    for (int i = 0; i < 4; ++i) data[at + after + i] = char(value >> (24 - 8 * i));
}

// A file whose tables do not fit its bytes, or whose picture is not Motion
// JPEG, is not read here: nothing is reserved for counts the file cannot hold
// and no frame is taken from outside it.
TEST(MoviePlayer, MoviesThatAreNotSoundMotionJpegAreNotRead) {
    const struct {
        const char* name;
        std::function<void(QByteArray&)> alter;
    } cases[] = {
        {"truncated.mov", [](QByteArray& d) { d.truncate(d.size() / 2); }},
        {"nomovie.mov", [](QByteArray& d) { d = QByteArray(1000, 'x'); }},
        {"other-codec.mov", [](QByteArray& d) { d.replace(d.indexOf("jpeg"), 4, "avc1"); }},
        // The sizes table: version and flags, one size for all, the count.
        {"huge-count.mov", [](QByteArray& d) { setAfter(d, "stsz", 12, 0xffffffffu); }},
        {"frame-past-end.mov", [](QByteArray& d) { setAfter(d, "stco", 12, 0xfffffff0u); }},
        {"atom-past-end.mov", [](QByteArray& d) { setAfter(d, "stbl", -4, 0x7fffffffu); }},
        {"no-time-scale.mov", [](QByteArray& d) { setAfter(d, "mdhd", 16, 0); }},
        // A frame of 2^32-1 units at one unit a second; frames adding up to
        // more than an hour.
        {"endless-frame.mov", [](QByteArray& d) {
             setAfter(d, "mdhd", 16, 1);
             setAfter(d, "stts", 16, 0xffffffffu);
         }},
        {"hours-long.mov", [](QByteArray& d) {
             setAfter(d, "mdhd", 16, 1);
             setAfter(d, "stts", 16, 200);
         }},
        // Sixteen million one-byte frames in one chunk, every table agreeing,
        // the file padded to hold them: no picture is one byte long.
        {"one-byte-frames.mov", [](QByteArray& d) {
             constexpr quint32 kFrames = 16000000;
             const quint32 padding = quint32(d.size());
             setAfter(d, "stsz", 8, 1);
             setAfter(d, "stsz", 12, kFrames);
             setAfter(d, "stsc", 16, kFrames);
             setAfter(d, "stco", 12, padding);
             setAfter(d, "stts", 12, kFrames);
             setAfter(d, "stts", 16, 1);
             d.append(QByteArray(kFrames, '\xff'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(MotionJpegMovie::read(alteredMovie(c.name, c.alter)));
    }
    EXPECT_FALSE(MotionJpegMovie::read(testenv::scratch() / "missing.mov"));
}

// A frame that is no picture stops the movie and says why; the screens go on.
TEST(MoviePlayer, AnUnreadableFrameStopsThePictureQuietly) {
    const fs::path movie = alteredMovie("bad-frame.mov", [](QByteArray& d) {
        const auto read = MotionJpegMovie::read(shippedMovie("scanning.mov"));
        ASSERT_TRUE(read);
        const auto& first = read->frames.front();
        d.replace(qsizetype(first.offset), qsizetype(first.size), QByteArray(qsizetype(first.size), '\0'));
    });
    QWidget host;
    host.resize(220, 150);
    host.show();
    MoviePlayer player(&host);
    player.replaceCurrentItem(movie, true);
    player.setLayerShown(true);
    testing::internal::CaptureStderr();
    player.playFrom(0);
    EXPECT_TRUE(testenv::pumpUntil([&] { return !player.decoding(); }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("bad-frame.mov cannot be played"), std::string::npos) << log;
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.framesShown(), 0);
}

TEST(MoviePlayer, TheBookkeepingDrivesThePictures) {
    platform::Clock::setFakeNow(std::chrono::system_clock::now());
    AppDelegate controller(AppDelegate::Start::Plain, testenv::productBundle());
    controller.awakeFromNib();
    controller.categoryAnimations().setUpPlaybackOfAssetScan(shippedMovie("scanning.mov"));
    controller.categoryAnimations().setUpPlaybackOfAssetClean(shippedMovie("cleaning.mov"));
    MoviePlayer& scan = *controller.categoryAnimations().avPlayerScan();
    MoviePlayer& clean = *controller.categoryAnimations().avPlayerClean();
    EXPECT_EQ(scan.currentItem, shippedMovie("scanning.mov"));
    EXPECT_EQ(clean.currentItem, shippedMovie("cleaning.mov"));
    ASSERT_NE(scan.layer(), nullptr);
    ASSERT_NE(clean.layer(), nullptr);
    EXPECT_EQ(scan.layer()->parentWidget(), testenv::child<QWidget>(controller.window(), "avPlayerView"));
    EXPECT_FALSE(scan.isPlaying() || clean.isPlaying());

    controller.categoryAnimations().playCleanVideo();
    EXPECT_TRUE(clean.isPlaying());
    EXPECT_TRUE(clean.layerShown());
    EXPECT_FALSE(scan.layerShown());
    controller.categoryAnimations().pauseCleanVideo();
    EXPECT_FALSE(clean.isPlaying());

    controller.categoryAnimations().resumeScanVideo();
    EXPECT_TRUE(scan.isPlaying());
    EXPECT_TRUE(scan.layerShown());
    EXPECT_FALSE(clean.layerShown());
    controller.categoryAnimations().pauseScanVideo();
    EXPECT_FALSE(scan.isPlaying());

    // An end the picture reaches starts the bookkeeping's item again.
    controller.categoryAnimations().resumeCleanVideo();
    platform::Clock::advance(2.0);
    emit clean.reachedEnd();
    EXPECT_DOUBLE_EQ(controller.categoryAnimations().videoClean().currentTime(), 0.0);
    controller.categoryAnimations().pauseCleanVideo();
    platform::Clock::resetToRealTime();
}

}  // namespace

namespace {

using ostrelle::KeptFrames;
using ostrelle::MotionJpegDecoder;

// The pictures of a movie as the decoder draws them: each frame read with the
// image reader, in the screen buffer's format.
std::vector<QImage> picturesOf(const MotionJpegMovie& movie) {
    std::vector<QImage> pictures;
    for (const auto& f : movie.frames)
        pictures.push_back(QImage::fromData(movie.data.mid(qsizetype(f.offset), qsizetype(f.size)), "JPEG")
                               .convertToFormat(QImage::Format_RGB32));
    return pictures;
}

// Whether `a` and `b` have the same pixels everywhere outside `changed`.
bool sameOutside(const QImage& a, const QImage& b, const QRegion& changed) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!changed.contains(QPoint(x, y)) && a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// The shipped movies kept whole: every frame drawn from the kept tiles is its
// picture pixel for pixel, over the frame before it, over a frame far from
// it and over nothing; the part said to change holds every pixel that does;
// and what is kept is a small part of the frames' whole bytes, under the bound
// a playing movie may add. Past the bound a picture is not kept.
TEST(MoviePlayer, KeptFramesDrawEachPictureExactlyInLittleMemory) {
    for (const char* name : {"scanning.mov", "cleaning.mov"}) {
        SCOPED_TRACE(name);
        const auto movie = MotionJpegMovie::read(shippedMovie(name));
        ASSERT_TRUE(movie);
        const std::vector<QImage> pictures = picturesOf(*movie);
        KeptFrames kept;
        kept.reset(pictures.size());
        for (std::size_t i = 0; i < pictures.size(); ++i) ASSERT_TRUE(kept.keep(i, pictures[i])) << i;
        const std::size_t whole = pictures.size() * std::size_t(pictures[0].sizeInBytes());
        EXPECT_LT(kept.bytes(), whole / 4) << kept.bytes() << " of " << whole;
        EXPECT_LT(kept.bytes(), std::size_t(3.5 * 1024 * 1024));

        QImage canvas;
        std::vector<std::uint32_t> canvasTiles;
        // In order, round to the first frame again, then far jumps.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < pictures.size(); ++i) order.push_back(i);
        order.insert(order.end(), {0, 20, 3, 3, 23, 0});
        std::size_t previous = SIZE_MAX;
        for (std::size_t i : order) {
            SCOPED_TRACE(i);
            kept.draw(i, canvas, canvasTiles);
            ASSERT_EQ(canvas, pictures[i]);
            const QRegion changed(kept.differenceFrom(previous, i));
            if (previous == SIZE_MAX) {
                EXPECT_EQ(changed, QRegion(pictures[i].rect()));
            } else {
                EXPECT_TRUE(sameOutside(pictures[previous], pictures[i], changed));
                if (previous == i) {
                    EXPECT_TRUE(changed.isEmpty());
                }
            }
            previous = i;
        }
        // A neighbour changes a strip, not the picture.
        const QRect changed = kept.differenceFrom(10, 11);
        EXPECT_FALSE(changed.isEmpty());
        EXPECT_LT(long(changed.width()) * changed.height(), long(pictures[0].width()) * pictures[0].height() / 2);

        // Room for two whole pictures and no more: the later frames are not
        // kept, the kept ones still draw right.
        KeptFrames small(2 * std::size_t(pictures[0].sizeInBytes()));
        small.reset(pictures.size());
        std::size_t keptFrames = 0;
        for (std::size_t i = 0; i < pictures.size(); ++i) keptFrames += small.keep(i, pictures[i]) ? 1 : 0;
        EXPECT_GT(keptFrames, 1u);
        EXPECT_LT(keptFrames, pictures.size());
        EXPECT_LE(small.bytes(), 2 * std::size_t(pictures[0].sizeInBytes()));
        EXPECT_FALSE(small.has(pictures.size() - 1));
        QImage again;
        std::vector<std::uint32_t> againTiles;
        small.draw(1, again, againTiles);
        EXPECT_EQ(again, pictures[1]);
        // Pictures of another depth, or of another size than those kept
        // before, are not kept; nor are frames the movie does not have.
        KeptFrames other;
        other.reset(2);
        EXPECT_FALSE(other.keep(0, pictures[0].convertToFormat(QImage::Format_RGB16)));
        EXPECT_TRUE(other.keep(0, pictures[0]));
        EXPECT_FALSE(other.keep(1, pictures[1].scaled(100, 50)));
        EXPECT_FALSE(other.has(1));
        EXPECT_FALSE(other.keep(2, pictures[2]));
    }
}

// A looping movie decodes each frame once: the second loop reads no picture
// and shows the very pictures of the first (each the frame's own, pixel for
// pixel, even while the pictures given earlier are still held), with the same
// parts changing. Paused, or out of sight, the movie keeps nothing, and played
// again it decodes anew.
TEST(MoviePlayer, ASecondLoopDecodesNothingAndShowsTheSamePictures) {
    // The shipped scan movie cut to its first six frames: one second.
    const fs::path path = alteredMovie("six-frames.mov", [](QByteArray& d) {
        setAfter(d, "stsz", 12, 6);
        setAfter(d, "stts", 12, 6);
    });
    const auto movie = MotionJpegMovie::read(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->frames.size(), 6u);
    const std::vector<QImage> pictures = picturesOf(*movie);
    const auto frameOf = [&](QByteArrayView bytes) {
        for (std::size_t i = 0; i < movie->frames.size(); ++i)
            if (bytes == QByteArrayView(movie->data).sliced(qsizetype(movie->frames[i].offset),
                                                            qsizetype(movie->frames[i].size)))
                return int(i);
        return -1;
    };

    platform::Clock::setFakeNow(std::chrono::system_clock::now());
    struct Shown {
        QImage picture;
        QRegion changed;
    };
    std::vector<Shown> shown;
    std::vector<int> decoded;
    int ends = 0;
    MotionJpegDecoder frames;
    QObject::connect(&frames, &ostrelle::MovieDecoder::frameDecoded,
                     [&](const QImage& picture, const QRegion& changed) { shown.push_back({picture, changed}); });
    QObject::connect(&frames, &ostrelle::MovieDecoder::ended, [&] {
        ++ends;
        frames.playFrom(0);
    });
    frames.setPictureReader([&](QByteArrayView bytes) {
        decoded.push_back(frameOf(bytes));
        return QImage::fromData(bytes, "JPEG");
    });
    ASSERT_TRUE(frames.open(path));
    frames.playFrom(0);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !shown.empty(); }));
    // Frame by frame on the movie's clock: frames 1 to 5, the end and frame 0
    // again, frames 1 to 5 again.
    for (int step = 1; step < 12; ++step) {
        const std::size_t before = shown.size();
        platform::Clock::advance(1.0 / 6 + 1e-6);
        ASSERT_TRUE(testenv::pumpUntil([&] { return shown.size() > before; })) << step;
    }
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(decoded, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].picture, pictures[i]);
        EXPECT_EQ(shown[i + 6].picture, pictures[i]);
        const std::size_t before = (i + 5) % 6;
        if (i > 0) {
            EXPECT_EQ(shown[i + 6].changed, shown[i].changed);
        }
        // Every pixel that differs from the picture before lies in the part said to change.
        EXPECT_TRUE(sameOutside(pictures[before], pictures[i], shown[i + 6].changed));
        EXPECT_FALSE(shown[i + 6].changed.isEmpty());
        EXPECT_NE(shown[i + 6].changed, QRegion(pictures[i].rect()));
    }
    EXPECT_EQ(shown[0].changed, QRegion(pictures[0].rect()));
    EXPECT_GT(frames.keptBytes(), 0u);

    frames.pause();
    EXPECT_EQ(frames.keptBytes(), 0u);
    frames.playFrom(0);
    ASSERT_TRUE(testenv::pumpUntil([&] { return shown.size() == 13; }));
    EXPECT_EQ(shown.back().picture, pictures[0]);
    EXPECT_EQ(decoded.size(), 7u);
    EXPECT_GT(frames.keptBytes(), 0u);
    frames.setShown(false);
    EXPECT_EQ(frames.keptBytes(), 0u);
    platform::Clock::resetToRealTime();
}

// A new frame repaints the layer only around what changed: the rectangle
// around the changed parts as it is when the frame is drawn at its own size,
// scaled (and a pixel around it) when drawn larger; the first frame repaints
// the whole layer, an unchanged one nothing.
TEST(MoviePlayer, AFrameRepaintsOnlyWhatChanged) {
    struct Case {
        QSize host;
        QRegion changed;
        QRegion painted;
    };
    const QRect strip(16, 0, 16, 150);
    QRegion twoTiles(QRect(16, 16, 16, 16));
    twoTiles += QRect(48, 32, 16, 16);
    const std::vector<Case> cases = {
        {{220, 150}, QRegion(strip), QRegion(strip)},
        {{220, 150}, twoTiles, QRegion(QRect(16, 16, 48, 32))},
        {{440, 300}, QRegion(strip), QRegion(QRect(31, 0, 34, 300))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.host.width() << " " << c.changed.rectCount());
        QWidget host;
        host.resize(c.host);
        auto* layer = new ostrelle::MovieLayer(&host);
        layer->show();
        host.show();
        QImage first(220, 150, QImage::Format_RGB32);
        first.fill(Qt::blue);
        QImage second = first.copy();
        second.fill(Qt::white);
        std::vector<QRegion> paints;
        struct Watch : QObject {
            std::vector<QRegion>* paints;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) paints->push_back(static_cast<QPaintEvent*>(event)->region());
                return false;
            }
        } watch;
        watch.paints = &paints;
        layer->installEventFilter(&watch);
        testenv::pumpFor(0.1);
        paints.clear();
        layer->setFrame(first, QRegion(first.rect()));
        ASSERT_TRUE(testenv::pumpUntil([&] { return !paints.empty(); }));
        EXPECT_EQ(paints.back(), QRegion(layer->rect()));
        paints.clear();
        layer->setFrame(second, c.changed);
        ASSERT_TRUE(testenv::pumpUntil([&] { return !paints.empty(); }));
        EXPECT_EQ(paints.back(), c.painted);
        paints.clear();
        layer->setFrame(first, QRegion());
        testenv::pumpFor(0.1);
        EXPECT_TRUE(paints.empty());
    }
}

}  // namespace
