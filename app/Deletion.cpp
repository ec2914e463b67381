#include "Deletion.h"

#include "Threads.h"

namespace ostrelle {

Deletion::Deletion(Needs needs) : needs_(std::move(needs)) {}

Deletion::~Deletion() = default;

void Deletion::makePatternBuffers() {
    std::call_once(buffersOnce_, [this] { patternBuffers_ = std::make_unique<engine::PatternBuffers>(); });
}

std::optional<int> Deletion::liveOption() {
    // The live preset belongs to the main thread; a worker asks there.
    int option = 0;
    const auto read = [&] {
        if (needs_.liveDeletionOption) option = needs_.liveDeletionOption();
    };
    if (!platform::performOnMainThreadUnlessGivenUp(read, needs_.giveUp)) {
        // Every routine looks at the stop before it touches its next item.
        abortCleaning_ = true;
        return std::nullopt;
    }
    return option;
}

int Deletion::fileDeletionOption() { return liveOption().value_or(-1); }

void Deletion::deleteViaHelperTool(const std::string& path) { helperToolClient().deleteViaHelperTool(path); }

engine::HelperToolClient& Deletion::helperToolClient() {
    fileDeleter();
    return *helperToolClient_;
}

engine::FileDeleter& Deletion::fileDeleter() {
    std::call_once(deleterOnce_, [this] {
        makePatternBuffers();
        helperToolClient_ = std::make_unique<engine::HelperToolClient>(
            helperOpsRunning_, abortCleaning_, [this] { return liveOption(); }, needs_.helperServices);
        helperToolClient_->setHelperToolCurrentVersionString(needs_.helperToolVersion ? needs_.helperToolVersion()
                                                                                      : std::string());
        fileDeleter_ = std::make_unique<engine::FileDeleter>(
            abortCleaning_, helperOpsRunning_, [this] { return fileDeletionOption(); },
            [this](const std::string& path) { deleteViaHelperTool(path); }, *patternBuffers_);
        fileDeleter_->setHelperToolMissing([this] { return helperToolClient_->couldNotBeInstalled(); });
        fileDeleter_->setHelperReason([this] { return helperToolClient_->lastOperationReason(); });
    });
    return *fileDeleter_;
}

const std::uint8_t* Deletion::fillBuffer(const std::uint8_t* buffer, std::uint32_t size, int method,
                                         int numPass) const {
    if (!patternBuffers_) return nullptr;
    return engine::fillBuffer(*patternBuffers_, buffer, size, method, numPass);
}

}  // namespace ostrelle
