/*
 * Reads a QuickTime-style movie file, finds the first video track whose single sample description
 * is Motion JPEG, and builds a frame table of byte offsets, sizes and start times from its sample
 * tables. MotionJpegDecoder plays that table on a timer: each tick maps the elapsed monotonic time
 * to a frame, decodes its JPEG or redraws it from KeptFrames, emits frameDecoded with the changed
 * region, and sleeps until the next frame starts. KeptFrames stores decoded pictures as 32-bit
 * tiles, stored once per distinct content under a byte budget, so a looping movie redraws only the
 * tiles that differ into one of two alternating canvases. open must come before playFrom, and
 * hiding, pausing or reopening drops the kept tiles.
 */
#include "MotionJpegDecoder.h"

#include <QFile>
#include <QHashFunctions>
#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "Clock.h"

namespace ostrelle {

namespace {

// Larger files are not read whole into memory; the backend may have them.
constexpr qint64 kLargestReadMovie = 16 * 1024 * 1024;
// No JPEG picture is smaller: its quantization table alone takes 64 bytes.
constexpr std::uint64_t kSmallestFrameBytes = 64;
// The longest movie played here (the scan and clean loops last seconds); it
// bounds every frame's time, so timer arithmetic stays in range.
constexpr std::uint64_t kLongestMovieSeconds = 3600;

// A bounded view of the file's bytes: every read is checked against the end.
class Bytes {
public:
    // The view holds a pointer to the array, so the array must outlive it; begin and end are
    // absolute offsets into the array, while every `at` passed to the readers counts from begin.
    Bytes(const QByteArray& data, std::uint64_t begin, std::uint64_t end) : data_(&data), begin_(begin), end_(end) {}
    std::uint64_t begin() const { return begin_; }
    std::uint64_t end() const { return end_; }
    std::uint64_t size() const { return end_ - begin_; }
    // Written as a subtraction after checking `at`, so no sum can overflow even with 64-bit
    // lengths taken from the file; e.g. size 100, at 96, count 8 fails because 8 > 4.
    bool has(std::uint64_t at, std::uint64_t count) const { return at <= size() && count <= size() - at; }
    // Big-endian, with no bounds check of its own: callers prove the four bytes with has first.
    std::uint32_t u32(std::uint64_t at) const {
        const auto* p = reinterpret_cast<const unsigned char*>(data_->constData()) + begin_ + at;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }
    // Two big-endian words, high one first; the caller must have checked eight bytes.
    std::uint64_t u64(std::uint64_t at) const { return std::uint64_t(u32(at)) << 32 | u32(at + 4); }
    // Four bytes with no check; callers check with has before.
    std::string_view tag(std::uint64_t at) const { return {data_->constData() + begin_ + at, 4}; }

