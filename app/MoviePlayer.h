#pragma once
// The picture side of one of the two looping videos of the scan and clean
// screens: has the movie decoded (a Motion JPEG movie here, with Qt's image
// reader; any other with Qt Multimedia, in a module of the bundle) and draws its frames on a layer that lies over the whole host view. The
// bookkeeping (VideoPlayback) decides what plays; this follows it. Where no
// media backend can be used (the module missing, no plugin, no decoder, a
// headless test run) the player stays silent, and the bookkeeping runs on
// alone.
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
    void setFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }
    // Told whenever the layer comes into sight or goes out of it (its own
    // show and hide, or a view it lies in shown or hidden).
    std::function<void()> visibilityChanged;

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
    // The decoder module is looked for in `bundle`, the program's own bundle.
    MoviePlayer(QWidget* host, std::filesystem::path bundle);
    ~MoviePlayer() override;

    // Where a bundle keeps the decoder module.
    static std::filesystem::path decoderModule(const std::filesystem::path& bundle);

    // The movie played; empty before one is given.
    std::filesystem::path currentItem;

    // Replaces the movie. A layer is made in the host for a movie with a
    // picture (and kept for later movies); a missing movie decodes nothing.
    // The media backend starts, and reads the movie, on the first play.
    void replaceCurrentItem(const std::filesystem::path& movie, bool hasPicture);
    MovieLayer* layer() const { return layer_; }
    // The layer lies in the host and above everything else there, or not.
    void setLayerShown(bool shown);
    bool layerShown() const;

    void playFrom(double seconds);
    void pause();
    bool isPlaying() const { return playing_; }
    // While set, the movie's end starts it again at once and `reachedEnd`
    // is told.
    void setLoops(bool loops) { loops_ = loops; }
    std::function<void()> reachedEnd;

    // Whether Motion JPEG movies are decoded here rather than by the media
    // backend (set before the first play).
    bool decodesMotionJpeg = true;

    // Whether a decoder is at work (false where none can be used, and before
    // the first play).
    bool decoding() const;
    // Frames drawn on the layer since the movie was given.
    int framesShown() const { return framesShown_; }

private:
    // Starts the decoder on the movie given last, when it has not had it yet.
    void loadPendingSource();
    // Gives the current movie (or none) to the decoder that plays it, loading
    // the media backend's module for a movie only it plays where allowed.
    // False when the movie still waits for that module.
    bool giveSource(bool present, bool mayLoadBackend);
    MovieDecoder::Events decoderEvents();
    void showFrame(const QImage& frame);
    // Lets the Motion JPEG decoder decode only while its pictures are seen.
    void followVisibility();
    void atEnd();

    QPointer<QWidget> host_;
    std::filesystem::path bundle_;
    QPointer<MovieLayer> layer_;
    std::unique_ptr<MovieDecoder> decoder_;      // the media backend's, once loaded
    std::unique_ptr<MotionJpegDecoder> frames_;  // Motion JPEG, made at the first play
    MovieDecoder* active_ = nullptr;             // the one given the current movie
    bool failed_ = false;
    bool sourcePending_ = false;  // the movie given has not reached the decoder
    bool playing_ = false;
    bool loops_ = false;
    int framesShown_ = 0;
};

}  // namespace ostrelle
