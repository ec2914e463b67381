/*
 * Builds and sends the one-time usage report. The flag file fetch runs on a detached thread and
 * hands its answer back to the main thread. The report is sent by loadWebView, either at once when
 * the flag file asked for it or through a call posted to the main queue. Every deferred step holds
 * only a weak copy of alive_, so nothing reaches a destroyed report. alreadyLoaded_ is set as the
 * report goes out, which keeps later calls from sending it again.
 */
#include "UsageReport.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "Log.h"
#include "Paths.h"
#include "Threads.h"
#include "UpdateServer.h"
#include "UrlFetcher.h"

namespace fs = std::filesystem;

namespace ostrelle {

std::string stringInProperDuration(double seconds) {
    // Beyond the 32-bit range the count is meaningless: it reads as 0.
    const double rounded = std::round(seconds);
    // The rounded value is kept only when it is finite and inside the int32 range. For example,
    // 3725.4 rounds to 3725, which prints as "01:02:05" because %.2d pads each field to two
    // digits.
    const std::int32_t t = std::isfinite(rounded) && std::fabs(rounded) < 2147483647.0 ? std::int32_t(rounded) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", int((t / 3600) % 24), int((t / 60) % 60), int(t % 60));
    return text;
}

namespace {

void removeAll(std::string& text, const std::string& what) {
    // The search resumes at the erase point, so occurrences that the erase joins together are
    // removed too.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// The character `back` places from the end ("1" is the last), or 0 when the
// text is shorter.
char fromEnd(const std::string& text, std::size_t back) { return back <= text.size() ? text[text.size() - back] : 0; }

void dropLast(std::string& text, std::size_t count) { text.erase(text.size() - std::min(count, text.size())); }

}  // namespace

// Worked example: "ostrelle_abc123-1.pkg" loses "ostrelle" and ".pkg", giving "_abc123-1". Its
// second-to-last character is a dash, so "-1" is dropped, and then the leading underscore goes,
// leaving "abc123".
std::string clickIdFromText(std::string text) {
    removeAll(text, "ostrelle");
    removeAll(text, ".pkg");
    if (text.size() >= 2 && fromEnd(text, 2) == '-') dropLast(text, 2);
    // For example, "abc (12)" ends in ')' with '2' before it, and '(' is found four places from
    // the end. That leaves "abc ", and the blank is removed later.
    if (!text.empty() && text.back() == ')' && fromEnd(text, 2) != '(') {
        // A trailing number of one to three digits in parentheses.
        for (std::size_t back = 3; back <= 5; ++back) {
            if (fromEnd(text, back) == '(') {
                dropLast(text, back);
                break;
            }
        }
    }
    removeAll(text, " ");
    if (!text.empty() && text.front() == '_') text.erase(0, 1);
    if (text.size() >= 2 && text.back() == '-') dropLast(text, 2);
    if (text.size() >= 2 && text.back() == '(') dropLast(text, 2);
    return text;
}

fs::path clickIdFile() { return platform::applicationSupportDirectory() / "filePathQLX.txt"; }

std::string clickIdFromFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return "";
    std::string text;
    std::ifstream in(file, std::ios::binary);
    // A file name is short; a larger file is no click-id file.
    constexpr std::size_t kLimit = 4096;
    // Room for one byte past the limit, so that an oversized file shows up as a read longer than
    // kLimit.
    text.resize(kLimit + 1);
    if (in) {
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(std::size_t(in.gcount()));
    }
    // A short read sets eof, and that still counts as success. A file that failed to open is
    // neither good nor at eof, so it falls back to the blanks.
    bool ascii = in.good() || in.eof();
    ascii = ascii && text.size() <= kLimit;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    // Three blanks, which the space removal in clickIdFromText strips away.
    if (!ascii) text = "   ";
    return clickIdFromText(text);
}

std::string usageReportAddress(const std::string& site, const UsageReportValues& v) {
    const auto enc = [](const std::string& value) {
        return QByteArray::fromStdString(value).toPercentEncoding().toStdString();
    };
    // The site itself is not encoded; only the six values are.
    return site + "/lp1/masuccess.php?clickid=" + enc(v.clickid) + "&version=" + enc(v.version) +
           "&scanstatus=" + enc(v.scanstatus) + "&clickedcontinue=" + enc(v.clickedcontinue) +
           "&clickedfix=" + enc(v.clickedfix) + "&scanduration=" + enc(v.scanduration);
}

bool flagFileSaysAlwaysLoad(const std::string& content) { return content == "2"; }

// ---- the report's part

UsageReport::UsageReport(Needs needs) : s_(std::move(needs)) {}

void UsageReport::checkfileOnSerwer() {
    // Cleared before the fetch, so the report is not sent at once until a new answer says so. With
    // no base address it stays false.
    alwaysLoad_ = false;
    // Fetched off the main thread: an unreachable server never holds up
    // start-up. The answer comes back to the main thread.
    const std::optional<std::string> base = platform::updateBaseAddress(s_.addresses->get());
    if (!base) return;
    std::weak_ptr<bool> alive = alive_;
    platform::detachThread([this, alive, address = *base + "/xmlnet.dat"] {
        const platform::FetchResult flag = platform::UrlFetcher::fetch(address);
        if (!flag.ok) platform::NSLog("Usage report flag file: " + flag.error);
        const bool always = flag.ok && flagFileSaysAlwaysLoad(flag.body);
        platform::performOnMainThread(
            [this, alive, always] {
                // Dropped when the report is gone by the time the answer arrives.
                if (!alive.expired()) noteFlagFile(always);
            },
            false);
    });
}

void UsageReport::checkLoading() {
    ++checkLoadingCalls_;
    if (alwaysLoad_) {
        loadWebView();
    } else if (!alreadyLoaded_) {
        std::weak_ptr<bool> alive = alive_;
        // Deferred to a later turn of the main queue. Because loadWebView checks alreadyLoaded_
        // again, a queued call that comes after a send does nothing.
        platform::dispatchAsyncMain([this, alive] {
            if (!alive.expired()) loadWebView();
        });
    }
}

void UsageReport::checkLoadingUnlessSent() {
    if (!alreadyLoaded_) checkLoading();
}

void UsageReport::loadWebViewUnlessSent() {
    if (!alreadyLoaded_) loadWebView();
}

void UsageReport::startOver(bool sentAlready) {
    alwaysLoad_ = false;
    // The click flags return to "0". scanstatus_ and the call counts are kept.
    alreadyLoaded_ = sentAlready;
    clickedcontinue_ = "0";
    clickedfix_ = "0";
}

std::string UsageReport::CLID() const { return clickIdFromFile(clickIdFile()); }

void UsageReport::loadWebView() {
    ++loadWebViewCalls_;
    if (alreadyLoaded_) return;
    UsageReportValues v;
    v.clickid = CLID();
    v.version = version_;
    v.scanstatus = scanstatus_;
    v.clickedcontinue = clickedcontinue_;
    v.clickedfix = clickedfix_;
    v.scanduration = stringInProperDuration(s_.scan->scanDuration());
    const std::string address = usageReportAddress(site_, v);
    // The state is marked sent before the fetch, so the report counts as sent once whether or not
    // the request succeeds.
    emit sent();
    alreadyLoaded_ = true;
    // What the site answers is not looked at.
    platform::detachThread([address] {
        const platform::FetchResult sent = platform::UrlFetcher::fetch(address);
        if (!sent.ok) platform::NSLog("Usage report: " + sent.error);
    });
}

}  // namespace ostrelle
