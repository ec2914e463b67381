#pragma once
// A decoder for Motion JPEG movies in a QuickTime file, as the scan and clean
// videos are, without the media backend: every frame of such a movie is a
// plain JPEG picture, which Qt's own image reader decodes. The file's
// compressed frames are kept; each is decoded when its time comes, and kept
// once decoded while the movie plays in sight, so that a loop decodes each
// frame once (see KeptFrames). The media
// backend (GStreamer, its plugins, the sound server's and camera libraries)
// is then never loaded for these movies, which kept about 12 MB mapped for the
// rest of the run.
//
// Main thread only.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "MovieDecoder.h"

namespace platform {
class Timer;
}  // namespace platform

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

// The decoded pictures of a playing movie, in the format they are drawn in.
// Each picture is cut into square tiles and every distinct tile is kept once:
// what does not move is shared by all the frames (a moving light over a still
// scene keeps about a tenth of its whole frames' bytes), and a frame drawn
// over another copies only the tiles where the two differ. A picture that
// would take the kept bytes past the bound, or that is not of 32-bit pixels
// and of the size of the pictures kept before, is not kept.
class KeptFrames {
public:
    static constexpr int kTileSide = 16;
    // The tiles' pixels and the tables, at most.
    static constexpr std::size_t kMostBytes = 3 * 1024 * 1024;

    explicit KeptFrames(std::size_t mostBytes = kMostBytes) : mostBytes_(mostBytes) {}

    // Forgets every picture; frames 0 to `frames` - 1 can be kept then.
    void reset(std::size_t frames = 0);
    bool has(std::size_t frame) const { return frame < kept_.size() && kept_[frame]; }
    // Keeps `picture` as frame `frame`; false when it is not kept.
    bool keep(std::size_t frame, const QImage& picture);
    // Draws kept frame `frame` over `canvas` (made anew when it is not of the
    // frames' size and format), which shows the tiles `canvasTiles` (empty:
    // not known); only the tiles that differ are copied.
    void draw(std::size_t frame, QImage& canvas, std::vector<std::uint32_t>& canvasTiles) const;
    // The rectangle around the tiles where kept frame `frame` differs from
    // kept frame `shown` (the whole picture when `shown` is not kept; empty
    // when nothing differs).
    QRect differenceFrom(std::size_t shown, std::size_t frame) const;
    // The bytes kept: the distinct tiles' pixels and the tables.
    std::size_t bytes() const { return bytes_; }

private:
    QRect tileRect(std::size_t position) const;
    std::uint64_t tileHash(const QImage& picture, const QRect& rect) const;
    bool tileEquals(std::uint32_t tile, const QImage& picture, const QRect& rect) const;
    // The tile of `picture` at `rect` among those kept, or nothing.
    std::optional<std::uint32_t> findTile(std::uint64_t hash, const QImage& picture, const QRect& rect) const;

    std::size_t mostBytes_;
    std::size_t bytes_ = 0;
    QSize size_;
    QImage::Format format_ = QImage::Format_Invalid;
    int columns_ = 0, rows_ = 0;
    std::vector<bool> kept_;                 // per frame
    std::vector<std::uint32_t> frameTiles_;  // per frame, a tile number per position
    std::vector<std::unique_ptr<std::uint32_t[]>> tiles_;  // each distinct tile's pixels, row after row
    std::vector<QSize> tileSizes_;                         // and its size
    std::unordered_multimap<std::uint64_t, std::uint32_t> tileOfHash_;
};

class MotionJpegDecoder final : public MovieDecoder {
public:
    MotionJpegDecoder();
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

    // Reads one frame's JPEG bytes into a picture (Qt's image reader unless
    // set otherwise).
    using PictureReader = std::function<QImage(QByteArrayView)>;
    void setPictureReader(PictureReader reader) { readPicture_ = std::move(reader); }
    // The bytes of the pictures kept for the movie playing.
    std::size_t keptBytes() const { return kept_.bytes(); }

private:
    void tick();
    // The next tick after `ms` real milliseconds (0: on the next turn of the
    // loop), in place of the one awaited.
    void wakeIn(int ms);
    double position() const;
    // Shows frame `index`; false when it is no readable picture.
    bool showFrame(std::size_t index);
    // Forgets the pictures kept: the movie is paused, out of sight or another.
    void dropKeptFrames();

    // One-shot; made anew for every wait, gone when none is awaited.
    std::unique_ptr<platform::Timer> timer_;
    std::optional<MotionJpegMovie> movie_;
    bool playing_ = false;
    bool failed_ = false;
    bool shown_ = true;       // the pictures are seen
    bool starting_ = false;   // the next frame is the first of a play
    double from_ = 0.0;       // where that play starts, in seconds
    double startedAt_ = 0.0;  // on the monotonic clock, less the position
    std::size_t frameShown_ = SIZE_MAX;
    PictureReader readPicture_;
    KeptFrames kept_;
    // Frames are drawn into these two in turn: the one the layer does not
    // hold is written, never a picture still shown.
    QImage canvas_[2];
    std::vector<std::uint32_t> canvasTiles_[2];
    int nextCanvas_ = 0;
    std::size_t shownKept_ = SIZE_MAX;  // the kept frame given last; SIZE_MAX for another picture or none
};

}  // namespace ostrelle
