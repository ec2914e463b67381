#pragma once
// The picture side of one of the two looping videos of the scan and clean
// screens: has the movie decoded (a Motion JPEG movie, its frames read from
// the file's tables and decoded with Qt's image reader) and draws its frames
// on a layer that lies over the whole host view. The bookkeeping
// (VideoPlayback) decides what plays; this follows it. A movie that cannot be
// read so plays no picture (logged), and the bookkeeping runs on alone.
//
// Main thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

#include "MovieDecoder.h"

namespace ostrelle {

class MotionJpegDecoder;

// The layer: the last decoded frame, scaled over the whole host; clear while
// there is none.
class MovieLayer : public QWidget {
    Q_OBJECT
public:
    explicit MovieLayer(QWidget* host);
    // Shows `frame`; only the rectangle around the part `changed` (in the
    // frame's pixels) is drawn again when the frame before was of the same
    // size.
    void setFrame(const QImage& frame);
    void setFrame(const QImage& frame, const QRegion& changed);
    const QImage& frame() const { return frame_; }

signals:
    // Whenever the layer comes into sight or goes out of it (its own show
    // and hide, or a view it lies in shown or hidden).
    void visibilityChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage frame_;
};

class MoviePlayer : public QObject {
    Q_OBJECT
public:
    explicit MoviePlayer(QWidget* host);
    ~MoviePlayer() override;

    // The movie played; empty before one is given.
    std::filesystem::path currentItem;

    // Replaces the movie. A layer is made in the host for a movie with a
    // picture (and kept for later movies); a missing movie decodes nothing.
    // The decoder starts, and reads the movie, on the first play.
    void replaceCurrentItem(const std::filesystem::path& movie, bool hasPicture);
    MovieLayer* layer() const { return layer_; }
    // The layer lies in the host and above everything else there, or not.
    void setLayerShown(bool shown);
    bool layerShown() const;

    void playFrom(double seconds);
    void pause();
    bool isPlaying() const { return playing_; }
    // While set, the movie's end starts it again at once and `reachedEnd`
    // is emitted.
    void setLoops(bool loops) { loops_ = loops; }

    // Whether the decoder is at work (false for a movie it cannot read, and
    // before the first play).
    bool decoding() const;
    // Frames drawn on the layer since the movie was given.
    int framesShown() const { return framesShown_; }

signals:
    void reachedEnd();

private:
    // Starts the decoder on the movie given last, when it has not had it yet.
    void loadPendingSource();
    // Gives the current movie (or none) to the decoder.
    void giveSource(bool present);
    // Hears the decoder made at the first play.
    void connectDecoder();
    void showFrame(const QImage& frame, const QRegion& changed);
    // Lets the Motion JPEG decoder decode only while its pictures are seen.
    void followVisibility();
    void atEnd();

    QPointer<QWidget> host_;
    QPointer<MovieLayer> layer_;
    std::unique_ptr<MotionJpegDecoder> frames_;  // made at the first play
    MovieDecoder* active_ = nullptr;             // frames_, while it holds the current movie
    bool sourcePending_ = false;  // the movie given has not reached the decoder
    bool playing_ = false;
    bool loops_ = false;
    int framesShown_ = 0;
};

}  // namespace ostrelle
