/*
 * Keeps the address dictionary behind a mutex and runs the update check as a straight line of
 * fetches. Each failure returns early through failed(), which logs the reason and records it.
 * runUpdateCheck first reads the server's address file, adopting it and writing it into the bundle
 * when its version entry differs. It then looks up the installed version in update.plist, compares
 * the offer with it, and confirms the offered folder's Info.plist before reporting an offer. The
 * dictionary is copied out under the lock, so the check works on a snapshot while other threads
 * may set a new one.
 */
#include "UpdateCheck.h"

#include "Log.h"
#include "PlistValue.h"
#include "UrlFetcher.h"
#include "Versions.h"

namespace fs = std::filesystem;

namespace ostrelle {

using platform::URLsDictionary;

platform::URLsDictionary UpdateAddresses::get() const {
    // Returns a copy made under the lock, so no caller holds a reference into the guarded map.
    std::lock_guard<std::mutex> lock(mutex_);
    return urls_;
}

void UpdateAddresses::set(URLsDictionary urls) {
    std::lock_guard<std::mutex> lock(mutex_);
    urls_ = std::move(urls);
}

fs::path UpdateAddresses::fileInBundle(const fs::path& bundlePath) {
    return bundlePath / "Contents" / "Resources" / "URLs.dat";
}

void UpdateAddresses::loadFromBundle(const fs::path& bundlePath) {
    // A file that does not read leaves the previous dictionary in place.
    if (auto urls = platform::readURLsDat(fileInBundle(bundlePath))) set(std::move(*urls));
}

namespace {

UpdateCheckResult failed(std::string why) {
    platform::NSLog("Update check: " + why);
    UpdateCheckResult result;
    result.failure = std::move(why);
    return result;
}

// A property-list dictionary fetched from the server; nothing when the
// fetch fails or the answer is not a non-empty dictionary.
std::optional<platform::PlistDict> fetchDictionary(const std::string& address, std::string* why) {
    const platform::FetchResult fetched = platform::UrlFetcher::fetch(address);
    if (!fetched.ok) {
        *why = address + ": " + fetched.error;
        return std::nullopt;
    }
    platform::PlistError error;
    auto value = platform::plistFromBytes(fetched.body, &error);
    // An empty dictionary is refused just like a non-dictionary, and the parse message is added
    // only when there is one.
    if (!value || !value->isDict() || value->dict()->empty()) {
        *why = address + ": not a dictionary" + (error.message.empty() ? "" : " (" + error.message + ")");
        return std::nullopt;
    }
    return *value->dict();
}

std::optional<std::string> stringValue(const platform::PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    // A missing key and a non-string value both give nothing.
    if (it == dict.end() || !it->second.isString()) return std::nullopt;
    return it->second.toString();
}

}  // namespace

UpdateCheckResult runUpdateCheck(UpdateAddresses& addresses, const fs::path& bundlePath) {
    URLsDictionary local = addresses.get();
    std::optional<std::string> base = platform::updateBaseAddress(local);
    if (!base) return failed("no usable update folder in URLs.dat");

    // The server's address file.
    const platform::FetchResult fetchedURLs = platform::UrlFetcher::fetch(*base + "/URLs.dat");
    if (!fetchedURLs.ok) return failed(*base + "/URLs.dat: " + fetchedURLs.error);
    const std::optional<URLsDictionary> server = platform::decodeURLsDat(fetchedURLs.body);
    if (!server || server->empty()) return failed("the server's URLs.dat is not a dictionary of texts");
    const auto localVersion = local.find(platform::kURLsDatVersion);
    const auto serverVersion = server->find(platform::kURLsDatVersion);
    // A version entry missing on either side counts as different, so the server's file is adopted.
    if (localVersion == local.end() || serverVersion == server->end() ||
        localVersion->second != serverVersion->second) {
        // A new folder is taken only when it is an HTTPS address.
        std::optional<std::string> newBase = platform::updateBaseAddress(*server);
        if (!newBase) return failed("the server's URLs.dat names no usable HTTPS update folder");
        // The new addresses are adopted in memory before the bundle file is checked, so a later
        // failure to write the file still leaves them in use for later checks.
        addresses.set(*server);
        base = newBase;
        const fs::path file = UpdateAddresses::fileInBundle(bundlePath);
        std::error_code ec;
        if (!fs::exists(file, ec)) return failed("no URLs.dat in the bundle to replace");
        if (!platform::writeURLsDat(*server, file)) return failed("could not write " + file.string());
    }

    // The installed version.
    const auto info = platform::plistFromFile(bundlePath / "Contents" / "Info.plist");
    if (!info || !info->isDict() || info->dict()->empty()) return failed("the bundle's Info.plist cannot be read");
    // update.plist is keyed by installed version: its entry under this string names the version
    // offered to it.
    const std::string installed = stringValue(*info->dict(), "CFBundleShortVersionString").value_or("");

    // The version offered to it.
    std::string why;
    const auto offers = fetchDictionary(*base + "/update.plist", &why);
    if (!offers) return failed(why);
    const std::optional<std::string> offered = stringValue(*offers, installed.c_str());
    if (!offered) return failed("update.plist offers nothing to version " + installed);
    // compareVersions gives nothing when either string does not parse; otherwise its sign orders
    // offered against installed, and zero or less means there is nothing newer.
    const std::optional<int> order = platform::compareVersions(*offered, installed);
    if (!order) return failed("update.plist offers \"" + *offered + "\", which is no version");
    if (*order <= 0) {
        UpdateCheckResult result;
        result.outcome = UpdateCheckResult::Outcome::UpToDate;
        return result;
    }

    // The offered version's own Info.plist must name it.
    const std::string folder = *base + "/" + *offered;
    const auto offeredInfo = fetchDictionary(folder + "/Info.plist", &why);
    if (!offeredInfo) return failed(why);
    // The comparison is made against the optional, so a missing or non-string value never equals
    // the offer.
    if (stringValue(*offeredInfo, "CFBundleShortVersionString") != offered)
        return failed("the Info.plist of version " + *offered + " names another version");

    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::Offered;
    result.offer.version = *offered;
    result.offer.releaseNote = stringValue(*offeredInfo, "releaseNote");
    result.offer.helperToolVersion = stringValue(*offeredInfo, "HTVersion");
    result.offer.zipLocation = folder + "/Ostrelle.zip";
    return result;
}

}  // namespace ostrelle
