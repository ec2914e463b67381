#pragma once
// The four browsers' cleaners of the scan and the clean, each made on first
// use (by either worker) over the application's one SQLite wrapper, with the
// services the controller gives each browser.
#include <functional>
#include <memory>
#include <mutex>

#include "BrowserLeaves.h"
#include "ChromeCleaner.h"
#include "CookieLists.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "SQLite.h"
#include "SafariCleaner.h"

namespace ostrelle {

class BrowserCleanerSet final : public browsers::BrowserCleaners {
public:
    using ServicesFor = std::function<browsers::CleanerServices(browsers::CookieBrowser)>;

    explicit BrowserCleanerSet(ServicesFor servicesFor);
    BrowserCleanerSet(const BrowserCleanerSet&) = delete;
    BrowserCleanerSet& operator=(const BrowserCleanerSet&) = delete;
    ~BrowserCleanerSet() = default;

    browsers::SQLite& sqlite() { return sqlite_; }

    browsers::SafariCleaner& safariCleaner() override;
    browsers::FirefoxCleaner& firefoxCleaner() override;
    browsers::ChromeCleaner& chromeCleaner() override;
    browsers::OperaCleaner& operaCleaner() override;

private:
    ServicesFor servicesFor_;
    browsers::SQLite sqlite_;
    std::mutex making_;
    std::unique_ptr<browsers::SafariCleaner> safari_;
    std::unique_ptr<browsers::FirefoxCleaner> firefox_;
    std::unique_ptr<browsers::ChromeCleaner> chrome_;
    std::unique_ptr<browsers::OperaCleaner> opera_;
};

}  // namespace ostrelle
