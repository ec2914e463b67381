#pragma once
// What a MoviePlayer asks of its decoder and hears from it.
//
// Main thread only.
#include <QImage>
#include <QRegion>

#include <filesystem>
#include <functional>
#include <string>

namespace ostrelle {

class MovieDecoder {
public:
    // What the decoder reports, on the main thread.
    struct Events {
        // A decoded picture, and the part of it that differs from the picture
        // given before (all of it when there was none, or another size).
        std::function<void(const QImage&, const QRegion&)> frame;
        std::function<void()> end;                     // the movie's end was reached
        std::function<void(const std::string&)> error;  // nothing can be played
    };

    // Stops the movie.
    virtual ~MovieDecoder() = default;
    // An empty path takes the movie away.
    virtual void setSource(const std::filesystem::path& movie) = 0;
    virtual void playFrom(double seconds) = 0;
    virtual void pause() = 0;
    // A movie is being decoded and no error was met.
    virtual bool decoding() const = 0;
};

}  // namespace ostrelle
