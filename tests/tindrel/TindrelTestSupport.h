#pragma once
// What the Tindrel controller tests share: volumes of the test's own, quiet
// shell services, and a private session bus.
#include <atomic>
#include <cerrno>
#include <functional>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "FillIO.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "TindrelAppDelegate.h"

namespace tindreltest {

namespace fs = std::filesystem;

class FakeVolumes : public tindrel::VolumeSource {
public:
    std::vector<tindrel::MountedVolume> mountedVolumes() const override {
        std::lock_guard<std::mutex> lock(mutex);
        return volumes;
    }
    // A folder of the test standing for a mounted volume.
    void add(const std::string& name, std::uint64_t freeBytes, bool readOnly = false) {
        const fs::path path = testenv::scratch() / "Volumes" / name;
        fs::create_directories(path);
        std::lock_guard<std::mutex> lock(mutex);
        volumes.push_back({name, path, freeBytes, 10 * freeBytes + 1, 4096, "ext4", readOnly, false});
    }
    // The volume mounted at "/".
    void addStartup(const std::string& name, std::uint64_t freeBytes) {
        add(name, freeBytes);
        std::lock_guard<std::mutex> lock(mutex);
        volumes.back().startupVolume = true;
    }
    void unmountAll() {
        std::lock_guard<std::mutex> lock(mutex);
        volumes.clear();
    }
    mutable std::mutex mutex;
    std::vector<tindrel::MountedVolume> volumes;
};

inline toolkit::ShellServices quietServices(int* terminations) {
    toolkit::ShellServices services = toolkit::ShellServices::standard();
    services.ownBundlePath = [] { return testenv::scratch() / "Ostrelle.app/Contents/MacOS/Tindrel.app"; };
    services.launchApplication = [](const fs::path&) { return std::optional<pid_t>(); };
    services.openURL = [](const std::string&) { return true; };
    services.openMakerPage = [](int) {};
    services.terminate = [terminations] { ++*terminations; };
    return services;
}

// The real file calls, counted, with one write that waits until released
// (or until `releaseWhen` holds) and writes that may fail.
class GateIO : public tindrel::FillIO {
public:
    int createFile(int folderFd, const std::string& name) override { return real.createFile(folderFd, name); }
    ssize_t writeAt(int fd, const std::uint8_t* data, size_t length, off_t offset) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            firstBytes.push_back(length ? data[0] : 0);
        }
        const int count = ++writes;
        if (count == blockAt) {
            blocked = true;
            while (!released && !(releaseWhen && releaseWhen())) platform::Clock::sleepFor(1);
        }
        if (failFrom && count >= failFrom) {
            errno = EIO;
            return -1;
        }
        return real.writeAt(fd, data, length, offset);
    }
    int flush(int fd) override { return real.flush(fd); }
    int closeFile(int fd) override { return real.closeFile(fd); }
    int flushVolume(int folderFd) override { return real.flushVolume(folderFd); }
    // Never the real discard, which would reach the disk under the test's folder.
    int trimFreeSpace(int) override {
        if (trimErrno == 0) return 0;
        errno = trimErrno;
        return -1;
    }
    bool keptBackBytes(int, std::uint64_t* bytes) override {
        *bytes = keptBack;
        return true;
    }
    std::vector<std::uint8_t> bytes() {
        std::lock_guard<std::mutex> lock(mutex);
        return firstBytes;
    }

    tindrel::PosixFillIO real;
    std::atomic<int> writes{0};
    int blockAt = 0;  // 0: never
    int failFrom = 0;  // 0: never
    int trimErrno = 0;  // 0: the free blocks are discarded
    std::uint64_t keptBack = 0;
    std::atomic<bool> blocked{false}, released{false};
    std::function<bool()> releaseWhen;
    std::mutex mutex;
    std::vector<std::uint8_t> firstBytes;
};

// A bus address where nothing listens.
inline std::string noBus() { return "unix:path=" + (testenv::scratch() / "no-bus").string(); }

}  // namespace tindreltest
