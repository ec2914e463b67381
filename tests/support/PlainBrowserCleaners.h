#pragma once
// The four browser cleaners over one SQLite and the default services, as a
// scan or a clean uses them, with nothing of the program around them.
#include "BrowserLeaves.h"
#include "ChromeCleaner.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "SQLite.h"
#include "SafariCleaner.h"

namespace testenv {

class PlainBrowserCleaners : public browsers::BrowserCleaners {
public:
    PlainBrowserCleaners()
        : safari_(sqlite_, services_), firefox_(sqlite_, services_), chrome_(sqlite_, services_),
          opera_(sqlite_, services_) {}
    browsers::SafariCleaner& safariCleaner() override { return safari_; }
    browsers::FirefoxCleaner& firefoxCleaner() override { return firefox_; }
    browsers::ChromeCleaner& chromeCleaner() override { return chrome_; }
    browsers::OperaCleaner& operaCleaner() override { return opera_; }

private:
    browsers::SQLite sqlite_;
    browsers::CleanerNeeds services_;
    browsers::SafariCleaner safari_;
    browsers::FirefoxCleaner firefox_;
    browsers::ChromeCleaner chrome_;
    browsers::OperaCleaner opera_;
};

}  // namespace testenv
