#pragma once
// Deletion as the system tools ask it: the helper tool's memory freeing,
// counted, with what the freeing does to the system played by `purged` (on
// the asking thread) and the helper's running flag set by the test. Nothing
// is deleted.
#include <atomic>
#include <functional>

#include "DeletionFrontDoor.h"

namespace toolstest {

class FakeDeletionFrontDoor : public engine::DeletionFrontDoor {
public:
    void deleteFiles(const std::vector<std::string>&) override {}
    void simpleDeleteFiles(const std::vector<std::string>&) override {}
    void leaveInPlace(const std::string&, const std::string&) override {}
    std::uint64_t filesLeftUnerased() override { return 0; }
    std::vector<std::pair<std::string, std::string>> leftSince(std::uint64_t) override { return {}; }
    void stop() override {}
    void resume() override {}
    void freeRAMViaHelperTool() override {
        ++purgeRequests;
        if (purged) purged();
    }
    bool helperOpsRunning() const override { return helperBusy.load(); }

    std::atomic<bool> helperBusy{false};
    int purgeRequests = 0;
    std::function<void()> purged;
};

}  // namespace toolstest
