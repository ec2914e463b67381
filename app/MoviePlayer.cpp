#include "MoviePlayer.h"

#include <QEvent>
#include <QPainter>

#include <string>
#include <system_error>

#include "Log.h"
#include "MotionJpegDecoder.h"
#include "MovieDecoder.h"

namespace ostrelle {

// ---- MovieLayer

MovieLayer::MovieLayer(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    // The layer follows the host's size.
    host->installEventFilter(this);
}

void MovieLayer::setFrame(const QImage& frame) { setFrame(frame, QRegion(frame.rect())); }

void MovieLayer::setFrame(const QImage& frame, const QRegion& changed) {
    const bool hadFrame = !frame_.isNull();
    const bool sameSize = hadFrame && frame_.size() == frame.size();
    frame_ = frame;
    // A frame covers the whole layer with opaque pixels: what lies beneath
    // need not be drawn again for it. Without one the layer is clear.
    setAttribute(Qt::WA_OpaquePaintEvent, !frame_.isNull() && !frame_.hasAlphaChannel());
    if (!hadFrame && frame_.isNull()) return;
    if (!sameSize || frame_.isNull()) {
        update();
        return;
    }
    // One rectangle around what changed: under a clip of one rectangle the
    // picture is copied straight, where a clip of several is drawn line by
    // line (and by helper threads).
    const QRect part = changed.boundingRect();
    if (part.isEmpty()) return;
    // Drawn at once: a frame is the one change its wake-up brings, and waiting
    // for a later turn of the event loop would take one more wake-up.
    if (frame_.size() == size()) {
        repaint(part);
        return;
    }
    // Drawn scaled: the part scaled, and the pixel around it that smoothing
    // blends in.
    const double sx = double(width()) / frame_.width(), sy = double(height()) / frame_.height();
    repaint(QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy)
                .toAlignedRect()
                .adjusted(-1, -1, 1, 1)
                .intersected(rect()));
}

bool MovieLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void MovieLayer::showEvent(QShowEvent*) { emit visibilityChanged(); }

void MovieLayer::hideEvent(QHideEvent*) { emit visibilityChanged(); }

void MovieLayer::paintEvent(QPaintEvent*) {
    if (frame_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), frame_);
}

// ---- MoviePlayer

MoviePlayer::MoviePlayer(QWidget* host) : host_(host) {}

// The layer belongs to the host and may outlive the player; its connection
// goes with the player.
MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::replaceCurrentItem(const std::filesystem::path& movie, bool hasPicture) {
    currentItem = movie;
    framesShown_ = 0;
    playing_ = false;
    if (hasPicture && !layer_ && host_) {
        layer_ = new MovieLayer(host_);
        layer_->hide();
        connect(layer_, &MovieLayer::visibilityChanged, this, &MoviePlayer::followVisibility);
    }
    if (layer_) layer_->setFrame({});
    std::error_code ec;
    const bool present = std::filesystem::is_regular_file(movie, ec);
    sourcePending_ = false;
    // Before the first play the movie waits: no screen shown at launch needs
    // it. Once the decoder is at work a later movie goes to it at once.
    if (!present || frames_)
        giveSource(present);
    else
        sourcePending_ = true;
}

void MoviePlayer::giveSource(bool present) {
    active_ = nullptr;
    if (!present) {
        if (frames_) frames_->open({});
        return;
    }
    if (!frames_) {
        frames_ = std::make_unique<MotionJpegDecoder>();
        connectDecoder();
        followVisibility();
    }
    if (frames_->open(currentItem))
        active_ = frames_.get();
    else
        platform::NSLog("The video " + currentItem.filename().string() +
                        " cannot be played: it is not a Motion JPEG movie that can be read.");
}

void MoviePlayer::connectDecoder() {
    MovieDecoder* decoder = frames_.get();
    connect(decoder, &MovieDecoder::frameDecoded, this, &MoviePlayer::showFrame);
    connect(decoder, &MovieDecoder::ended, this, &MoviePlayer::atEnd);
    connect(decoder, &MovieDecoder::failed, this, [this](const std::string& text) {
        // Nothing can be shown; the screens go on without the picture.
        platform::NSLog("The video " + currentItem.filename().string() + " cannot be played: " + text);
        playing_ = false;
    });
}

void MoviePlayer::loadPendingSource() {
    if (!sourcePending_) return;
    sourcePending_ = false;
    giveSource(true);
}

void MoviePlayer::setLayerShown(bool shown) {
    if (!layer_) return;
    if (shown) {
        layer_->raise();
        layer_->show();
    } else {
        layer_->hide();
    }
}

bool MoviePlayer::layerShown() const { return layer_ && !layer_->isHidden(); }

bool MoviePlayer::decoding() const { return active_ && active_->decoding(); }

void MoviePlayer::playFrom(double seconds) {
    playing_ = true;
    loadPendingSource();
    if (active_) active_->playFrom(seconds);
}

void MoviePlayer::pause() {
    playing_ = false;
    if (active_) active_->pause();
}

void MoviePlayer::showFrame(const QImage& frame, const QRegion& changed) {
    if (!layer_) return;
    ++framesShown_;
    layer_->setFrame(frame, changed);
}

void MoviePlayer::followVisibility() {
    if (frames_) frames_->setShown(layer_ && layer_->isVisible());
}

void MoviePlayer::atEnd() {
    if (!playing_ || !loops_ || !active_) return;
    active_->playFrom(0);
    emit reachedEnd();
}

}  // namespace ostrelle
