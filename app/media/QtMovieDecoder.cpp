// The movie decoder on Qt Multimedia, built as the module MoviePlayer loads at
// the first play (see MovieDecoder.h). Nothing else of the program is linked
// in: the module needs the shared header alone.
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "MovieDecoder.h"

namespace {

using ostrelle::MovieDecoder;

class QtMovieDecoder final : public MovieDecoder {
public:
    QtMovieDecoder(QObject* owner, Events events)
        : events_(std::move(events)), player_(new QMediaPlayer(owner)), sink_(new QVideoSink(owner)) {
        player_->setVideoSink(sink_);
        QObject::connect(sink_, &QVideoSink::videoFrameChanged, sink_, [this](const QVideoFrame& frame) {
            if (!frame.isValid() || !events_.frame) return;
            const QImage image = frame.toImage();
            if (!image.isNull()) events_.frame(image);
        });
        QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, player_,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia && events_.end) events_.end();
                         });
        QObject::connect(player_, &QMediaPlayer::errorOccurred, player_,
                         [this](QMediaPlayer::Error, const QString& text) {
                             if (events_.error) events_.error(text.toStdString());
                         });
    }

    ~QtMovieDecoder() override {
        player_->stop();
        delete player_;
        delete sink_;
    }

    void setSource(const std::filesystem::path& movie) override {
        player_->setSource(movie.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(movie.string())));
    }

    void playFrom(double seconds) override {
        player_->setPosition(qint64(std::llround(std::max(0.0, seconds) * 1000.0)));
        player_->play();
    }

    void pause() override { player_->pause(); }

    bool decoding() const override { return player_->error() == QMediaPlayer::NoError && player_->isAvailable(); }

private:
    Events events_;
    QMediaPlayer* player_;
    QVideoSink* sink_;
};

}  // namespace

extern "C" Q_DECL_EXPORT MovieDecoder* ostrelle_makeMovieDecoder(QObject* owner, MovieDecoder::Events events) {
    return new QtMovieDecoder(owner, std::move(events));
}
static_assert(std::is_same_v<decltype(&ostrelle_makeMovieDecoder), ostrelle::MakeMovieDecoder>);
