#include "VideoPlayback.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Clock.h"

namespace ostrelle {

namespace {

// A movie larger than this is not looked into (its header would be found all
// the same in any video of the screens' size).
constexpr std::uintmax_t kLargestProbedMovie = 64u * 1024u * 1024u;

std::uint32_t be32(const std::string& data, std::size_t at) {
    return std::uint32_t(std::uint8_t(data[at])) << 24 | std::uint32_t(std::uint8_t(data[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(data[at + 2])) << 8 | std::uint32_t(std::uint8_t(data[at + 3]));
}

std::uint64_t be64(const std::string& data, std::size_t at) {
    return std::uint64_t(be32(data, at)) << 32 | be32(data, at + 4);
}

}  // namespace

std::optional<VideoPlayback::MovieInfo> VideoPlayback::probeMovie(const std::filesystem::path& movie) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(movie, ec))) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(movie, ec);
    if (ec || size > kLargestProbedMovie) return std::nullopt;
    std::ifstream in(movie, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The movie header: version, flags, two dates, time scale, duration.
    const std::size_t mvhd = data.find("mvhd");
    if (mvhd == std::string::npos || mvhd + 4 + 32 > data.size()) return std::nullopt;
    const std::size_t body = mvhd + 4;
    const bool wide = data[body] == 1;
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;
    if (wide) {
        timeScale = be32(data, body + 20);
        duration = be64(data, body + 24);
    } else {
        timeScale = be32(data, body + 12);
        duration = be32(data, body + 16);
    }
    MovieInfo info;
    info.durationSeconds = timeScale ? double(duration) / double(timeScale) : 0.0;
    // A track's handler: size, "hdlr", version and flags, component type,
    // then the handler type, "vide" for pictures.
    for (std::size_t at = data.find("hdlr"); at != std::string::npos; at = data.find("hdlr", at + 4)) {
        if (at + 16 <= data.size() && data.compare(at + 12, 4, "vide") == 0) {
            info.hasVideoTrack = true;
            break;
        }
    }
    return info;
}

void VideoPlayback::setItem(const std::filesystem::path& movie, const MovieInfo& info) {
    item_ = movie;
    hasItem_ = true;
    duration_ = info.durationSeconds;
    if (info.hasVideoTrack) hasLayer_ = true;
    base_ = 0.0;
    startedAt_ = platform::Clock::monotonicSeconds();
}

void VideoPlayback::play() {
    if (playing_) return;
    startedAt_ = platform::Clock::monotonicSeconds();
    playing_ = true;
}

void VideoPlayback::pause() {
    if (!playing_) return;
    base_ = currentTime();
    playing_ = false;
}

void VideoPlayback::seek(double seconds) {
    base_ = seconds < 0 ? 0.0 : seconds;
    startedAt_ = platform::Clock::monotonicSeconds();
}

double VideoPlayback::elapsed() const {
    return playing_ ? platform::Clock::monotonicSeconds() - startedAt_ : 0.0;
}

double VideoPlayback::currentTime() const {
    const double at = base_ + elapsed();
    if (duration_ <= 0.0 || at < duration_) return at;
    if (!observesEnd_) return duration_;
    // Every end seeks the item back to its start; the rate is kept.
    const double fromEnd = at - duration_;
    return std::fmod(fromEnd, duration_);
}

}  // namespace ostrelle
