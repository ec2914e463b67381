/*
 * Downloads one address into one file through a Qt network reply and mirrors its progress in a
 * label and a progress bar. beginTransfer opens the file and the request; the reply's signals then
 * go through responseArrived, which decides whether the answer starts, continues or replaces the
 * file, and writeAvailable. The transfer ends in didFinish or didFail. State the reconnect thread
 * needs lives in a separately owned Shared block, so that thread can outlive the manager. It
 * learns the manager is gone through a null owner and the abort flag.
 */
#include "DownloadManager.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Clock.h"
#include "Log.h"
#include "SizeText.h"
#include "Threads.h"
#include "UrlFetcher.h"

namespace renquill {

namespace fs = std::filesystem;

namespace {

// Seconds slept between two questions to the connection service while waiting to resume.
constexpr double kReconnectInterval = 5.0;
// A transfer that receives nothing for this long (program seconds) has failed.
constexpr double kStallSeconds = 60.0;

// The start offset of a "bytes N-M/T" range answer.
std::optional<std::uint64_t> rangeStart(const QByteArray& contentRange) {
    // Example: "bytes 100-199/200" has its dash at index 9, so mid(6, 3) yields 100.
    const QByteArray text = contentRange.trimmed();
    if (!text.startsWith("bytes ")) return std::nullopt;
    const qsizetype dash = text.indexOf('-');
    if (dash < 0) return std::nullopt;
    bool ok = false;
    const qulonglong start = text.mid(6, dash - 6).toULongLong(&ok);
    if (!ok) return std::nullopt;
    return std::uint64_t(start);
}

std::string sizeText(std::uint64_t bytes) { return engine::getFormattedStringForSize(bytes); }

}  // namespace

// Reached by the reconnect thread through a shared_ptr and by abortLater's queued call through a
// weak_ptr, so it outlives the manager.
struct DownloadManager::Shared {
    // Set by the user's Cancel (never cleared), and when the manager goes.
    std::atomic<bool> abort{false};
    // Main thread only: the manager, or null once it is gone.
    DownloadManager* owner = nullptr;
    // Held by the reconnect thread while it asks the connection service, and by the manager
    // as it goes: the owner's service is never called once the manager is gone.
    std::mutex serviceLock;
};

DownloadManager::DownloadManager(Services services)
    : s_(std::move(services)), shared_(std::make_shared<Shared>()), manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setAutoDeleteReplies(false);
    shared_->owner = this;
}

// Taking the lock waits for a connection-service call in progress to return; after it, the thread
// sees abort and never calls the service again.
DownloadManager::~DownloadManager() {
    dropTransfer();
    // The reconnect thread holds its own reference; it must not resume anything now.
    shared_->owner = nullptr;
    std::lock_guard<std::mutex> g(shared_->serviceLock);
    shared_->abort = true;
}

bool DownloadManager::abort() const { return shared_->abort; }

// ---- user actions

void DownloadManager::startDownload() {
    std::error_code ec;
    // A leftover file or link would make the O_CREAT | O_EXCL open in beginTransfer fail.
    if (fs::symlink_status(outputPath_, ec).type() != fs::file_type::not_found) fs::remove(outputPath_, ec);
    beginTransfer(0);
}

// Only true has an effect, and the abort flag is never cleared again.
void DownloadManager::setAbort(bool abort) {
    if (!abort) return;
    shared_->abort = true;
    if (!urlDownload_) return;
    // The file is closed but kept, and cancelled_ marks it as data resumeDownload may continue.
    cancelled_ = true;
    QNetworkReply* reply = urlDownload_;
    urlDownload_ = nullptr;
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
    if (file_ >= 0) ::close(file_);
    file_ = -1;
}

