#pragma once
// The program's deletion front door: plain removal or secure erasure of the
// paths every cleaner hands it, picked by the live "File Deletion Option", and
// the privileged helper tool for what the user may not remove. It owns the
// clean's stop flag, the helper's running flag, the six erase pattern buffers
// and the engine's FileDeleter and HelperToolClient (both made on first use).
//
// The part itself is the clean's front door (the clean and the browsers'
// cleaners it runs); every other part that deletes (a tool's clean, the
// update's cleanup) gets a lane of its own (newLane): the same option, helper
// tool and buffers, but its own stop and resume and its own count of what it
// left, so that one part's resume never takes back another's stop.
//
// The deletion methods run on the calling worker thread and block it; the
// option is read on the main thread, the worker waiting. A read given up (the
// program goes) stops every deletion routine of every lane before its next
// item: nothing is deleted on an option not read. The part is made and
// destroyed on the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DeletionFrontDoor.h"
#include "ErasePatterns.h"
#include "FileDeletion.h"
#include "HelperToolClient.h"

namespace ostrelle {

// The erase methods as the settings page lists them; an item's index is its
// method number.
inline constexpr const char* kFileDeletionMethodTitles[9] = {
    "Fast Zero Write (Wipes data with 0's(Zero))",
    "Random Write (Wipes data with random characters)",
    "DOD 5220.22.M (US Dept. of Defense Standard)",
    "N.A.V.S.O.- RLL (US Navy Standard)",
    "N.A.T.O. (North Atlantic Treaty Organization Standard)",
    "V.S.I.T.R. (German Standard)",
    "DOD 5200.28.M (US Dept. of Defense Standard)",
    "Peter Guttman Method",
    "Peter Guttman + (DoD 5220.22-M)",
};

class Deletion : public engine::DeletionFrontDoor {
public:
    struct Needs {
        // "File Deletion Option" of the live General preset (-1 plain removal,
        // 0 to 8 an erase method). Called on the main thread only.
        std::function<int()> liveDeletionOption;
        // The helper-tool version this build expects, read when the helper
        // client is made.
        std::function<std::string()> helperToolVersion;
        // How the helper tool is installed and reached.
        engine::HelperToolServices helperServices = engine::HelperToolServices::system();
        // Once set, a worker's read of the option gives up instead of
        // waiting for the main thread. Must outlive the part.
        const std::atomic<bool>* giveUp = nullptr;
    };

    explicit Deletion(Needs needs);
    ~Deletion();
    Deletion(const Deletion&) = delete;
    Deletion& operator=(const Deletion&) = delete;

    // A cancel of the clean: its deletion routines stop at their next item,
    // until resume(). The lanes go on.
    void stop() override { abortCleaning_ = true; }
    // The clean's deletions go ahead again (a stop left from an earlier clean
    // is dropped); a lane's stop stays.
    void resume() override { abortCleaning_ = false; }
    // Set by stop() (or by an option read given up), cleared by resume().
    const std::atomic<bool>& abortCleaning() const { return abortCleaning_; }
    // A front door of its own for a part that deletes apart from the clean,
    // living as long as this part (main thread).
    engine::DeletionFrontDoor& newLane();
    // True while a helper-tool operation runs (set on sending, cleared by its reply).
    bool helperOpsRunning() const override { return helperOpsRunning_.load(); }
    // The erase pattern buffers: none until made, then the same ones for the
    // rest of the part's life (the deleter made on first use erases with them).
    const std::unique_ptr<engine::PatternBuffers>& patternBuffers() const { return patternBuffers_; }
    void makePatternBuffers();

    // Removes or erases the paths by the current option; returns when no
    // helper operation is left running. Worker threads.
    void deleteFiles(const std::vector<std::string>& paths) override { fileDeleter().deleteFiles(paths); }
    void simpleDeleteFiles(const std::vector<std::string>& paths) override { fileDeleter().simpleDeleteFiles(paths); }
    void deleteEntries(engine::HeldFolder& folder, const std::vector<std::string>& names) override {
        fileDeleter().deleteEntries(folder, names);
    }
    void simpleDeleteEntries(engine::HeldFolder& folder, const std::vector<std::string>& names) override {
        fileDeleter().simpleDeleteEntries(folder, names);
    }
    void leaveInPlace(const std::string& path, const std::string& why) override { fileDeleter().leaveInPlace(path, why); }
    std::uint64_t filesLeftUnerased() override { return fileDeleter().filesLeftUnerased(); }
    std::vector<std::pair<std::string, std::string>> leftSince(std::uint64_t mark) override {
        return fileDeleter().leftSince(mark);
    }
    void fillFilePath(const std::string& path, std::uint64_t size) { fileDeleter().fillFilePath(path, size); }
    // The pass buffer of an erase method; nullptr before the buffers exist.
    const std::uint8_t* fillBuffer(const std::uint8_t* buffer, std::uint32_t size, int method, int numPass) const;
    // Hands one path to the helper tool with the option read now (nothing
    // is handed over when that read is given up).
    void deleteViaHelperTool(const std::string& path) { deleteViaHelperTool(path, abortCleaning_); }
    void freeRAMViaHelperTool() override { helperToolClient().freeRAMViaHelperTool(); }
    // The live option, read on the main thread (any thread may ask). Given
    // up, it is -1 and the deletions are stopped (abortCleaning).
    int fileDeletionOption();
    engine::HelperToolClient& helperToolClient();
    engine::FileDeleter& fileDeleter();

private:
    class Lane;
    // The live option; nothing when the read was given up.
    std::optional<int> liveOption();
    // A read given up: the clean and every lane stop.
    void stopEveryRun();
    // One path to the helper tool, the operation aborted while `stop` is set.
    void deleteViaHelperTool(const std::string& path, const std::atomic<bool>& stop);
    // A deleter whose routines stop on `stop` (which outlives it).
    std::unique_ptr<engine::FileDeleter> makeDeleter(std::atomic<bool>& stop);

    Needs needs_;
    std::atomic<bool> abortCleaning_{false};
    std::atomic<bool> helperOpsRunning_{false};
    // Set once an option read was given up: the helper tool is asked to
    // abort every operation from then on.
    std::atomic<bool> goingAway_{false};
    std::once_flag buffersOnce_;
    std::once_flag clientOnce_;
    std::once_flag deleterOnce_;
    std::unique_ptr<engine::PatternBuffers> patternBuffers_;
    std::mutex lanesMutex_;
    std::list<std::unique_ptr<Lane>> lanes_;
    // Both refer to the flags, buffers and lanes above, so they are declared
    // after them (the client goes first: the operations it still follows stop
    // looking at any run's stop).
    std::unique_ptr<engine::HelperToolClient> helperToolClient_;
    std::unique_ptr<engine::FileDeleter> fileDeleter_;
};

}  // namespace ostrelle
