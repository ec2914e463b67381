#pragma once
// One of the two looping videos of the scan and clean screens as the screens
// drive it: an item (a QuickTime movie), a layer in the host view when the
// movie has a picture, a play position, and what happens at the item's end.
// Nothing here decodes pictures; the position runs on the clock's monotonic
// seconds while playing, so pause, resume and looping behave as a player's.
//
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace ostrelle {

class VideoPlayback {
public:
    // What a movie file holds, as far as the screens care.
    struct MovieInfo {
        bool hasVideoTrack = false;
        double durationSeconds = 0.0;
    };
    // Reads the movie's track handlers and its header's duration; nothing
    // when the file cannot be read or holds no movie header.
    static std::optional<MovieInfo> probeMovie(const std::filesystem::path& movie);

    // Replaces the current item; a layer is made only for a movie with a
    // video track (and an item without one keeps no layer).
    void setItem(const std::filesystem::path& movie, const MovieInfo& info);
    bool hasItem() const { return hasItem_; }
    const std::filesystem::path& item() const { return item_; }
    double duration() const { return duration_; }

    bool hasLayer() const { return hasLayer_; }
    // The layer lies in the host view.
    bool layerInHost() const { return hasLayer_ && layerInHost_; }
    void setLayerInHost(bool inHost) { layerInHost_ = inHost; }

    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    void seek(double seconds);
    // The position now. Past the end, an observed end starts the item again
    // (the end handler seeks to zero and the rate stays); otherwise it stays
    // at the end.
    double currentTime() const;

    // The end-of-item notification is observed.
    void setObservesEnd(bool observes) { observesEnd_ = observes; }

    // Where the last pause left the item (zero at first).
    double pauseTime = 0.0;

private:
    double elapsed() const;

    std::filesystem::path item_;
    bool hasItem_ = false;
    bool hasLayer_ = false;
    bool layerInHost_ = false;
    double duration_ = 0.0;
    bool playing_ = false;
    bool observesEnd_ = false;
    double base_ = 0.0;       // position when play() or seek() last ran
    double startedAt_ = 0.0;  // monotonic seconds of that moment
};

}  // namespace ostrelle
