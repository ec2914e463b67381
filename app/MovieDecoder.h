#pragma once
// What a MoviePlayer asks of its decoder and hears from it.
//
// Main thread only.
#include <QImage>
#include <QObject>
#include <QRegion>

#include <filesystem>
#include <string>

namespace ostrelle {

class MovieDecoder : public QObject {
    Q_OBJECT

public:
    // Stops the movie.
    ~MovieDecoder() override = default;
    // An empty path takes the movie away.
    virtual void setSource(const std::filesystem::path& movie) = 0;
    virtual void playFrom(double seconds) = 0;
    virtual void pause() = 0;
    // A movie is being decoded and no error was met.
    virtual bool decoding() const = 0;

signals:
    // A decoded picture, and the part of it that differs from the picture
    // given before (all of it when there was none, or another size).
    void frameDecoded(const QImage& frame, const QRegion& changed);
    // The movie's end was reached.
    void ended();
    // Nothing can be played.
    void failed(const std::string& why);
};

}  // namespace ostrelle
