// The movie decoder on Qt Multimedia, built as the module MoviePlayer loads at
// the first play (see MovieDecoder.h). Nothing else of the program is linked
// in: the module needs the shared header alone.
//
// The GStreamer backend hands every decoded frame to the main thread and
// waits only a few hundred milliseconds for it to be taken; a frame not taken
// in time stops the whole pipeline with "Internal data stream error". So the
// frame handler does little: it converts the frame on the processor itself
// (QVideoFrame::toImage() would set up a GPU context on its first call where
// the platform offers OpenGL, which takes seconds under a software renderer),
// and a pipeline stopped so while playing (a main thread held up by a loaded
// machine) is started again where it was.
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "MovieDecoder.h"

namespace {

using ostrelle::MovieDecoder;

int clampByte(int value) { return std::clamp(value, 0, 255); }

// A frame in one of the 4:2:0 layouts decoders give (three planes, or the
// luma plane and one interleaved chroma plane) as an RGB image; BT.601, in
// the frame's range. A null image for any other layout.
QImage imageFromYuv420(const QVideoFrame& frame) {
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const uchar* luma = frame.bits(0);
    const uchar* u = nullptr;
    const uchar* v = nullptr;
    int chromaStride = 0, step = 1;
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: {
        if (frame.planeCount() < 3) return {};
        const bool swapped = format == QVideoFrameFormat::Format_YV12;
        u = frame.bits(swapped ? 2 : 1);
        v = frame.bits(swapped ? 1 : 2);
        chromaStride = frame.bytesPerLine(1);
        break;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        if (frame.planeCount() < 2) return {};
        const bool swapped = format == QVideoFrameFormat::Format_NV21;
        u = frame.bits(1) + (swapped ? 1 : 0);
        v = frame.bits(1) + (swapped ? 0 : 1);
        chromaStride = frame.bytesPerLine(1);
        step = 2;
        break;
    }
    default:
        return {};
    }
    if (!luma || !u || !v) return {};
    const int width = frame.width(), height = frame.height(), lumaStride = frame.bytesPerLine(0);
    const bool full = frame.surfaceFormat().colorRange() == QVideoFrameFormat::ColorRange_Full;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uchar* lumaRow = luma + std::ptrdiff_t(y) * lumaStride;
        const uchar* uRow = u + std::ptrdiff_t(y / 2) * chromaStride;
        const uchar* vRow = v + std::ptrdiff_t(y / 2) * chromaStride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Fixed point, 8 fraction bits.
            const int c = full ? 256 * lumaRow[x] : 298 * (lumaRow[x] - 16);
            const int d = uRow[(x / 2) * step] - 128, e = vRow[(x / 2) * step] - 128;
            const int r = full ? c + 359 * e : c + 409 * e;
            const int g = full ? c - 88 * d - 183 * e : c - 100 * d - 208 * e;
            const int b = full ? c + 454 * d : c + 516 * d;
            out[x] = qRgb(clampByte((r + 128) >> 8), clampByte((g + 128) >> 8), clampByte((b + 128) >> 8));
        }
    }
    return image;
}

// The frame as an image, made on the processor; null when it cannot be read.
QImage imageFromFrame(QVideoFrame frame) {
    if (frame.handleType() != QVideoFrame::NoHandle || !frame.map(QVideoFrame::ReadOnly)) return frame.toImage();
    QImage image;
    const QImage::Format packed = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    if (packed != QImage::Format_Invalid)
        image = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), packed).copy();
    else
        image = imageFromYuv420(frame);
    frame.unmap();
    // Layouts read nowhere above are left to Qt's own conversion.
    return image.isNull() ? frame.toImage() : image;
}

class QtMovieDecoder final : public MovieDecoder {
public:
    // Starts again in a row without a frame shown between them: past this a
    // movie that cannot be played is reported, not tried for ever.
    static constexpr int kRestarts = 3;

    QtMovieDecoder(QObject* owner, Events events)
        : events_(std::move(events)), player_(new QMediaPlayer(owner)), sink_(new QVideoSink(owner)) {
        player_->setVideoSink(sink_);
        QObject::connect(sink_, &QVideoSink::videoFrameChanged, sink_, [this](const QVideoFrame& frame) {
            if (!frame.isValid()) return;
            restarts_ = 0;
            if (!events_.frame) return;
            const QImage image = imageFromFrame(frame);
            if (!image.isNull()) events_.frame(image);
        });
        QObject::connect(player_, &QMediaPlayer::positionChanged, player_, [this](qint64 at) { position_ = at; });
        QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, player_,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia && events_.end) events_.end();
                         });
        QObject::connect(player_, &QMediaPlayer::errorOccurred, player_,
                         [this](QMediaPlayer::Error, const QString& text) {
                             if (playing_ && restarts_ < kRestarts) {
                                 ++restarts_;
                                 // Not from inside the backend's own report.
                                 QTimer::singleShot(0, player_, [this] { restart(); });
                                 return;
                             }
                             if (events_.error) events_.error(text.toStdString());
                         });
    }

    ~QtMovieDecoder() override {
        player_->stop();
        delete player_;
        delete sink_;
    }

    void setSource(const std::filesystem::path& movie) override {
        source_ = movie.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(movie.string()));
        position_ = 0;
        restarts_ = 0;
        player_->setSource(source_);
    }

    void playFrom(double seconds) override {
        playing_ = true;
        position_ = qint64(std::llround(std::max(0.0, seconds) * 1000.0));
        player_->setPosition(position_);
        player_->play();
    }

    void pause() override {
        playing_ = false;
        player_->pause();
    }

    bool decoding() const override { return player_->error() == QMediaPlayer::NoError && player_->isAvailable(); }

private:
    // The movie given again, from where the stopped pipeline was.
    void restart() {
        if (!playing_) return;
        const qint64 at = position_;
        player_->setSource(QUrl());
        player_->setSource(source_);
        player_->setPosition(at);
        player_->play();
    }

    Events events_;
    QMediaPlayer* player_;
    QVideoSink* sink_;
    QUrl source_;
    qint64 position_ = 0;
    bool playing_ = false;
    int restarts_ = 0;
};

}  // namespace

extern "C" Q_DECL_EXPORT MovieDecoder* ostrelle_makeMovieDecoder(QObject* owner, MovieDecoder::Events events) {
    return new QtMovieDecoder(owner, std::move(events));
}
static_assert(std::is_same_v<decltype(&ostrelle_makeMovieDecoder), ostrelle::MakeMovieDecoder>);
