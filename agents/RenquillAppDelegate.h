#pragma once
// Renquill's controller: the updater. It quits Ostrelle, downloads the new
// version named in the tag store, checks the archive's signature, unpacks it
// beside the installed application, swaps the two in one step (the old one is
// removed only afterwards, so a failure always leaves an Ostrelle in place),
// carries the address file over, replaces its own copy in the product folder
// and on Finish starts the new Ostrelle. One window: a status line, a bar and
// one button whose title says what a press does.
//
// Main thread only, apart from the signature fetch and the download's
// reconnect wait, which hand their results back to it.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "UpdatePackage.h"
#include "Workspace.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace renquill {

class DownloadManager;

inline constexpr const char* kMainAppBundleIdentifier = "com.ZelvaneSoftware.Ostrelle";
inline constexpr const char* kTagZipLocation = "zip location";
inline constexpr const char* kTagHelperUpdate = "helper update";

// Status texts.
inline constexpr const char* kPreparingText = "Preparing...";
inline constexpr const char* kDownloadingText = "Downloading...";
inline constexpr const char* kNotConnectedText = "Not connected to Internet! Please reconnect and try again.";
inline constexpr const char* kNoLocationText = "Could not load location file!";
inline constexpr const char* kNoHelperRequirementText = "Could not get helper update requirement!";
inline constexpr const char* kMainAppStillRunningText = "Ostrelle did not quit! Please quit it and try again.";
inline constexpr const char* kRemovingHelperText = "Removing Helper...";
inline constexpr const char* kFileNotFoundText = "Downloaded File Not Found!";
inline constexpr const char* kVerifyingText = "Verifying...";
inline constexpr const char* kNotGenuineText = "Could not verify the update!";
inline constexpr const char* kUnpackingText = "Unpacking...";
inline constexpr const char* kCouldNotUnpackText = "Could not unpack!";
inline constexpr const char* kCopyingText = "Copying Files...";
inline constexpr const char* kUnableToRemoveText = "unable to remove app!";
inline constexpr const char* kUnableToPlaceText = "unable to place app!";
inline constexpr const char* kCompletedText = "Update Completed.";
inline constexpr const char* kPleaseStartText = "Please start Ostrelle.";

// What the updater needs from outside; the defaults are the real ones.
struct UpdaterEnvironment {
    // Renquill's own bundle; every folder it works in is the one holding it.
    std::filesystem::path bundlePath;
    std::function<void()> terminate;
    std::function<std::vector<platform::RunningApplication>(const std::string& bundleIdentifier)> runningApplications;
    // A normal quit request.
    std::function<bool(const platform::RunningApplication&)> requestQuit;
    // Blocks the calling thread for program seconds.
    std::function<void(double seconds)> sleep;
    std::function<bool()> isConnectedToInternet;
    std::function<bool(const std::filesystem::path& bundle)> launchApplication;
    // The Ed25519 key (32 raw bytes, base64) that update archives are signed with.
    std::string updatePublicKey;
    // Unpacking refuses an archive whose entries add up past this.
    std::uintmax_t maxUnpackedBytes = kMaxUnpackedBytes;
    // Optional: told every status text as it is shown.
    std::function<void(const std::string&)> statusShown;

    static UpdaterEnvironment real();
};

class AppDelegate : public platform::ApplicationDelegate {
public:
    AppDelegate();
    explicit AppDelegate(UpdaterEnvironment environment);
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }

    // The install phase, once the download is complete.
    void downloadFinished();
    void buttonCancelClicked();
    void cleanup();

    // The paths, from the folder that holds Renquill's bundle.
    std::filesystem::path bundleFolder() const;
    std::filesystem::path zipPath() const;
    std::filesystem::path unpackFolder() const;
    std::filesystem::path installedApplication() const;
    std::filesystem::path newApplication() const;

    QWidget* window() const { return window_.get(); }
    QLabel* textFieldProgress = nullptr;
    QProgressBar* progressIndicator = nullptr;
    QPushButton* buttonCancel = nullptr;
    DownloadManager* downloadManager() const { return DMgr.get(); }
    bool terminated() const { return terminated_; }

private:
    bool quitMainApplication();
    void fail(const char* text);
    void install(const std::string& signature, bool signatureFetched);
    void carryURLsFile();
    void replaceOwnCopy();
    void setStatus(const char* text);
    void setButtonTitle(const char* title);
    QString buttonTitle() const;
    void terminate();

    UpdaterEnvironment env_;
    bool awoken_ = false;
    bool terminated_ = false;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<DownloadManager> DMgr;
    std::filesystem::path outputPath;
    std::string downloadAddress_;
    bool helperUpdate = false;
    bool downloadFinished_ = false;
    bool abort = false;
    // Outlives this object in work handed to other threads.
    std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
};

}  // namespace renquill
