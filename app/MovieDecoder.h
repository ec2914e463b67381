#pragma once
// The decoder behind a MoviePlayer. It is built into a module of its own in
// the bundle's PlugIns folder and loaded at the first play: the media
// backend's libraries (and theirs) then cost a launch nothing. Only this
// header is shared between the program and the module.
//
// Main thread only.
#include <QImage>

#include <filesystem>
#include <functional>
#include <string>

class QObject;

namespace ostrelle {

class MovieDecoder {
public:
    // What the decoder reports, on the main thread.
    struct Events {
        std::function<void(const QImage&)> frame;      // a decoded picture
        std::function<void()> end;                     // the movie's end was reached
        std::function<void(const std::string&)> error;  // nothing can be played
    };

    // Stops the movie.
    virtual ~MovieDecoder() = default;
    // An empty path takes the movie away.
    virtual void setSource(const std::filesystem::path& movie) = 0;
    virtual void playFrom(double seconds) = 0;
    virtual void pause() = 0;
    // A backend is at work and has met no error.
    virtual bool decoding() const = 0;
};

// The module's one entry point. The backend's objects are made as children of
// `owner`; the decoder returned is the caller's to delete.
using MakeMovieDecoder = MovieDecoder* (*)(QObject* owner, MovieDecoder::Events events);
inline constexpr char kMakeMovieDecoderSymbol[] = "ostrelle_makeMovieDecoder";

}  // namespace ostrelle
