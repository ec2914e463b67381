#pragma once
// The four browsers' cleaners of the scan and the clean, each made on first
// use (by either worker) over the application's one SQLite wrapper, with the
// services the set gives each browser: the program's deletion, the path shown
// (on the watch of the run under way, else told by `pathShown`) and the
// cookie keep and delete lists, which live on the main thread. A
// clean's question for those lists waits for the main thread; once the
// program goes it is given up, and a keep question given up answers "keep".
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BrowserLeaves.h"
#include "ChromeCleaner.h"
#include "CookieListQuestions.h"
#include "DeletionFrontDoor.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "SQLite.h"
#include "SafariCleaner.h"

namespace ostrelle {

class ProgressWatch;

class BrowserCleanerSet final : public QObject, public browsers::BrowserCleaners {
    Q_OBJECT

public:
    struct Needs {
        // Plain or secure removal, and plain removal only (worker threads).
        // Must outlive the set.
        engine::DeletionFrontDoor* deletion = nullptr;
        // The progress watch of the runs' worker: while it watches, a
        // cleaner's latest path goes there. Must outlive the set.
        ProgressWatch* watch = nullptr;
        // The questions for the keep and delete lists (asked on the main
        // thread); none: nothing is kept. What answers them must outlive the
        // set.
        CookieListQuestions cookieLists;
        // Once set, the lists' questions give up instead of waiting for the
        // main thread, and so does a wait for a locked store. Must outlive
        // the set.
        const std::atomic<bool>* giveUp = nullptr;
        // Whether the run reading or cleaning the stores is stopping (a Stop,
        // a quit): a wait for a locked store ends then (the reading thread
        // asks). None: only giveUp ends it.
        std::function<bool()> runStopping;
    };

    explicit BrowserCleanerSet(Needs needs);
    BrowserCleanerSet(const BrowserCleanerSet&) = delete;
    BrowserCleanerSet& operator=(const BrowserCleanerSet&) = delete;
    ~BrowserCleanerSet() = default;

    browsers::SQLite& sqlite() { return sqlite_; }

    browsers::SafariCleaner& safariCleaner() override;
    browsers::FirefoxCleaner& firefoxCleaner() override;
    browsers::ChromeCleaner& chromeCleaner() override;
    browsers::OperaCleaner& operaCleaner() override;

signals:
    // A cleaner's latest path while no run watches (emitted on the cleaner's
    // thread; not waited for).
    void pathShown(const QString& path);

private:
    void showPath(const std::string& path);
    browsers::CleanerNeeds servicesFor(browsers::CookieBrowser browser);
    // Runs `fn` on the main thread, waiting; false when given up.
    bool onMain(std::function<void()> fn) const;

    Needs needs_;
    browsers::SQLite sqlite_;
    std::mutex making_;
    std::unique_ptr<browsers::SafariCleaner> safari_;
    std::unique_ptr<browsers::FirefoxCleaner> firefox_;
    std::unique_ptr<browsers::ChromeCleaner> chrome_;
    std::unique_ptr<browsers::OperaCleaner> opera_;
};

}  // namespace ostrelle