void DownloadManager::resumeDownload() {
    struct stat st {};
    // Read before dropTransfer. An empty or non-regular file is not worth a range request, so it
    // is deleted and the download restarts from byte 0 with all counters reset.
    const bool partial = cancelled_ && ::lstat(outputPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    dropTransfer();
    if (partial) {
        beginTransfer(std::uint64_t(st.st_size));
        return;
    }
    std::error_code ec;
    if (fs::symlink_status(outputPath_, ec).type() != fs::file_type::not_found) fs::remove(outputPath_, ec);
    storedLength_ = 0;
    contentLength_ = 0;
    startByte_ = 0;
    beginTransfer(0);
}

// ---- one transfer

void DownloadManager::dropTransfer() {
    if (urlDownload_) {
        QNetworkReply* reply = urlDownload_;
        urlDownload_ = nullptr;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    if (file_ >= 0) ::close(file_);
    file_ = -1;
}

void DownloadManager::beginTransfer(std::uint64_t fromByte) {
    dropTransfer();
    cancelled_ = false;
    responded_ = false;
    // A new transfer appends to a kept partial file, or creates the file
    // afresh; it never writes through a link.
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (fromByte ? O_APPEND : (O_CREAT | O_EXCL));
    file_ = ::open(outputPath_.c_str(), flags, 0644);
    if (file_ < 0) {
        didFail("cannot write " + outputPath_.string());
        return;
    }
    if (!platform::UrlFetcher::mayContact(url_)) {
        didFail("address refused: " + url_);
        return;
    }
    QNetworkRequest request(QUrl(QString::fromStdString(url_), QUrl::StrictMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The file is stored exactly as the server holds it.
    request.setRawHeader("Accept-Encoding", "identity");
    if (fromByte) request.setRawHeader("Range", "bytes=" + QByteArray::number(qulonglong(fromByte)) + "-");
    // Example: with a time scale of 1 the reply times out after 60000 ms without data. The floor
    // keeps it above zero, and the 3.6e6 ms cap keeps it within an int.
    const double stall = std::max(0.001, kStallSeconds * platform::Clock::timeScale());
    request.setTransferTimeout(int(std::min(stall * 1000.0, 3.6e6)));

    QNetworkReply* reply = manager_->get(request);
    urlDownload_ = reply;
    startDate_ = platform::Clock::monotonicSeconds();  // the transfer began

    // Under the user-verified policy a redirect is followed only when redirectAllowed is emitted.
    // Every handler first checks that the reply is still the current one, so signals from a
    // dropped reply do nothing.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl& target) {
        if (reply != urlDownload_) return;
        if (!platform::UrlFetcher::mayContact(target.toString().toStdString())) {
            abortLater(reply);  // the redirect is never allowed; the transfer fails
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        willRedirect(length.isValid() ? length.toLongLong() : -1);
        emit reply->redirectAllowed();
    });
    // Metadata can change more than once, for example per redirect hop; responseArrived keeps only
    // the first final answer.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply, fromByte] {
        if (reply == urlDownload_) responseArrived(reply, fromByte);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
        // Body bytes are written only after responseArrived accepted the answer, so the body of a
        // refused status never reaches the file.
        if (reply == urlDownload_ && responded_) writeAvailable(reply);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        if (reply != urlDownload_) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) return didFail(reply->errorString().toStdString());
        if (!responded_ || status < 200 || status > 299) return didFail("HTTP status " + std::to_string(status));
        // What is still buffered.
        if (!writeAvailable(reply)) return;
        didFinish();
    });
}

bool DownloadManager::writeAvailable(QNetworkReply* reply) {
    const QByteArray data = reply->readAll();
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(file_, data.constData() + done, std::size_t(data.size() - done));
        // An interrupted write is retried. A short write continues from where it stopped, and a
        // zero write counts as failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            didFail("cannot write " + outputPath_.string());
            return false;
        }
        done += n;
    }
    if (!data.isEmpty()) didReceiveDataOfLength(std::uint64_t(data.size()));
    return true;
}

