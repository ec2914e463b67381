// The category animations of the scan page and the please-wait animation of
// the clean's start, and the bookkeeping of the scan and clean videos.
//
// While a category is counted its icon shows the frames of "animation.tiff",
// six a second, and the scan percentage display moves on to the category's
// mark (15, 30, 51, 70, 90, and 100 when the binary cutter stops). The videos
// loop without end; a pause keeps the position, a resume goes on from it.
#include <QImageReader>
#include <QLabel>

#include <string>
#include <utility>

#include "AppDelegate.h"
#include "MainWindow.h"
#include "ScanDriverState.h"
#include "Threads.h"

namespace ostrelle {

namespace {

constexpr double kFrameInterval = 1.0 / 6.0;
// The frames of each animation: index of the last one.
constexpr std::int32_t kLastIconFrame = 17;
constexpr std::int32_t kLastInitAnimFrame = 8;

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

// Starts the one frame animation on the controller's timer.
void startFrames(AppDelegate& controller, void (AppDelegate::*tick)()) {
    if (controller.animTimer) controller.animTimer->invalidate();
    controller.currentFrame = 0;
    AppDelegate* c = &controller;
    controller.animTimer = std::make_unique<platform::Timer>(kFrameInterval, true, [c, tick] { (c->*tick)(); });
    controller.animTimer->start();
}

void stopFrames(AppDelegate& controller) {
    if (controller.animTimer) controller.animTimer->invalidate();
    controller.animTimer.reset();
}

// Shows frame `currentFrame` in `view` and moves on, back to 0 after `last`.
void showNextFrame(AppDelegate& controller, const std::vector<QPixmap>& frames, QLabel* view, std::int32_t last) {
    const std::int32_t index = controller.currentFrame;
    if (view && index >= 0 && std::size_t(index) < frames.size()) view->setPixmap(frames[std::size_t(index)]);
    controller.currentFrame = index <= last - 1 ? index + 1 : 0;
}

void clearView(QLabel* view) {
    if (view) view->clear();
}

}  // namespace

// ---- frames

const std::vector<QPixmap>& AppDelegate::imageAnimation() {
    ScanDriverState& state = scanDriverState();
    if (!state.animationLoaded) {
        state.animationFrames = readFrames(imagesFolder() / "animation.tiff");
        state.animationLoaded = true;
    }
    return state.animationFrames;
}

const std::vector<QPixmap>& AppDelegate::imageInitAnim() {
    ScanDriverState& state = scanDriverState();
    if (!state.initAnimLoaded) {
        state.initAnimFrames = readFrames(imagesFolder() / "please wait.tiff");
        state.initAnimLoaded = true;
    }
    return state.initAnimFrames;
}

// ---- the category animations

void AppDelegate::startAnimatingJunkFilesIcon(std::function<void()> reached) {
    startFrames(*this, &AppDelegate::updateImageJunkFiles);
    setProgressAnimated(0.15, std::move(reached));
}

void AppDelegate::startAnimatingInternetIssuesIcon(std::function<void()> reached) {
    startFrames(*this, &AppDelegate::updateImageInternetIssues);
    setProgressAnimated(0.3, std::move(reached));
}

void AppDelegate::startAnimatingTrashFilesIcon(std::function<void()> reached) {
    startFrames(*this, &AppDelegate::updateImageTrashFiles);
    setProgressAnimated(0.51, std::move(reached));
}

void AppDelegate::startAnimatingAppJunkIcon(std::function<void()> reached) {
    startFrames(*this, &AppDelegate::updateImageAppJunk);
    setProgressAnimated(0.7, std::move(reached));
}

void AppDelegate::startAnimatingBinaryIcon(std::function<void()> reached) {
    startFrames(*this, &AppDelegate::updateImageBinary);
    setProgressAnimated(0.9, std::move(reached));
}

void AppDelegate::startAnimatingInitAnim() { startFrames(*this, &AppDelegate::updateImageInitAnim); }

void AppDelegate::updateImageJunkFiles() {
    showNextFrame(*this, imageAnimation(), window_->systemScanPage().imageViewJunkFiles, kLastIconFrame);
}
void AppDelegate::updateImageInternetIssues() {
    showNextFrame(*this, imageAnimation(), window_->systemScanPage().imageViewInternetIssues, kLastIconFrame);
}
void AppDelegate::updateImageTrashFiles() {
    showNextFrame(*this, imageAnimation(), window_->systemScanPage().imageViewTrashFiles, kLastIconFrame);
}
void AppDelegate::updateImageAppJunk() {
    showNextFrame(*this, imageAnimation(), window_->homeScreens().imageViewAppJunk, kLastIconFrame);
}
void AppDelegate::updateImageBinary() {
    showNextFrame(*this, imageAnimation(), window_->homeScreens().imageViewBinaryCutter, kLastIconFrame);
}

void AppDelegate::updateImageInitAnim() {
    ScanDriverState& state = scanDriverState();
    // The picture lies in the upper part of the clean-initializing view, its
    // dots over the title; the clean's status and bar lie below it.
    if (!state.imageViewInitAnim && window_->homeScreens().viewInitAnimBordered) {
        state.imageViewInitAnim = new QLabel(window_->homeScreens().viewInitAnimBordered);
        state.imageViewInitAnim->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        state.imageViewInitAnim->setGeometry(0, 4, window_->homeScreens().viewInitAnimBordered->width(), 112);
        state.imageViewInitAnim->show();
    }
    showNextFrame(*this, imageInitAnim(), state.imageViewInitAnim, kLastInitAnimFrame);
}

void AppDelegate::stopAnimatingJunkFilesIcon() {
    stopFrames(*this);
    clearView(window_->systemScanPage().imageViewJunkFiles);
}
void AppDelegate::stopAnimatingInternetIssuesIcon() {
    stopFrames(*this);
    clearView(window_->systemScanPage().imageViewInternetIssues);
}
void AppDelegate::stopAnimatingTrashFilesIcon() {
    stopFrames(*this);
    clearView(window_->systemScanPage().imageViewTrashFiles);
}
void AppDelegate::stopAnimatingAppJunkIcon() {
    stopFrames(*this);
    clearView(window_->homeScreens().imageViewAppJunk);
}

void AppDelegate::stopAnimatingIconFrames() { stopFrames(*this); }

void AppDelegate::stopAnimatingBinaryCutter(std::function<void()> reached) {
    // The last frame stays; the display goes to 100 per cent.
    stopFrames(*this);
    setProgressAnimated(1.0, std::move(reached));
}

void AppDelegate::stopAnimatingInitAnim() {
    stopFrames(*this);
    clearView(scanDriverState().imageViewInitAnim);
}

// ---- the videos

void AppDelegate::initializeMovAnimations() {
    // The movies are read on a thread of their own; each is set up on the
    // main thread, the scan video first.
    const std::filesystem::path scanning = imagesFolder() / "scanning.mov";
    const std::filesystem::path cleaning = imagesFolder() / "cleaning.mov";
    std::weak_ptr<bool> alive = alive_;
    platform::detachThread([this, alive, scanning, cleaning] {
        for (const auto& [movie, scanVideo] : {std::pair{scanning, true}, std::pair{cleaning, false}}) {
            const VideoPlayback::MovieInfo info = VideoPlayback::probeMovie(movie).value_or(VideoPlayback::MovieInfo{});
            platform::performOnMainThread(
                [this, alive, movie, info, scanVideo] {
                    if (alive.expired()) return;
                    VideoPlayback& video = scanVideo ? videoScan : videoClean;
                    video.setItem(movie, info);
                    video.setLayerInHost(video.hasLayer());
                    if (MoviePlayer* player = scanVideo ? avPlayerScan.get() : avPlayerClean.get()) {
                        player->replaceCurrentItem(movie, info.hasVideoTrack);
                        player->setLayerShown(video.layerInHost());
                    }
                },
                true);
        }
    });
}

void AppDelegate::setUpPlaybackOfAssetScan(const std::filesystem::path& asset) {
    const VideoPlayback::MovieInfo info = VideoPlayback::probeMovie(asset).value_or(VideoPlayback::MovieInfo{});
    videoScan.setItem(asset, info);
    videoScan.setLayerInHost(videoScan.hasLayer());
    if (avPlayerScan) {
        avPlayerScan->replaceCurrentItem(asset, info.hasVideoTrack);
        avPlayerScan->setLayerShown(videoScan.layerInHost());
    }
}

void AppDelegate::setUpPlaybackOfAssetClean(const std::filesystem::path& asset) {
    const VideoPlayback::MovieInfo info = VideoPlayback::probeMovie(asset).value_or(VideoPlayback::MovieInfo{});
    videoClean.setItem(asset, info);
    videoClean.setLayerInHost(videoClean.hasLayer());
    if (avPlayerClean) {
        avPlayerClean->replaceCurrentItem(asset, info.hasVideoTrack);
        avPlayerClean->setLayerShown(videoClean.layerInHost());
    }
}

namespace {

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

// A scan that is never paused leaves its video still: it starts only when a
// pause of the scan ends.
void AppDelegate::playScanVideo() {}

void AppDelegate::playCleanVideo() {
    showAndPlay(videoClean, videoScan, 0.0, avPlayerClean.get(), avPlayerScan.get());
}
void AppDelegate::resumeScanVideo() {
    showAndPlay(videoScan, videoClean, videoScan.pauseTime, avPlayerScan.get(), avPlayerClean.get());
}
void AppDelegate::resumeCleanVideo() {
    showAndPlay(videoClean, videoScan, videoClean.pauseTime, avPlayerClean.get(), avPlayerScan.get());
}
void AppDelegate::pauseScanVideo() { pauseVideo(videoScan, avPlayerScan.get()); }
void AppDelegate::pauseCleanVideo() { pauseVideo(videoClean, avPlayerClean.get()); }

void AppDelegate::playerItemDidReachEnd(VideoPlayback& player) { player.seek(0.0); }

}  // namespace ostrelle
