#include "MoviePlayer.h"

#include <QEvent>
#include <QMediaPlayer>
#include <QPainter>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <system_error>

#include "Log.h"

namespace ostrelle {

// ---- MovieLayer

MovieLayer::MovieLayer(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    // The layer follows the host's size.
    host->installEventFilter(this);
}

void MovieLayer::setFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

bool MovieLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void MovieLayer::paintEvent(QPaintEvent*) {
    if (frame_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), frame_);
}

// ---- MoviePlayer

MoviePlayer::MoviePlayer(QWidget* host) : host_(host) {}

MoviePlayer::~MoviePlayer() {
    if (player_) player_->stop();
}

void MoviePlayer::replaceCurrentItem(const std::filesystem::path& movie, bool hasPicture) {
    currentItem = movie;
    framesShown_ = 0;
    playing_ = false;
    if (hasPicture && !layer_ && host_) {
        layer_ = new MovieLayer(host_);
        layer_->hide();
    }
    if (layer_) layer_->setFrame({});
    std::error_code ec;
    const bool present = std::filesystem::is_regular_file(movie, ec);
    // Before the first play the movie waits: starting the media backend is
    // costly, and no screen shown at launch needs it.
    sourcePending_ = present && !player_;
    if (player_) player_->setSource(present ? sourceUrl() : QUrl());
}

QUrl MoviePlayer::sourceUrl() const { return QUrl::fromLocalFile(QString::fromStdString(currentItem.string())); }

void MoviePlayer::loadPendingSource() {
    if (!sourcePending_) return;
    sourcePending_ = false;
    if (!failed_) {
        player_ = new QMediaPlayer(this);
        auto* sink = new QVideoSink(this);
        player_->setVideoSink(sink);
        connect(sink, &QVideoSink::videoFrameChanged, this, &MoviePlayer::showFrame);
        connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia) atEnd();
        });
        connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
            // Nothing can be shown; the screens go on without the picture.
            platform::NSLog("The video " + currentItem.filename().string() + " cannot be played: " +
                            text.toStdString());
            playing_ = false;
        });
    }
    if (player_) player_->setSource(sourceUrl());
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

bool MoviePlayer::decoding() const { return player_ && player_->error() == QMediaPlayer::NoError && player_->isAvailable(); }

void MoviePlayer::playFrom(double seconds) {
    playing_ = true;
    loadPendingSource();
    if (!player_) return;
    player_->setPosition(qint64(std::llround(std::max(0.0, seconds) * 1000.0)));
    player_->play();
}

void MoviePlayer::pause() {
    playing_ = false;
    if (player_) player_->pause();
}

void MoviePlayer::showFrame(const QVideoFrame& frame) {
    if (!layer_ || !frame.isValid()) return;
    const QImage image = frame.toImage();
    if (image.isNull()) return;
    ++framesShown_;
    layer_->setFrame(image);
}

void MoviePlayer::atEnd() {
    if (!playing_ || !loops_) return;
    player_->setPosition(0);
    player_->play();
    if (reachedEnd) reachedEnd();
}

}  // namespace ostrelle
