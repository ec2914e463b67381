#include "UrlFetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "Clock.h"

namespace platform {

namespace {

std::atomic<bool> g_allowLoopbackHttp{false};
std::atomic<bool> g_loopbackOnly{false};

bool allowed(const QUrl& url) {
    // Invalid URLs, missing hosts and any user info are refused, so an address carrying
    // credentials never passes.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && g_allowLoopbackHttp.load() && url.host() == QLatin1String("127.0.0.1");
}

// A program running under a relocated system root is under test: like the
// test programs themselves, it contacts nothing but 127.0.0.1.
bool underTest() {
    const char* root = std::getenv("OSTRELLE_ROOT");
    // Any non-empty OSTRELLE_ROOT counts; an empty value does not.
    return g_loopbackOnly.load() || (root && *root);
}

// Allowed, and within the test guard.
bool mayContact(const QUrl& url) {
    return allowed(url) && (!underTest() || url.host() == QLatin1String("127.0.0.1"));
}

FetchResult networkFetch(const std::string& address, const FetchPolicy& policy) {
    FetchResult result;
    // StrictMode leaves a malformed address invalid instead of repairing it, so the check refuses
    // it.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!mayContact(url)) {
        result.error = "address refused: " + address;
        return result;
    }
    QEventLoop loop;
    QNetworkAccessManager manager;
    // Replies are deleted by hand at the end so their status and error can still be read after the
    // loop.
    manager.setAutoDeleteReplies(false);
    QNetworkRequest request(url);
    // The clock scale stretches or shrinks the limit, 30 s at scale 1 giving 30000 ms; the 1 ms
    // floor keeps zero from meaning no timeout, and the one-hour cap keeps the value within an
    // int.
    const double seconds = std::max(0.001, policy.timeoutSeconds * Clock::timeScale());
    request.setTransferTimeout(int(std::min(seconds * 1000.0, 3.6e6)));
    // Under this policy each redirect waits until redirectAllowed is emitted, which happens only
    // when mayContact accepts the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    bool tooLarge = false, redirectRefused = false, timedOut = false;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        if (mayContact(target)) {
            emit reply->redirectAllowed();
        } else {
            redirectRefused = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // Bytes are gathered as they arrive, so an oversized body is stopped early instead of
        // after it has all been buffered.
        body += reply->readAll();
        if (std::size_t(body.size()) > policy.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The whole fetch, not only a stalled one, ends at the limit.
    Timer deadline(policy.timeoutSeconds, false, [&] {
        // The flag is set before the abort, so the error that follows is reported as a timeout.
        timedOut = true;
        reply->abort();
    });
    deadline.start();
    // The loop is skipped when the reply has already finished, since finished would not be emitted
    // again.
    if (!reply->isFinished()) loop.exec();
    // The timer is invalidated before the locals its callback captures go out of scope.
    deadline.invalidate();
    // Picks up data still buffered when finished fired; after a size or redirect abort the body is
    // discarded anyway.
    if (!tooLarge && !redirectRefused) body += reply->readAll();

    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The causes the handlers recorded are checked before reply->error(), which after an abort
    // only reports a cancelled operation.
    if (tooLarge) {
        result.error = "answer larger than " + std::to_string(policy.maxBytes) + " bytes";
    } else if (redirectRefused) {
        result.error = "redirect to an address that is not allowed";
    } else if (timedOut) {
        result.error = "no answer in time";
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString().toStdString();
    } else if (result.httpStatus != 200) {
        result.error = "HTTP status " + std::to_string(result.httpStatus);
    } else if (std::size_t(body.size()) > policy.maxBytes) {
        result.error = "answer larger than " + std::to_string(policy.maxBytes) + " bytes";
    } else {
        result.ok = true;
        result.body.assign(body.constData(), std::size_t(body.size()));
    }
    // Auto-delete is off, so the reply is deleted here; the manager and loop are destroyed on
    // return.
    delete reply;
    return result;
}

}  // namespace

FetchResult UrlFetcher::fetch(const std::string& url, const FetchPolicy& policy) {
    return networkFetch(url, policy);
}

bool UrlFetcher::isAllowedAddress(const std::string& url) {
    return allowed(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

bool UrlFetcher::mayContact(const std::string& url) {
    return platform::mayContact(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void UrlFetcher::setAllowPlainHttpToLoopback(bool allow) { g_allowLoopbackHttp = allow; }

void UrlFetcher::setLoopbackOnly(bool on) { g_loopbackOnly = on; }


}  // namespace platform