void DownloadManager::responseArrived(QNetworkReply* reply, std::uint64_t requestedFrom) {
    if (responded_) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status <= 399) return;  // a redirect: the next answer counts
    // An error status fails the transfer: nothing of its body is stored.
    if (status != 200 && status != 206) return abortLater(reply);
    const QVariant lengthHeader = reply->header(QNetworkRequest::ContentLengthHeader);
    const std::int64_t expected = lengthHeader.isValid() ? lengthHeader.toLongLong() : -1;
    if (status == 206) {
        const std::optional<std::uint64_t> start = rangeStart(reply->rawHeader("Content-Range"));
        // Only the range asked for continues the kept file.
        if (!requestedFrom || !start || *start != requestedFrom) return abortLater(reply);
        responded_ = true;
        willResumeWithResponse(expected, *start);
        return;
    }
    responded_ = true;
    if (requestedFrom) {
        // The server sends the whole file again: it replaces the kept part.
        if (::ftruncate(file_, 0) != 0) {
            responded_ = false;
            return abortLater(reply);
        }
        storedLength_ = 0;
        startByte_ = 0;
        willResumeWithResponse(expected, 0);
        return;
    }
    didReceiveResponse(expected);
}

void DownloadManager::abortLater(QNetworkReply* reply) {
    // Not from inside the reply's own signal: it then finishes as a failure.
    std::weak_ptr<Shared> shared = shared_;
    // Deferred to the main loop and checked again there. A manager that is gone, or a reply
    // already replaced, is left alone.
    platform::dispatchAsyncMain([shared, reply] {
        const std::shared_ptr<Shared> alive = shared.lock();
        if (alive && alive->owner && alive->owner->urlDownload_ == reply) reply->abort();
    });
}

// ---- the transfer's steps

void DownloadManager::didReceiveResponse(std::int64_t expected) {
    if (expected == 0 || expected == -1) {
        contentLength_ = 0;
        setBarIndeterminate();
        return;
    }
    // Bytes already counted keep the earlier total and bar as they are.
    if (storedLength_ != 0) return;
    contentLength_ = std::uint64_t(expected);
    setBarDeterminate(contentLength_);
}

void DownloadManager::willResumeWithResponse(std::int64_t expected, std::uint64_t fromByte) {
    storedLength_ = fromByte;
    startByte_ = fromByte;
    if (expected > 0) {
        // On a real resume, expected is only the remainder, so the whole file's length read
        // earlier stays.
        if (fromByte == 0) contentLength_ = std::uint64_t(expected);
        setBarDeterminate(contentLength_);
    } else {
        setBarIndeterminate();
    }
    // The rate restarts with this answer, together with startByte_, so bytes kept from before do
    // not count toward it.
    startDate_ = platform::Clock::monotonicSeconds();
}

// Counts restart at the redirect's target. The redirect answer's own Content-Length, when given,
// seeds the bar.
void DownloadManager::willRedirect(std::int64_t expected) {
    storedLength_ = 0;
    contentLength_ = 0;
    setBarValue(0);
    if (expected > 0) {
        contentLength_ = std::uint64_t(expected);
        setBarDeterminate(contentLength_);
        setBarValue(0);
    } else {
        setBarIndeterminate();
    }
    startDate_ = platform::Clock::monotonicSeconds();
}

void DownloadManager::didReceiveDataOfLength(std::uint64_t length) {
    storedLength_ += length;
    const double elapsed = platform::Clock::monotonicSeconds() - startDate_;
    // Example: resumed at 1,000,000 bytes with 3,000,000 stored after 4 s gives 2,000,000 / 4 =
    // 500,000 bytes per second.
    const std::uint64_t bytes = startByte_ != 0 ? storedLength_ - startByte_ : storedLength_;
    const std::uint64_t rate = elapsed > 0 ? std::uint64_t(double(bytes) / elapsed) : 0;
    if (contentLength_ != 0) {
        setBarValue(storedLength_);
        setStatus("Received " + sizeText(storedLength_) + " of " + sizeText(contentLength_) + " (" + sizeText(rate) +
                  "/sec)");
    } else {
        setStatus("Received " + sizeText(storedLength_) + " of ? (" + sizeText(rate) + "/sec)");
    }
    setBarValue(storedLength_);
}