    // The body of the first atom of `type` among the atoms this view holds.
    std::optional<Bytes> child(std::string_view type) const {
        // Each atom starts with a 32-bit length and a 4-byte type. A length of 1 means a 64-bit
        // length follows in a 16-byte header, and 0 means the atom runs to the end of this view.
        // E.g. length 24 at 0 gives a body of view bytes 8 to 24.
        std::uint64_t at = 0;
        while (has(at, 8)) {
            std::uint64_t length = u32(at);
            std::uint64_t header = 8;
            if (length == 1) {
                if (!has(at, 16)) return std::nullopt;
                length = u64(at + 8);
                header = 16;
            } else if (length == 0) {
                length = size() - at;  // to the end
            }
            // A length shorter than its header would leave `at` stuck, and one past the end would
            // read outside the view; either ends the search with no result rather than skipping
            // ahead.
            if (length < header || !has(at, length)) return std::nullopt;
            if (tag(at + 4) == type) return Bytes(*data_, begin_ + at + header, begin_ + at + length);
            at += length;
        }
        return std::nullopt;
    }
    // The bodies of every atom of `type` among them.
    std::vector<Bytes> children(std::string_view type) const {
        // The same walk as child, but a malformed atom stops it and the atoms found before it are
        // still returned.
        std::vector<Bytes> found;
        std::uint64_t at = 0;
        while (has(at, 8)) {
            std::uint64_t length = u32(at);
            std::uint64_t header = 8;
            if (length == 1) {
                if (!has(at, 16)) break;
                length = u64(at + 8);
                header = 16;
            } else if (length == 0) {
                length = size() - at;
            }
            if (length < header || !has(at, length)) break;
            if (tag(at + 4) == type) found.emplace_back(*data_, begin_ + at + header, begin_ + at + length);
            at += length;
        }
        return found;
    }

private:
    const QByteArray* data_;
    std::uint64_t begin_, end_;
};

// A full atom's entry count, checked against the bytes its entries need.
std::optional<std::uint32_t> entries(const Bytes& table, std::uint64_t first, std::uint64_t entrySize) {
    // The count is the 32-bit word just before the first entry. Callers pass first of 8 or 12, so
    // first - 4 never wraps, and count times an entry size of at most 12 fits in 64 bits.
    if (!table.has(first - 4, 4)) return std::nullopt;
    const std::uint32_t count = table.u32(first - 4);
    if (!table.has(first, std::uint64_t(count) * entrySize)) return std::nullopt;
    return count;
}

// Accepts the track only if its handler type is vide, its time scale is non-zero, and its sample
// table describes exactly one Motion JPEG format.
std::optional<MotionJpegMovie> readTrack(const QByteArray& data, const Bytes& track) {
    const auto mdia = track.child("mdia");
    if (!mdia) return std::nullopt;
    const auto hdlr = mdia->child("hdlr");
    if (!hdlr || !hdlr->has(8, 4) || hdlr->tag(8) != "vide") return std::nullopt;
    const auto mdhd = mdia->child("mdhd");
    if (!mdhd || !mdhd->has(0, 4)) return std::nullopt;
    // Version 1 of mdhd stores its two times in 8 bytes each, which moves the time scale from
    // offset 12 to 20.
    const bool wide = mdhd->u32(0) >> 24 == 1;
    if (!mdhd->has(wide ? 20 : 12, 4)) return std::nullopt;
    const std::uint32_t timeScale = mdhd->u32(wide ? 20 : 12);
    const auto minf = mdia->child("minf");
    const auto stbl = minf ? minf->child("stbl") : std::nullopt;
    if (!stbl || timeScale == 0) return std::nullopt;

    // One sample description, and it is Motion JPEG.
    const auto stsd = stbl->child("stsd");
    // The body holds version and flags at 0, the entry count at 4, then the first entry's size at
    // 8 and its format at 12; has(8, 8) covers both.
    if (!stsd || !stsd->has(8, 8) || stsd->u32(4) != 1) return std::nullopt;
    const std::string_view format = stsd->tag(12);
    if (format != "jpeg" && format != "mjpa") return std::nullopt;

    const auto stsz = stbl->child("stsz");
    const auto stsc = stbl->child("stsc");
    const auto stts = stbl->child("stts");
    auto stco = stbl->child("stco");
    // Without a 32-bit offset table the 64-bit one must be present, and every offset read below is
    // then 8 bytes wide.
    const bool wideOffsets = !stco;
    if (wideOffsets) stco = stbl->child("co64");
    if (!stsz || !stsc || !stts || !stco || !stsz->has(4, 8)) return std::nullopt;
    // A non-zero common size means every frame has it and no per-frame size table follows;
    // otherwise 4-byte sizes start at 12.
    const std::uint32_t sameSize = stsz->u32(4);
    const std::uint32_t count = stsz->u32(8);
    if (count == 0 || (sameSize == 0 && !entries(*stsz, 12, 4))) return std::nullopt;
    // Frames share no bytes and each holds a picture: the file bounds their
    // number before anything is reserved for them.
    if (std::uint64_t(count) * std::max<std::uint64_t>(sameSize, kSmallestFrameBytes) > std::uint64_t(data.size()))
        return std::nullopt;
    // Offset entries are 4 or 8 bytes, chunk runs are 12 (first chunk, frames per chunk,
    // description), time entries are 8 (frame count, delta).
    const auto chunks = entries(*stco, 8, wideOffsets ? 8 : 4);
    const auto runs = entries(*stsc, 8, 12);
    const auto times = entries(*stts, 8, 8);
    if (!chunks || !runs || !times || *runs == 0) return std::nullopt;

    MotionJpegMovie movie;
    movie.frames.reserve(count);
    std::uint64_t framesBytes = 0;
    std::uint32_t run = 0;
    // Chunks are numbered from 1; a run lasts until the next run's first chunk. E.g. runs {1: 4
    // frames}, {3: 2 frames} give chunks 1 and 2 four frames each, chunk 3 on two.
    for (std::uint32_t chunk = 1; chunk <= *chunks && movie.frames.size() < count; ++chunk) {
        while (run + 1 < *runs && stsc->u32(8 + std::uint64_t(run + 1) * 12) <= chunk) ++run;
        const std::uint32_t perChunk = stsc->u32(8 + std::uint64_t(run) * 12 + 4);
        std::uint64_t offset = wideOffsets ? stco->u64(8 + std::uint64_t(chunk - 1) * 8)
                                           : stco->u32(8 + std::uint64_t(chunk - 1) * 4);
        // Frames of a chunk lie back to back from its offset, so each one's offset is the previous
        // offset plus its size.
        for (std::uint32_t i = 0; i < perChunk && movie.frames.size() < count; ++i) {
            const std::size_t index = movie.frames.size();
            const std::uint32_t size = sameSize ? sameSize : stsz->u32(12 + std::uint64_t(index) * 4);
            framesBytes += size;
            // The offset is compared with the file size before the subtraction so it cannot wrap;
            // the running sum rejects tables whose frames would need more bytes than the file
            // holds.
            if (size < kSmallestFrameBytes || offset > std::uint64_t(data.size()) ||
                size > std::uint64_t(data.size()) - offset || framesBytes > std::uint64_t(data.size()))
                return std::nullopt;
            movie.frames.push_back({offset, size, 0.0});
            offset += size;
        }
    }
    // Too few chunks to hold every counted frame rejects the track.
    if (movie.frames.size() != count) return std::nullopt;

    // The frames' times, the whole no longer than a movie played here.
    const std::uint64_t longest = kLongestMovieSeconds * timeScale;
    // Time runs in the track's own units; at most 3600 times a 32-bit scale, so it fits in 64
    // bits.
    std::uint64_t at = 0;
    std::size_t index = 0;
    for (std::uint32_t entry = 0; entry < *times && index < count; ++entry) {
        const std::uint32_t frames = stts->u32(8 + std::uint64_t(entry) * 8);
        const std::uint32_t delta = stts->u32(8 + std::uint64_t(entry) * 8 + 4);
        for (std::uint32_t i = 0; i < frames && index < count; ++i) {
            // E.g. with time scale 600 and delta 20, the third frame starts at 40 / 600, about
            // 0.067 seconds.
            movie.frames[index++].start = double(at) / timeScale;
            at += delta;
            // `at` is at most `longest` before each add of a 32-bit delta, so it cannot overflow
            // before this check.
            if (at > longest) return std::nullopt;
        }
    }
    // Every frame must have a time and the movie a non-zero length, since the player's end and
    // waits depend on it.
    if (index != count || at == 0) return std::nullopt;
    movie.durationSeconds = double(at) / timeScale;
    return movie;
}

}  // namespace

// Files that cannot be opened or exceed 16 MiB are refused; the first trak that readTrack accepts
// wins, and the movie keeps the file's bytes that its frame offsets index.
std::optional<MotionJpegMovie> MotionJpegMovie::read(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestReadMovie) return std::nullopt;
    const QByteArray data = file.readAll();
    const Bytes whole(data, 0, std::uint64_t(data.size()));
    const auto moov = whole.child("moov");
    if (!moov) return std::nullopt;
    for (const Bytes& track : moov->children("trak")) {
        if (auto movie = readTrack(data, track)) {
            movie->data = data;
            return movie;
        }
    }
    return std::nullopt;
}

