/*
 * Each Lane holds its own stop flag and builds its own FileDeleter bound to that flag on its first
 * deletion call, while the clean uses the deleter made by fileDeleter() on abortCleaning_. Every
 * deleter shares the pattern buffers, helper client and helper running flag, each made once
 * through its own once_flag. Workers get the option through liveOption(), which asks the main
 * thread. If that read is given up, stopEveryRun() raises goingAway_ and abortCleaning_ and stops
 * every lane under the lanes mutex.
 */
#include "Deletion.h"

#include "Threads.h"

namespace ostrelle {

// A part's own way to the program's deletion: its stop is its own, the rest
// is the program's (the option, the helper tool, the buffers).
class Deletion::Lane final : public engine::DeletionFrontDoor {
public:
    explicit Lane(Deletion& door) : door_(door) {}

    void deleteFiles(const std::vector<std::string>& paths) override { deleter().deleteFiles(paths); }
    void simpleDeleteFiles(const std::vector<std::string>& paths) override { deleter().simpleDeleteFiles(paths); }
    void deleteEntries(engine::HeldFolder& folder, const std::vector<std::string>& names) override {
        deleter().deleteEntries(folder, names);
    }
    void simpleDeleteEntries(engine::HeldFolder& folder, const std::vector<std::string>& names) override {
        deleter().simpleDeleteEntries(folder, names);
    }
    void leaveInPlace(const std::string& path, const std::string& why) override { deleter().leaveInPlace(path, why); }
    std::uint64_t filesLeftUnerased() override { return deleter().filesLeftUnerased(); }
    std::vector<std::pair<std::string, std::string>> leftSince(std::uint64_t mark) override {
        return deleter().leftSince(mark);
    }
    void stop() override { stop_ = true; }
    void resume() override { stop_ = false; }
    void freeRAMViaHelperTool() override { door_.freeRAMViaHelperTool(); }
    bool helperOpsRunning() const override { return door_.helperOpsRunning(); }

    // The lane's deleter refers to this flag. It is declared before deleter_, so that deleter is
    // destroyed first.
    std::atomic<bool> stop_{false};

private:
    engine::FileDeleter& deleter() {
        // call_once lets concurrent workers share one deleter. A lane that never deletes never
        // makes one, nor the buffers or helper client it needs.
        std::call_once(once_, [this] { deleter_ = door_.makeDeleter(stop_); });
        return *deleter_;
    }

    Deletion& door_;
    std::once_flag once_;
    std::unique_ptr<engine::FileDeleter> deleter_;
};

Deletion::Deletion(Needs needs) : needs_(std::move(needs)) {}

Deletion::~Deletion() = default;

void Deletion::makePatternBuffers() {
    std::call_once(buffersOnce_, [this] { patternBuffers_ = std::make_unique<engine::PatternBuffers>(); });
}

engine::DeletionFrontDoor& Deletion::newLane() {
    std::lock_guard lock(lanesMutex_);
    // A std::list of unique_ptr keeps every returned reference valid while more lanes are added.
    // The mutex guards against stopEveryRun() reading the list from a worker.
    lanes_.push_back(std::make_unique<Lane>(*this));
    return *lanes_.back();
}

std::optional<int> Deletion::liveOption() {
    // The live preset belongs to the main thread; a worker asks there.
    int option = 0;
    const auto read = [&] {
        if (needs_.liveDeletionOption) option = needs_.liveDeletionOption();
    };
    if (!platform::performOnMainThreadUnlessGivenUp(read, needs_.giveUp)) {
        // Every routine looks at its stop before it touches its next item.
        stopEveryRun();
        return std::nullopt;
    }
    return option;
}

void Deletion::stopEveryRun() {
    // Both flags are set before the lock is taken, so the clean stops even while a newLane() call
    // holds the mutex.
    goingAway_ = true;
    abortCleaning_ = true;
    std::lock_guard lock(lanesMutex_);
    for (const std::unique_ptr<Lane>& lane : lanes_) lane->stop();
}

// On a given-up read the -1 comes back with abortCleaning_ already set, so its routines stop
// before their next item.
int Deletion::fileDeletionOption() { return liveOption().value_or(-1); }

void Deletion::deleteViaHelperTool(const std::string& path, const std::atomic<bool>& stop) {
    helperToolClient().deleteViaHelperTool(path, &stop);
}

engine::HelperToolClient& Deletion::helperToolClient() {
    std::call_once(clientOnce_, [this] {
        helperToolClient_ = std::make_unique<engine::HelperToolClient>(
            helperOpsRunning_, goingAway_, [this] { return liveOption(); }, needs_.helperServices);
        helperToolClient_->setHelperToolCurrentVersionString(needs_.helperToolVersion ? needs_.helperToolVersion()
                                                                                      : std::string());
    });
    return *helperToolClient_;
}

std::unique_ptr<engine::FileDeleter> Deletion::makeDeleter(std::atomic<bool>& stop) {
    makePatternBuffers();
    engine::HelperToolClient& client = helperToolClient();
    auto deleter = std::make_unique<engine::FileDeleter>(
        stop, helperOpsRunning_, [this] { return fileDeletionOption(); },
        [this, &stop](const std::string& path) { deleteViaHelperTool(path, stop); }, *patternBuffers_);
    // The client lives in helperToolClient_ as long as the part, so capturing it by reference
    // holds for each deleter.
    deleter->setHelperToolMissing([&client] { return client.couldNotBeInstalled(); });
    deleter->setHelperReason([&client] { return client.lastOperationReason(); });
    return deleter;
}

engine::FileDeleter& Deletion::fileDeleter() {
    // The clean's own deleter stops on abortCleaning_, which stop(), resume() and stopEveryRun()
    // set.
    std::call_once(deleterOnce_, [this] { fileDeleter_ = makeDeleter(abortCleaning_); });
    return *fileDeleter_;
}

const std::uint8_t* Deletion::fillBuffer(const std::uint8_t* buffer, std::uint32_t size, int method,
                                         int numPass) const {
    if (!patternBuffers_) return nullptr;
    return engine::fillBuffer(*patternBuffers_, buffer, size, method, numPass);
}

}  // namespace ostrelle
