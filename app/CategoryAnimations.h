#pragma once
// The category animations of the scan page, the please-wait animation of the
// clean's start, and the scan and clean videos. It owns the frame timer (one
// animation runs at a time), the frames read from the bundle, the please-wait
// picture it makes in the clean-initializing view, the two videos'
// bookkeeping and their players. The icons and the views belong to the
// window.
//
// Main thread; the scan waits on it for a category's mark (CategoryMarks),
// and the runs' signals end a category's frames and hold a video. The movies are read once on a thread of their own, which hands
// what it read to the main thread.
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "CategoryMarks.h"
#include "PercentageClimb.h"
#include "VideoPlayback.h"

class QLabel;
class QWidget;

namespace platform {
class Timer;
}

namespace ostrelle {

class MoviePlayer;

class CategoryAnimations : public QObject, public CategoryMarks {
    Q_OBJECT

public:
    // The scan page's categories, in tree order.
    enum class Category { JunkFiles, InternetIssues, TrashFiles, AppJunk, BinaryCutter };

    struct Needs {
        // The categories' icons, by Category.
        std::array<QLabel*, 5> icons{};
        // The clean-initializing view; the please-wait picture lies in its
        // upper part.
        QWidget* initAnimHost = nullptr;
        // The view the videos' layers lie in.
        QWidget* videoHost = nullptr;
        // The bundle's resources: the frames and the movies.
        std::filesystem::path imagesFolder;
        // The scan percentage display, moved to each category's mark.
        PercentageClimb* display = nullptr;
    };

    explicit CategoryAnimations(Needs needs);
    ~CategoryAnimations();
    CategoryAnimations(const CategoryAnimations&) = delete;
    CategoryAnimations& operator=(const CategoryAnimations&) = delete;

    // CategoryMarks: the animation of a category row (0 to 4, in tree order),
    // and the binary cutter's stop.
    void startCategory(int row, std::function<void()> reached) override;
    void stopBinaryCutter(std::function<void()> reached) override { stopAnimatingBinaryCutter(std::move(reached)); }
    // The animation of a category row (0 to 4) ends.
    void stopCategory(int row);

    // ---- frames
    // Shows the category's frames six a second and moves the display to the
    // category's mark (15, 30, 51, 70, 90).
    void startAnimating(Category category, std::function<void()> reached = {});
    // Stops the frames and leaves the icon empty.
    void stopAnimating(Category category);
    // The binary cutter's stop: its last frame stays and the display goes to
    // 100 per cent.
    void stopAnimatingBinaryCutter(std::function<void()> reached = {});
    // Stops the frames, leaving the image the icon shows.
    void stopAnimatingIconFrames();
    void startAnimatingInitAnim();
    void stopAnimatingInitAnim();
    // The ticks: the next frame into the view.
    void updateImage(Category category);
    void updateImageInitAnim();
    // The index of the next frame, shared by all the animations.
    std::int32_t currentFrame() const { return currentFrame_; }
    // An animation's frames are running.
    bool animating() const;
    // Real milliseconds between two frames of the running animation (0 when
    // none runs): from the first frame on six frames a second, however fast
    // the clock is scaled.
    int frameIntervalMs() const;
    // The frames of "animation.tiff" and "please wait.tiff" (read on first use).
    const std::vector<QPixmap>& imageAnimation();
    const std::vector<QPixmap>& imageInitAnim();

    // ---- videos
    // Makes the two players in the video host (window set-up).
    void setUpPlayers();
    // Reads both movies of the bundle off the main thread and sets each up,
    // the scan video first.
    void initializeMovAnimations();
    void setUpPlaybackOfAssetScan(const std::filesystem::path& asset);
    void setUpPlaybackOfAssetClean(const std::filesystem::path& asset);
    // A scan that is never paused leaves its video still: it starts only when
    // a pause of the scan ends.
    void playScanVideo() {}
    void playCleanVideo();
    void pauseScanVideo();
    void pauseCleanVideo();
    void resumeScanVideo();
    void resumeCleanVideo();
    // The end of an item: back to its start (so both videos loop).
    void playerItemDidReachEnd(VideoPlayback& player);
    // The bookkeeping: the host view shows the layer of the video last played
    // or resumed.
    VideoPlayback& videoScan() { return videoScan_; }
    VideoPlayback& videoClean() { return videoClean_; }
    // The pictures that follow it; none before setUpPlayers.
    MoviePlayer* avPlayerScan() const { return avPlayerScan_.get(); }
    MoviePlayer* avPlayerClean() const { return avPlayerClean_.get(); }

private:
    void startFrames(std::function<void()> tick);
    void stopFrames();
    void setUpPlayback(bool scan, const std::filesystem::path& movie, const VideoPlayback::MovieInfo& info);

    Needs needs_;
    std::int32_t currentFrame_ = 0;
    std::unique_ptr<platform::Timer> animTimer_;
    bool animationLoaded_ = false;
    std::vector<QPixmap> animationFrames_;
    bool initAnimLoaded_ = false;
    std::vector<QPixmap> initAnimFrames_;
    // The picture of the clean-initializing view, made on first use.
    QPointer<QLabel> imageViewInitAnim_;
    VideoPlayback videoScan_, videoClean_;
    std::unique_ptr<MoviePlayer> avPlayerScan_, avPlayerClean_;
    // Checked by work handed back from the movie-reading thread.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