// upper_bound finds the first frame starting after `seconds`; the one before it is showing. E.g.
// starts 0, 0.5, 1.0 and seconds 0.7 give index 1; a time before the first start gives 0.
std::size_t MotionJpegMovie::frameAt(double seconds) const {
    const auto after = std::upper_bound(frames.begin(), frames.end(), seconds,
                                        [](double at, const Frame& frame) { return at < frame.start; });
    return after == frames.begin() ? 0 : std::size_t(after - frames.begin() - 1);
}

// ---- KeptFrames

void KeptFrames::reset(std::size_t frames) {
    // shrink_to_fit releases the memory as well as the contents; kept_ gets one false flag per
    // frame of the movie.
    bytes_ = 0;
    size_ = {};
    format_ = QImage::Format_Invalid;
    columns_ = rows_ = 0;
    kept_.assign(frames, false);
    frameTiles_.clear();
    frameTiles_.shrink_to_fit();
    tiles_.clear();
    tiles_.shrink_to_fit();
    tileSizes_.clear();
    tileSizes_.shrink_to_fit();
    tileOfHash_.clear();
}

// Positions run row by row, and tiles on the right and bottom edges are clipped to the picture.
QRect KeptFrames::tileRect(std::size_t position) const {
    const int x = int(position % std::size_t(columns_)) * kTileSide;
    const int y = int(position / std::size_t(columns_)) * kTileSide;
    return {x, y, std::min(kTileSide, size_.width() - x), std::min(kTileSide, size_.height() - y)};
}

