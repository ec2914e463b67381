#pragma once
// A volume that goes away under a removal, played without mounting anything
// (the ground seam of VolumeGround.h): the folder `top` stands for the
// volume's mount point. Until unmount(), every folder at or below `top`
// answers the volume's ground and everything else the start-up volume's.
// unmount() does to the folders what a lazy unmount does: what `top` held
// moves aside (it stays on the volume, in aside()) and `top` is left empty,
// the mount point below; from then on a folder at or below `top` that is
// still there lies on the start-up volume, and one that is gone answers
// nothing. Any thread; the seam goes with the object.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "Paths.h"
#include "VolumeGround.h"

namespace testenv {

// The device `name` in the fixture's /dev (an empty file), named `label` as
// udev names a volume (disk/by-label, a space written \x20): an
// UnmountedVolume's source "/dev/NAME" is then known by that name.
inline void makeLabelledDevice(const std::string& name, const std::string& label) {
    const std::filesystem::path dev = platform::systemPath("/dev");
    std::filesystem::create_directories(dev / "disk/by-label");
    std::ofstream(dev / name).flush();
    std::string escaped;
    for (const char c : label) escaped += c == ' ' ? std::string("\\x20") : std::string(1, c);
    std::filesystem::create_symlink("../../" + name, dev / "disk/by-label" / escaped);
}

class UnmountedVolume {
public:
    // `source` is what the mount table would say is mounted at `top`.
    UnmountedVolume(std::filesystem::path top, std::string source)
        : top_(std::move(top)), aside_(top_.string() + ".volume"), source_(std::move(source)) {
        engine::setGroundProbe([this](const std::string& path) { return look(path); });
    }
    ~UnmountedVolume() { engine::setGroundProbe(nullptr); }
    UnmountedVolume(const UnmountedVolume&) = delete;
    UnmountedVolume& operator=(const UnmountedVolume&) = delete;

    // Called after each look at a folder's ground is answered, with how many
    // were answered so far: a removal looks at the folders it works in as it
    // begins, so the volume may go right after those.
    std::function<void(std::size_t looks)> afterLook;

    void unmount() {
        std::lock_guard lock(mutex_);
        if (unmounted_) return;
        std::filesystem::rename(top_, aside_);
        std::filesystem::create_directory(top_);
        unmounted_ = true;
    }
    bool unmounted() const {
        std::lock_guard lock(mutex_);
        return unmounted_;
    }
    // What the volume holds once it is unmounted.
    const std::filesystem::path& aside() const { return aside_; }

private:
    std::optional<engine::VolumeGround> look(const std::string& path) {
        const std::optional<engine::VolumeGround> answer = groundNow(path);
        const std::size_t looks = ++looks_;
        if (afterLook) afterLook(looks);
        return answer;
    }
    std::optional<engine::VolumeGround> groundNow(const std::string& path) const {
        std::lock_guard lock(mutex_);
        std::error_code ec;
        const bool there = std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
        engine::VolumeGround startup;
        startup.mount = {0x801, 1, true};
        startup.mountPoint = "/";
        startup.source = "/dev/sda1";
        if (!platform::isPathInside(path, top_) || unmounted_) {
            if (!there) return std::nullopt;
            return startup;
        }
        engine::VolumeGround volume;
        volume.mount = {0x811, 77, true};
        volume.mountPoint = top_.string();
        volume.source = source_;
        return volume;
    }

    const std::filesystem::path top_;
    const std::filesystem::path aside_;
    const std::string source_;
    mutable std::mutex mutex_;
    bool unmounted_ = false;
    std::atomic<std::size_t> looks_{0};
};

}  // namespace testenv
