// The category animations of the scan page and the please-wait animation of
// the clean's start, and the bookkeeping of the scan and clean videos.
//
// While a category is counted its icon shows the frames of "animation.tiff",
// six a second, and the scan percentage display moves on to the category's
// mark (15, 30, 51, 70, 90, and 100 when the binary cutter stops). The videos
// loop without end; a pause keeps the position, a resume goes on from it.
#include "CategoryAnimations.h"

#include <QImageReader>
#include <QLabel>

#include <string>
#include <utility>

#include "Clock.h"
#include "MoviePlayer.h"
#include "Threads.h"

namespace ostrelle {

namespace {

constexpr double kFrameInterval = 1.0 / 6.0;
// The frames of each animation: index of the last one.
constexpr std::int32_t kLastIconFrame = 17;
constexpr std::int32_t kLastInitAnimFrame = 8;
// Where each category's start moves the percentage display, by Category.
constexpr double kCategoryMarks[] = {0.15, 0.3, 0.51, 0.7, 0.9};

std::vector<QPixmap> readFrames(const std::filesystem::path& file) {
    std::vector<QPixmap> frames;
    QImageReader reader(QString::fromStdString(file.string()));
    // Multi-page readers step to the next page only once they have counted
    // the pages.
    reader.imageCount();
    for (;;) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        frames.push_back(QPixmap::fromImage(frame));
        if (!reader.jumpToNextImage()) break;
    }
    return frames;
}

// Shows frame `current` in `view` and moves on, back to 0 after `last`.
void showNextFrame(std::int32_t& current, const std::vector<QPixmap>& frames, QLabel* view, std::int32_t last) {
    const std::int32_t index = current;
    if (view && index >= 0 && std::size_t(index) < frames.size()) view->setPixmap(frames[std::size_t(index)]);
    current = index <= last - 1 ? index + 1 : 0;
}

void clearView(QLabel* view) {
    if (view) view->clear();
}

// The host view shows only `shown`'s layer; it then plays from `from`,
// starting again at every end. The pictures follow the bookkeeping.
void showAndPlay(VideoPlayback& shown, VideoPlayback& other, double from, MoviePlayer* shownPlayer,
                 MoviePlayer* otherPlayer) {
    other.setLayerInHost(false);
    shown.setLayerInHost(true);
    shown.setObservesEnd(true);
    shown.seek(from);
    shown.play();
    if (otherPlayer) otherPlayer->setLayerShown(false);
    if (shownPlayer) {
        shownPlayer->setLayerShown(shown.layerInHost());
        shownPlayer->setLoops(true);
        shownPlayer->playFrom(from);
    }
}

void pauseVideo(VideoPlayback& video, MoviePlayer* player) {
    video.pause();
    video.pauseTime = video.hasItem() ? video.currentTime() : 0.0;
    video.setObservesEnd(false);
    if (player) {
        player->pause();
        player->setLoops(false);
    }
}

}  // namespace

CategoryAnimations::CategoryAnimations(Needs needs) : needs_(std::move(needs)) {}

CategoryAnimations::~CategoryAnimations() = default;

// ---- frames

const std::vector<QPixmap>& CategoryAnimations::imageAnimation() {
    if (!animationLoaded_) {
        animationFrames_ = readFrames(needs_.imagesFolder / "animation.tiff");
        animationLoaded_ = true;
    }
    return animationFrames_;
}

const std::vector<QPixmap>& CategoryAnimations::imageInitAnim() {
    if (!initAnimLoaded_) {
        initAnimFrames_ = readFrames(needs_.imagesFolder / "please wait.tiff");
        initAnimLoaded_ = true;
    }
    return initAnimFrames_;
}

void CategoryAnimations::startFrames(std::function<void()> tick) {
    if (animTimer_) animTimer_->invalidate();
    currentFrame_ = 0;
    // The first frame comes one interval after the start on the program's
    // clock; the frames after it six a second on the screen, also on a clock
    // scaled fast.
    animTimer_ = std::make_unique<platform::Timer>(kFrameInterval, true, [this, tick = std::move(tick)] {
        tick();
        if (!animating()) return;
        auto steady = std::make_unique<platform::Timer>(kFrameInterval, true, tick);
        steady->keepScreenRate();
        steady->start();
        animTimer_ = std::move(steady);  // the first frame's timer goes inside its own turn
    });
    animTimer_->start();
}

void CategoryAnimations::stopFrames() {
    if (animTimer_) animTimer_->invalidate();
    animTimer_.reset();
}

bool CategoryAnimations::animating() const { return animTimer_ && animTimer_->isValid(); }

int CategoryAnimations::frameIntervalMs() const { return animating() ? animTimer_->realIntervalMs() : 0; }

void CategoryAnimations::startAnimating(Category category, std::function<void()> reached) {
    startFrames([this, category] { updateImage(category); });
    needs_.display->setProgressAnimated(kCategoryMarks[std::size_t(category)], std::move(reached));
}

void CategoryAnimations::startAnimatingInitAnim() {
    startFrames([this] { updateImageInitAnim(); });
}

void CategoryAnimations::updateImage(Category category) {
    showNextFrame(currentFrame_, imageAnimation(), needs_.icons[std::size_t(category)], kLastIconFrame);
}