// Seeded with the tile's width and height, then chained with qHashBits over each row of 4-byte
// pixels; keep admits only 32-bit pictures.
std::uint64_t KeptFrames::tileHash(const QImage& picture, const QRect& rect) const {
    std::uint64_t hash = std::uint64_t(rect.width()) << 8 | std::uint64_t(rect.height());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        hash = qHashBits(picture.constScanLine(y) + std::size_t(rect.left()) * 4, std::size_t(rect.width()) * 4,
                         size_t(hash));
    return hash;
}

// Stored tiles are packed rows of rect.width() pixels, compared row by row with the picture's scan
// lines.
bool KeptFrames::tileEquals(std::uint32_t tile, const QImage& picture, const QRect& rect) const {
    const std::uint32_t* pixels = tiles_[tile].get();
    const std::size_t rowBytes = std::size_t(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y, pixels += rect.width())
        if (std::memcmp(pixels, picture.constScanLine(y) + std::size_t(rect.left()) * 4, rowBytes) != 0) return false;
    return true;
}

// Tiles sharing a hash are told apart by size and a full pixel comparison, so a hash collision
// never reuses a wrong tile.
std::optional<std::uint32_t> KeptFrames::findTile(std::uint64_t hash, const QImage& picture, const QRect& rect) const {
    const auto [first, last] = tileOfHash_.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (tileSizes_[it->second] == rect.size() && tileEquals(it->second, picture, rect)) return it->second;
    return std::nullopt;
}

// The first kept picture fixes size and format for every later one. True means the frame is kept
// (or already was); false means nothing was stored and the caller shows the decoded picture
// itself.
bool KeptFrames::keep(std::size_t frame, const QImage& picture) {
    if (frame >= kept_.size() || picture.isNull() || picture.depth() != 32) return false;
    if (kept_[frame]) return true;
    if (size_.isEmpty()) {
        if (bytes_ != 0) return false;
        size_ = picture.size();
        format_ = picture.format();
        columns_ = (size_.width() + kTileSide - 1) / kTileSide;
        rows_ = (size_.height() + kTileSide - 1) / kTileSide;
    } else if (picture.size() != size_ || picture.format() != format_) {
        return false;
    }
    const std::size_t positions = std::size_t(columns_) * std::size_t(rows_);
    // One 32-bit tile number per position for every frame, allocated once when the first frame is
    // kept.
    const std::size_t tableBytes = kept_.size() * positions * sizeof(std::uint32_t);
    // What the picture's new tiles would add, before anything is kept.
    std::vector<std::uint64_t> hashes(positions);
    std::vector<std::optional<std::uint32_t>> found(positions);
    // The budget is checked in a first pass so that a picture that does not fit leaves nothing
    // half stored; a tile repeated inside this picture is counted each time, so the estimate can
    // exceed what is stored.
    std::size_t added = frameTiles_.empty() ? tableBytes : 0;
    for (std::size_t p = 0; p < positions; ++p) {
        const QRect rect = tileRect(p);
        hashes[p] = tileHash(picture, rect);
        found[p] = findTile(hashes[p], picture, rect);
        if (!found[p]) added += std::size_t(rect.width()) * std::size_t(rect.height()) * 4;
    }
    if (bytes_ + added > mostBytes_) return false;

    if (frameTiles_.empty()) {
        frameTiles_.assign(kept_.size() * positions, 0);
        bytes_ += tableBytes;
    }
    std::uint32_t* numbers = frameTiles_.data() + frame * positions;
    for (std::size_t p = 0; p < positions; ++p) {
        const QRect rect = tileRect(p);
        // A tile met twice in this picture is kept once too.
        if (!found[p]) found[p] = findTile(hashes[p], picture, rect);
        if (!found[p]) {
            const std::size_t pixels = std::size_t(rect.width()) * std::size_t(rect.height());
            auto copy = std::make_unique<std::uint32_t[]>(pixels);
            for (int y = 0; y < rect.height(); ++y)
                std::memcpy(copy.get() + std::size_t(y) * std::size_t(rect.width()),
                            picture.constScanLine(rect.top() + y) + std::size_t(rect.left()) * 4,
                            std::size_t(rect.width()) * 4);
            // A new tile takes the next index; tiles_, tileSizes_ and tileOfHash_ grow together so
            // that index names one tile in all three.
            found[p] = std::uint32_t(tiles_.size());
            tiles_.push_back(std::move(copy));
            tileSizes_.push_back(rect.size());
            tileOfHash_.emplace(hashes[p], *found[p]);
            bytes_ += pixels * 4;
        }
        numbers[p] = *found[p];
    }
    kept_[frame] = true;
    return true;
}

