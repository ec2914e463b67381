#pragma once
// A deletion front door for tests: removes what it is handed (plainly, both
// ways, unless told otherwise), remembers what it was told to leave, and
// records its stops. Each behaviour can be replaced for one test.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DeletionFrontDoor.h"
#include "VolumeGround.h"

namespace testenv {

class FakeDeletionFrontDoor : public engine::DeletionFrontDoor {
public:
    using Paths = std::vector<std::string>;

    explicit FakeDeletionFrontDoor(bool startStopped = false) : stopped(startStopped) {}

    // What deleteFiles and simpleDeleteFiles do (any thread).
    std::function<void(const Paths&)> remove = [](const Paths& paths) {
        for (const std::string& path : paths) std::filesystem::remove_all(path);
    };
    std::function<void(const Paths&)> removePlainly;  // none: as remove
    std::function<std::uint64_t()> leftCount;         // none: the paths left in place so far

    void deleteFiles(const Paths& paths) override {
        if (remove) remove(paths);
    }
    void simpleDeleteFiles(const Paths& paths) override {
        if (removePlainly)
            removePlainly(paths);
        else if (remove)
            remove(paths);
    }
    // A held folder's entries go as their full paths do.
    void deleteEntries(engine::HeldFolder& folder, const Paths& names) override { deleteFiles(pathsIn(folder, names)); }
    void simpleDeleteEntries(engine::HeldFolder& folder, const Paths& names) override {
        simpleDeleteFiles(pathsIn(folder, names));
    }
    void leaveInPlace(const std::string& path, const std::string& why) override {
        std::lock_guard lock(mutex_);
        left_.emplace_back(path, why);
    }
    std::uint64_t filesLeftUnerased() override {
        if (leftCount) return leftCount();
        std::lock_guard lock(mutex_);
        return left_.size();
    }
    std::vector<std::pair<std::string, std::string>> leftSince(std::uint64_t mark) override {
        std::lock_guard lock(mutex_);
        if (mark >= left_.size()) return {};
        return {left_.begin() + std::ptrdiff_t(mark), left_.end()};
    }
    void stop() override {
        stopped = true;
        if (onStop) onStop();
    }
    void resume() override { stopped = false; }
    void freeRAMViaHelperTool() override {
        ++freeRAMAsked;
        if (onFreeRAM) onFreeRAM();
    }
    bool helperOpsRunning() const override { return helperRunning.load(); }

    std::atomic<bool> stopped{false};
    std::atomic<int> freeRAMAsked{0};
    std::atomic<bool> helperRunning{false};
    // What the helper tool's "purge" does, besides being counted.
    std::function<void()> onFreeRAM;
    // What a stop does besides (any thread).
    std::function<void()> onStop;

private:
    static Paths pathsIn(const engine::HeldFolder& folder, const Paths& names) {
        Paths paths;
        for (const std::string& name : names) paths.push_back(folder.path() + "/" + name);
        return paths;
    }

    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> left_;
};

}  // namespace testenv
