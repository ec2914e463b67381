#pragma once
// A decoder for Motion JPEG movies in a QuickTime file, as the scan and clean
// videos are, without the media backend: every frame of such a movie is a
// plain JPEG picture, which Qt's own image reader decodes. The file's
// compressed frames are kept; each is decoded when its time comes. The media
// backend (GStreamer, its plugins, the sound server's and camera libraries)
// is then never loaded for these movies, which kept about 12 MB mapped for the
// rest of the run.
//
// Main thread only.
#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "MovieDecoder.h"

class QTimer;

namespace ostrelle {

// The frames of a Motion JPEG movie: where each lies in the file's bytes and
// when it starts.
struct MotionJpegMovie {
    struct Frame {
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
        double start = 0.0;  // seconds
    };
    QByteArray data;
    std::vector<Frame> frames;
    double durationSeconds = 0.0;

    // The movie's frames; nothing when the file is no QuickTime movie whose
    // picture track is Motion JPEG, or its tables do not fit the file.
    static std::optional<MotionJpegMovie> read(const std::filesystem::path& movie);
    // The frame shown at `seconds` (0 <= seconds < durationSeconds).
    std::size_t frameAt(double seconds) const;
};

class MotionJpegDecoder final : public MovieDecoder {
public:
    MotionJpegDecoder(QObject* owner, Events events);
    ~MotionJpegDecoder() override;

    // Reads the movie; false (and nothing kept) when it is not a Motion JPEG
    // movie this decoder can play.
    bool open(const std::filesystem::path& movie);

    void setSource(const std::filesystem::path& movie) override { open(movie); }
    void playFrom(double seconds) override;
    void pause() override;
    bool decoding() const override { return movie_.has_value() && !failed_; }

    // Whether the pictures are seen. While they are not, the movie's clock
    // runs on but no frame is decoded: the decoder wakes only at the movie's
    // end (which is still reported); shown again, it decodes the frame of the
    // moment at once.
    void setShown(bool shown);

private:
    void tick();
    double position() const;

    Events events_;
    QTimer* timer_;
    std::optional<MotionJpegMovie> movie_;
    bool playing_ = false;
    bool failed_ = false;
    bool shown_ = true;       // the pictures are seen
    bool starting_ = false;   // the next frame is the first of a play
    double from_ = 0.0;       // where that play starts, in seconds
    double startedAt_ = 0.0;  // on the monotonic clock, less the position
    std::size_t frameShown_ = SIZE_MAX;
};

}  // namespace ostrelle