// canvasTiles records which tile each canvas position already holds, so only changed positions are
// copied; a new canvas marks every position UINT32_MAX so all are drawn. The frame must be kept.
void KeptFrames::draw(std::size_t frame, QImage& canvas, std::vector<std::uint32_t>& canvasTiles) const {
    const std::size_t positions = std::size_t(columns_) * std::size_t(rows_);
    if (canvas.size() != size_ || canvas.format() != format_) {
        canvas = QImage(size_, format_);
        canvasTiles.clear();
    }
    if (canvasTiles.size() != positions) canvasTiles.assign(positions, UINT32_MAX);
    const std::uint32_t* numbers = frameTiles_.data() + frame * positions;
    for (std::size_t p = 0; p < positions; ++p) {
        if (canvasTiles[p] == numbers[p]) continue;
        const QRect rect = tileRect(p);
        const std::uint32_t* pixels = tiles_[numbers[p]].get();
        for (int y = 0; y < rect.height(); ++y)
            std::memcpy(canvas.scanLine(rect.top() + y) + std::size_t(rect.left()) * 4,
                        pixels + std::size_t(y) * std::size_t(rect.width()), std::size_t(rect.width()) * 4);
        canvasTiles[p] = numbers[p];
    }
}

// The union of tiles whose numbers differ between the two frames; with nothing kept shown it is
// the whole picture, and for the same frame it is empty.
QRect KeptFrames::differenceFrom(std::size_t shown, std::size_t frame) const {
    if (!has(shown)) return QRect(QPoint(0, 0), size_);
    const std::size_t positions = std::size_t(columns_) * std::size_t(rows_);
    const std::uint32_t* before = frameTiles_.data() + shown * positions;
    const std::uint32_t* numbers = frameTiles_.data() + frame * positions;
    QRect around;
    for (std::size_t p = 0; p < positions; ++p)
        if (before[p] != numbers[p]) around |= tileRect(p);
    return around;
}

// ---- MotionJpegDecoder

MotionJpegDecoder::MotionJpegDecoder()
    : readPicture_([](QByteArrayView bytes) { return QImage::fromData(bytes, "JPEG"); }) {}

MotionJpegDecoder::~MotionJpegDecoder() = default;

// Each call replaces the earlier timer, so only the latest wake is pending.
void MotionJpegDecoder::wakeIn(int ms) {
    // The movie's frames keep their own time on screen: a fast program clock
    // shows them no sooner.
    timer_ = std::make_unique<platform::Timer>(ms / 1000.0, false, [this] { tick(); });
    timer_->keepScreenRate();
    timer_->start();
}

// Resets all playback state; an empty path leaves no movie, and the result says whether the file
// was read.
bool MotionJpegDecoder::open(const std::filesystem::path& movie) {
    timer_.reset();
    playing_ = false;
    failed_ = false;
    // No frame shown yet, so the next tick always shows one.
    frameShown_ = SIZE_MAX;
    movie_.reset();
    if (!movie.empty()) movie_ = MotionJpegMovie::read(movie);
    dropKeptFrames();
    return movie_.has_value();
}

void MotionJpegDecoder::dropKeptFrames() {
    // Sized to the new movie's frame count, or zero without a movie.
    kept_.reset(movie_ ? movie_->frames.size() : 0);
    // The layer keeps the picture it shows.
    for (int i = 0; i < 2; ++i) {
        canvas_[i] = QImage();
        canvasTiles_[i] = {};
    }
    // With nothing kept shown, the next difference covers the whole picture.
    shownKept_ = SIZE_MAX;
}

// Seconds since the movie's clock started; startedAt_ is set on the first tick after playFrom.
double MotionJpegDecoder::position() const { return platform::Clock::monotonicSeconds() - startedAt_; }