void DownloadManager::didFail(const std::string& reason) {
    platform::NSLog("Download failed: " + reason);
    dropTransfer();
    stopAndHideBar();
    setStatus(kDownloadFailedText);
    std::error_code ec;
    // The partial file is deleted, so the automatic resume that follows starts again from byte 0.
    if (fs::symlink_status(outputPath_, ec).type() != fs::file_type::not_found) fs::remove(outputPath_, ec);
    // Every failure starts one wait; after a Cancel it ends at once.
    platform::detachThread(
        [shared = shared_, connected = s_.isConnectedToInternet] { resumeDownloadThread(shared, connected); });
}

void DownloadManager::didFinish() {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    QNetworkReply* reply = urlDownload_;
    urlDownload_ = nullptr;
    if (reply) {
        // No abort here: the reply has already finished, and its signals are cut before it is
        // deleted.
        reply->disconnect();
        reply->deleteLater();
    }
    stopAndHideBar();
    setStatus(kDownloadCompleteText);
    if (s_.downloadFinished) s_.downloadFinished();
}

// ---- reconnecting

void DownloadManager::resumeDownloadThread(std::shared_ptr<Shared> shared, std::function<bool()> connected) {
    for (;;) {
        // Abort is checked before the sleep and again under the lock after it, so a Cancel or the
        // manager's destruction ends the loop without another service call.
        if (shared->abort) return;
        platform::Clock::sleepFor(kReconnectInterval);
        bool online = false;
        {
            std::lock_guard<std::mutex> g(shared->serviceLock);
            if (shared->abort) return;
            online = connected && connected();
        }
        // Once online, the status text and one resumeDownload are handed to the main thread and
        // the thread ends. Each call first checks that the manager still exists.
        if (online) {
            platform::performOnMainThread(
                [shared] {
                    if (shared->owner) shared->owner->setStatus(kResumingDownloadText);
                },
                true);
            platform::performOnMainThread(
                [shared] {
                    if (shared->owner) shared->owner->resumeDownload();
                },
                false);
            return;
        }
        // Offline: the notice is shown and the loop waits another interval.
        platform::performOnMainThread(
            [shared] {
                if (shared->owner) shared->owner->setStatus(kNotConnectedRetryText);
            },
            true);
    }
}

// ---- the window's controls

void DownloadManager::setStatus(const std::string& text) {
    if (textField_) textField_->setText(QString::fromStdString(text));
    if (s_.statusShown) s_.statusShown(text);
}

void DownloadManager::setBarIndeterminate() {
    if (!pi_) return;
    // With a range of 0 to 0 the maximum is 0, which setBarValue reads as busy and skips.
    pi_->setRange(0, 0);  // a busy bar animates by itself
}

void DownloadManager::setBarDeterminate(std::uint64_t maximum) {
    if (!pi_) return;
    // Keeps the maximum within an int. Example: 5,000,000,000 bytes gives a scale of 3 and a range
    // of 0 to 1,666,666,666; totals up to INT_MAX keep a scale of 1.
    barScale_ = maximum / std::uint64_t(INT_MAX) + 1;
    pi_->setRange(0, int(maximum / barScale_));
}

void DownloadManager::setBarValue(std::uint64_t value) {
    if (!pi_ || pi_->maximum() == 0) return;
    // The value is clamped so that a body longer than the announced length cannot push the bar
    // past its maximum.
    pi_->setValue(int(std::min<std::uint64_t>(value / barScale_, std::uint64_t(pi_->maximum()))));
}

void DownloadManager::stopAndHideBar() {
    if (!pi_) return;
    // A busy bar gets a real range first, so it stops animating before it is hidden.
    if (pi_->maximum() == 0) pi_->setRange(0, 1);
    pi_->hide();
}

}  // namespace renquill
