#include "BrowserCleanerSet.h"

#include <utility>

namespace ostrelle {

BrowserCleanerSet::BrowserCleanerSet(ServicesFor servicesFor) : servicesFor_(std::move(servicesFor)) {}

browsers::SafariCleaner& BrowserCleanerSet::safariCleaner() {
    std::lock_guard lock(making_);
    if (!safari_)
        safari_ = std::make_unique<browsers::SafariCleaner>(sqlite_, servicesFor_(browsers::CookieBrowser::Safari));
    return *safari_;
}

browsers::FirefoxCleaner& BrowserCleanerSet::firefoxCleaner() {
    std::lock_guard lock(making_);
    if (!firefox_)
        firefox_ = std::make_unique<browsers::FirefoxCleaner>(sqlite_, servicesFor_(browsers::CookieBrowser::Firefox));
    return *firefox_;
}

browsers::ChromeCleaner& BrowserCleanerSet::chromeCleaner() {
    std::lock_guard lock(making_);
    if (!chrome_)
        chrome_ = std::make_unique<browsers::ChromeCleaner>(sqlite_, servicesFor_(browsers::CookieBrowser::Chrome));
    return *chrome_;
}

browsers::OperaCleaner& BrowserCleanerSet::operaCleaner() {
    std::lock_guard lock(making_);
    if (!opera_)
        opera_ = std::make_unique<browsers::OperaCleaner>(sqlite_, servicesFor_(browsers::CookieBrowser::Opera));
    return *opera_;
}

}  // namespace ostrelle