void MotionJpegDecoder::playFrom(double seconds) {
    // A failed movie stays stopped until open clears failed_; negative starts are clamped to zero.
    if (!movie_ || failed_) return;
    playing_ = true;
    from_ = std::max(0.0, seconds);
    starting_ = true;
    frameShown_ = SIZE_MAX;
    // The first frame from the event loop, as a backend would give it; the
    // movie's clock starts with it, so that a busy moment skips no frame the
    // play starts from.
    wakeIn(0);
}

void MotionJpegDecoder::setShown(bool shown) {
    // Hiding drops the kept tiles. While starting_, the pending first wake takes the new state
    // into account, so no new wake is set.
    if (shown == shown_) return;
    shown_ = shown;
    if (!shown) dropKeptFrames();
    if (!playing_ || starting_) return;
    // Hidden: the next wake is the end. Shown: the frame of this moment now.
    frameShown_ = SIZE_MAX;
    // E.g. a 4.0 second movie hidden at 3.2 seconds sleeps 800 ms, at least 1 ms.
    wakeIn(shown ? 0 : std::max(1, int(std::ceil((movie_->durationSeconds - position()) * 1000.0))));
}

// Playing resumes only through playFrom, which restarts the movie's clock.
void MotionJpegDecoder::pause() {
    playing_ = false;
    timer_.reset();
    dropKeptFrames();
}

// Decodes the frame's own bytes unless it is kept; false only when the bytes give no picture.
bool MotionJpegDecoder::showFrame(std::size_t index) {
    if (!kept_.has(index)) {
        const MotionJpegMovie::Frame& frame = movie_->frames[index];
        QImage image = readPicture_(QByteArrayView(movie_->data.constData() + frame.offset, qsizetype(frame.size)));
        // Converted once, to the format the screen's buffer is drawn in, so
        // that no paint of the frame converts it again.
        if (!image.isNull() && image.format() != QImage::Format_RGB32 &&
            image.format() != QImage::Format_ARGB32_Premultiplied)
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.isNull()) return false;
        if (!kept_.keep(index, image)) {
            // Past what is kept: this picture is shown as it was decoded.
            shownKept_ = SIZE_MAX;
            emit frameDecoded(image, QRegion(image.rect()));
            return true;
        }
    }
    // Two canvases alternate so the picture just emitted is not drawn over by the next frame; each
    // canvas's tile record tracks what it held itself.
    QImage& canvas = canvas_[nextCanvas_];
    kept_.draw(index, canvas, canvasTiles_[nextCanvas_]);
    nextCanvas_ ^= 1;
    const QRect changed = kept_.differenceFrom(shownKept_, index);
    shownKept_ = index;
    emit frameDecoded(canvas, QRegion(changed));
    return true;
}

void MotionJpegDecoder::tick() {
    if (!playing_ || !movie_) return;
    // On the first tick after playFrom the clock is set so that position() equals the start asked
    // for.
    if (std::exchange(starting_, false)) startedAt_ = platform::Clock::monotonicSeconds() - from_;
    const double at = position();
    if (at >= movie_->durationSeconds) {
        // Cleared before the signal so that a handler calling playFrom is not undone.
        playing_ = false;
        // The end's handler may start the movie again.
        emit ended();
        return;
    }
    if (!shown_) {
        // Nothing is seen: nothing to decode before the end.
        wakeIn(std::max(1, int(std::ceil((movie_->durationSeconds - at) * 1000.0))));
        return;
    }
    const std::size_t index = movie_->frameAt(at);
    // A tick landing on the frame already shown only sets the next wake.
    if (index != frameShown_) {
        frameShown_ = index;
        if (!showFrame(index)) {
            // A picture that cannot be read stops the movie until open is called again.
            failed_ = true;
            playing_ = false;
            dropKeptFrames();
            emit failed("frame " + std::to_string(index + 1) + " is no readable picture");
            return;
        }
        if (!playing_) return;  // paused from the frame's handler
    }
    // Waits until the next frame's start or the end; e.g. next start 0.5 at position 0.46 gives 40
    // ms. The clamp keeps the value in int range, and the 1 ms floor keeps every wake in the
    // future.
    const double next = index + 1 < movie_->frames.size() ? movie_->frames[index + 1].start : movie_->durationSeconds;
    // The movie's length bounds the wait; a clock that went back shortens it.
    const double wait = std::ceil(std::clamp(next - position(), 0.0, double(kLongestMovieSeconds)) * 1000.0);
    wakeIn(std::max(1, int(wait)));
}

}  // namespace ostrelle
