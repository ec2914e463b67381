/*
 * Makes the four browsers' cleaners on first use, all over the one SQLite wrapper, and hands each
 * the services built by servicesFor. Deletion calls go straight to the deletion front door. A path
 * goes to the run's watch while it watches, otherwise out through pathShown. Cookie-list questions
 * and refreshes are sent to the main thread through onMain, which stops waiting once giveUp is
 * set. The wrapper's stop test, set in the constructor, ends a wait for a locked store on giveUp
 * or on runStopping.
 */
#include "BrowserCleanerSet.h"

#include <utility>

#include "DisplayName.h"
#include "ProgressWatch.h"
#include "Threads.h"

namespace ostrelle {

BrowserCleanerSet::BrowserCleanerSet(Needs needs) : needs_(std::move(needs)) {
    // The test captures copies of the flag pointer and the function, not `this`; either one left
    // unset is skipped.
    sqlite_.setStopped([giveUp = needs_.giveUp, runStopping = needs_.runStopping] {
        return (giveUp && giveUp->load()) || (runStopping && runStopping());
    });
}

bool BrowserCleanerSet::onMain(std::function<void()> fn) const {
    return platform::performOnMainThreadUnlessGivenUp(std::move(fn), needs_.giveUp);
}

void BrowserCleanerSet::showPath(const std::string& path) {
    // A run under watch shows its latest path on the watch's timer.
    if (needs_.watch && needs_.watch->watching()) {
        needs_.watch->progress().setText(path);
        return;
    }
    emit pathShown(platform::displayNameText(path));
}

browsers::CleanerNeeds BrowserCleanerSet::servicesFor(browsers::CookieBrowser browser) {
    browsers::CleanerNeeds services;
    // Without a deletion front door both delete services stay empty.
    if (engine::DeletionFrontDoor* deletion = needs_.deletion) {
        services.deleteFiles = [deletion](const std::vector<std::string>& paths) { deletion->deleteFiles(paths); };
        services.simpleDeleteFiles = [deletion](const std::vector<std::string>& paths) {
            deletion->simpleDeleteFiles(paths);
        };
    }
    services.showPath = [this](const std::string& path) { showPath(path); };
    const CookieListQuestions& lists = needs_.cookieLists;
    // Without a keep-list question the refresh is not wired either, even when one is given.
    if (!lists.allowedListContains) return services;
    services.allowedListContains = [this, ask = lists.allowedListContains, browser](const std::string& domain) {
        // Given up, the cookie stays: nothing is deleted on a question not answered.
        bool kept = true;
        onMain([&] { kept = ask(browser, domain); });
        return kept;
    };
    if (lists.refresh)
        services.refreshCookiesList = [this, refresh = lists.refresh, browser] {
            onMain([refresh, browser] { refresh(browser); });
        };
    return services;
}

browsers::SafariCleaner& BrowserCleanerSet::safariCleaner() {
    // The lock lets either worker call first while only one cleaner is made; later calls return
    // that same cleaner.
    std::lock_guard lock(making_);
    if (!safari_)
        safari_ = std::make_unique<browsers::SafariCleaner>(sqlite_, servicesFor(browsers::CookieBrowser::Safari));
    return *safari_;
}

browsers::FirefoxCleaner& BrowserCleanerSet::firefoxCleaner() {
    std::lock_guard lock(making_);
    if (!firefox_)
        firefox_ = std::make_unique<browsers::FirefoxCleaner>(sqlite_, servicesFor(browsers::CookieBrowser::Firefox));
    return *firefox_;
}

browsers::ChromeCleaner& BrowserCleanerSet::chromeCleaner() {
    std::lock_guard lock(making_);
    if (!chrome_)
        chrome_ = std::make_unique<browsers::ChromeCleaner>(sqlite_, servicesFor(browsers::CookieBrowser::Chrome));
    return *chrome_;
}

browsers::OperaCleaner& BrowserCleanerSet::operaCleaner() {
    std::lock_guard lock(making_);
    if (!opera_)
        opera_ = std::make_unique<browsers::OperaCleaner>(sqlite_, servicesFor(browsers::CookieBrowser::Opera));
    return *opera_;
}

}  // namespace ostrelle