void CategoryAnimations::updateImageInitAnim() {
    // The picture lies in the upper part of the clean-initializing view, its
    // dots over the title; the clean's status and bar lie below it.
    if (!imageViewInitAnim_ && needs_.initAnimHost) {
        imageViewInitAnim_ = new QLabel(needs_.initAnimHost);
        imageViewInitAnim_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        imageViewInitAnim_->setGeometry(0, 4, needs_.initAnimHost->width(), 112);
        imageViewInitAnim_->show();
    }
    showNextFrame(currentFrame_, imageInitAnim(), imageViewInitAnim_, kLastInitAnimFrame);
}

void CategoryAnimations::stopAnimating(Category category) {
    stopFrames();
    clearView(needs_.icons[std::size_t(category)]);
}

void CategoryAnimations::stopAnimatingIconFrames() { stopFrames(); }

void CategoryAnimations::startCategory(int row, std::function<void()> reached) {
    if (row >= 0 && row < int(needs_.icons.size())) startAnimating(Category(row), std::move(reached));
}

void CategoryAnimations::stopCategory(int row) {
    if (row >= 0 && row < int(needs_.icons.size())) stopAnimating(Category(row));
}

void CategoryAnimations::stopAnimatingBinaryCutter(std::function<void()> reached) {
    // The last frame stays; the display goes to 100 per cent.
    stopFrames();
    needs_.display->setProgressAnimated(1.0, std::move(reached));
}

void CategoryAnimations::stopAnimatingInitAnim() {
    stopFrames();
    clearView(imageViewInitAnim_);
}

// ---- the videos

void CategoryAnimations::setUpPlayers() {
    QWidget* host = needs_.videoHost;
    host->setAutoFillBackground(false);
    host->setAttribute(Qt::WA_TranslucentBackground);
    avPlayerScan_ = std::make_unique<MoviePlayer>(host);
    avPlayerClean_ = std::make_unique<MoviePlayer>(host);
    // Each end the picture reaches starts the bookkeeping's item again too.
    connect(avPlayerScan_.get(), &MoviePlayer::reachedEnd, this, [this] { playerItemDidReachEnd(videoScan_); });
    connect(avPlayerClean_.get(), &MoviePlayer::reachedEnd, this, [this] { playerItemDidReachEnd(videoClean_); });
}

void CategoryAnimations::setUpPlayback(bool scan, const std::filesystem::path& movie,
                                       const VideoPlayback::MovieInfo& info) {
    VideoPlayback& video = scan ? videoScan_ : videoClean_;
    video.setItem(movie, info);
    video.setLayerInHost(video.hasLayer());
    if (MoviePlayer* player = scan ? avPlayerScan_.get() : avPlayerClean_.get()) {
        player->replaceCurrentItem(movie, info.hasVideoTrack);
        player->setLayerShown(video.layerInHost());
    }
}

void CategoryAnimations::initializeMovAnimations() {
    // The movies are read on a thread of their own; each is set up on the
    // main thread, the scan video first.
    const std::filesystem::path scanning = needs_.imagesFolder / "scanning.mov";
    const std::filesystem::path cleaning = needs_.imagesFolder / "cleaning.mov";
    std::weak_ptr<bool> alive = alive_;
    platform::detachThread([this, alive, scanning, cleaning] {
        for (const auto& [movie, scanVideo] : {std::pair{scanning, true}, std::pair{cleaning, false}}) {
            const VideoPlayback::MovieInfo info = VideoPlayback::probeMovie(movie).value_or(VideoPlayback::MovieInfo{});
            platform::performOnMainThread(
                [this, alive, movie, info, scanVideo] {
                    if (!alive.expired()) setUpPlayback(scanVideo, movie, info);
                },
                true);
        }
    });
}

void CategoryAnimations::setUpPlaybackOfAssetScan(const std::filesystem::path& asset) {
    setUpPlayback(true, asset, VideoPlayback::probeMovie(asset).value_or(VideoPlayback::MovieInfo{}));
}

void CategoryAnimations::setUpPlaybackOfAssetClean(const std::filesystem::path& asset) {
    setUpPlayback(false, asset, VideoPlayback::probeMovie(asset).value_or(VideoPlayback::MovieInfo{}));
}

void CategoryAnimations::playCleanVideo() {
    showAndPlay(videoClean_, videoScan_, 0.0, avPlayerClean_.get(), avPlayerScan_.get());
}
void CategoryAnimations::resumeScanVideo() {
    showAndPlay(videoScan_, videoClean_, videoScan_.pauseTime, avPlayerScan_.get(), avPlayerClean_.get());
}
void CategoryAnimations::resumeCleanVideo() {
    showAndPlay(videoClean_, videoScan_, videoClean_.pauseTime, avPlayerClean_.get(), avPlayerScan_.get());
}
void CategoryAnimations::pauseScanVideo() { pauseVideo(videoScan_, avPlayerScan_.get()); }
void CategoryAnimations::pauseCleanVideo() { pauseVideo(videoClean_, avPlayerClean_.get()); }

void CategoryAnimations::playerItemDidReachEnd(VideoPlayback& player) { player.seek(0.0); }

}  // namespace ostrelle
