// The controller's deletion front door: it hands the work to the engine's
// FileDeleter and HelperToolClient and gives them the controller's flags, its
// pattern buffers and the live "File Deletion Option".
#include "AppDelegate.h"
#include "Threads.h"

namespace ostrelle {

int AppDelegate::fileDeletionOption() {
    // The live preset belongs to the main thread; a worker asks there.
    int option = 0;
    platform::performOnMainThread([&] { option = fileDeletionOptionOf(presets.dictGeneral); }, true);
    return option;
}

engine::HelperToolClient& AppDelegate::helperToolClient() {
    fileDeleter();
    return *helperToolClient_;
}

engine::FileDeleter& AppDelegate::fileDeleter() {
    std::call_once(deletionOnce_, [this] {
        if (!patternBuffers) patternBuffers = std::make_unique<engine::PatternBuffers>();
        helperToolClient_ = std::make_unique<engine::HelperToolClient>(helperOpsRunning, abortCleaning,
                                                                        [this] { return fileDeletionOption(); });
        helperToolClient_->setHelperToolCurrentVersionString(helperToolCurrentVersionString.value_or(""));
        fileDeleter_ = std::make_unique<engine::FileDeleter>(
            abortCleaning, helperOpsRunning, [this] { return fileDeletionOption(); },
            [this](const std::string& path) { helperToolClient_->deleteViaHelperTool(path); }, *patternBuffers);
    });
    return *fileDeleter_;
}

void AppDelegate::deleteFiles(const std::vector<std::string>& paths) { fileDeleter().deleteFiles(paths); }
void AppDelegate::simpleDeleteFiles(const std::vector<std::string>& paths) { fileDeleter().simpleDeleteFiles(paths); }
void AppDelegate::eraseFiles(const std::vector<std::string>& paths) { fileDeleter().eraseFiles(paths); }
void AppDelegate::fillFilePath(const std::string& path, std::uint64_t size) { fileDeleter().fillFilePath(path, size); }
bool AppDelegate::isDeletablePath(const std::string& path) { return fileDeleter().isDeletablePath(path); }
bool AppDelegate::isWriteDeletablePath(const std::string& path) { return fileDeleter().isWriteDeletablePath(path); }
void AppDelegate::deleteViaHelperTool(const std::string& path) { helperToolClient().deleteViaHelperTool(path); }
void AppDelegate::freeRAMViaHelperTool() { helperToolClient().freeRAMViaHelperTool(); }

const std::uint8_t* AppDelegate::fillBuffer(const std::uint8_t* buffer, std::uint32_t size, int method,
                                            int numPass) const {
    if (!patternBuffers) return nullptr;
    return engine::fillBuffer(*patternBuffers, buffer, size, method, numPass);
}

}  // namespace ostrelle
