#pragma once
// The updater's download: one address into one file, with progress and rate
// in the window's status line and bar, cancel and resume, and after a failed
// transfer a wait for the network and one resume by itself. Only addresses
// the fetcher allows are contacted (HTTPS with checked certificates, and no
// redirect away from them); an HTTP error status is a failed transfer.
//
// Main thread: every call and every transfer callback. The reconnect wait
// runs on a detached thread that hands its texts and the resume back to the
// main thread and ends quietly when this object is gone.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

namespace renquill {

inline constexpr const char* kDownloadFailedText = "Download Failed.";
inline constexpr const char* kDownloadCompleteText = "Download Complete.";
inline constexpr const char* kResumingDownloadText = "Resuming Download...";
inline constexpr const char* kNotConnectedRetryText = "Not connected to internet!";

class DownloadManager {
public:
    struct Services {
        // The install phase, once the whole file is there.
        std::function<void()> downloadFinished;
        // Asked from the reconnect thread.
        std::function<bool()> isConnectedToInternet;
        // Optional: told every status text as it is shown.
        std::function<void(const std::string&)> statusShown;
    };

    explicit DownloadManager(Services services);
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    void setTextField(QLabel* textField) { textField_ = textField; }
    void setPi(QProgressBar* pi) { pi_ = pi; }
    void setUrl(const std::string& url) { url_ = url; }
    void setOutputPath(const std::filesystem::path& path) { outputPath_ = path; }

    void startDownload();
    // YES cancels the running transfer and keeps what it received.
    void setAbort(bool abort);
    // Continues a cancelled transfer from its partial file; without one
    // (after a failure the partial file is gone) starts again from byte 0.
    void resumeDownload();

    std::uint64_t contentLength() const { return contentLength_; }
    std::uint64_t storedLength() const { return storedLength_; }
    std::uint64_t startByte() const { return startByte_; }
    bool abort() const;

private:
    struct Shared;

    void beginTransfer(std::uint64_t fromByte);
    void dropTransfer();
    // Writes what the reply holds; false when the transfer failed doing so.
    bool writeAvailable(QNetworkReply* reply);
    void abortLater(QNetworkReply* reply);
    void responseArrived(QNetworkReply* reply, std::uint64_t requestedFrom);
    void didReceiveResponse(std::int64_t expected);
    void willResumeWithResponse(std::int64_t expected, std::uint64_t fromByte);
    void willRedirect(std::int64_t expected);
    void didReceiveDataOfLength(std::uint64_t length);
    void didFail(const std::string& reason);
    void didFinish();
    static void resumeDownloadThread(std::shared_ptr<Shared> shared, std::function<bool()> connected);

    void setStatus(const std::string& text);
    void setBarIndeterminate();
    void setBarDeterminate(std::uint64_t maximum);
    void setBarValue(std::uint64_t value);
    void stopAndHideBar();

    Services s_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply* urlDownload_ = nullptr;
    int file_ = -1;
    bool responded_ = false;
    bool cancelled_ = false;  // the current transfer was cancelled: its partial file is resume data
    std::string url_;
    std::filesystem::path outputPath_;
    std::uint64_t contentLength_ = 0;
    std::uint64_t storedLength_ = 0;
    std::uint64_t startByte_ = 0;
    double startDate_ = 0;  // monotonic program seconds
    std::uint64_t barScale_ = 1;
    QLabel* textField_ = nullptr;
    QProgressBar* pi_ = nullptr;
};

}  // namespace renquill
