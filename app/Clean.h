#pragma once
// The system clean: owns the clean's run flags (running, paused), its figures
// (issues and bytes fixed, issues left, the progress value, the requests
// recorded) and the body of its worker. The stop asked for is the deletion's
// `abortCleaning`, which every deletion routine also reads.
//
// clean() runs on the main thread: it prepares the run and hands it to the
// shared worker, whose thread walks the five categories in tree order, calls
// the delete routine of everything the user marked and moves the scan's counts
// of what it cleaned into the fixed figures. The counts moved are the scan's,
// not a measure of what was deleted: a deletion that fails is skipped by the
// deletion routines and the clean goes on with the next item.
//
// The result tree belongs to the main thread: the worker reads the marks and
// counts it needs there, waiting for them, and waits for each climb of the
// progress bar; every row, count and screen change it posts without waiting.
// Its last post ends the run on the main thread.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BrowserLeaves.h"
#include "PlistValue.h"

namespace ostrelle {

class RunWorker;

class Clean {
public:
    // Every hook runs on the main thread unless it says otherwise; rows are
    // the five category rows of the scan page in tree order.
    struct Needs {
        platform::PlistArray* tree = nullptr;  // the scan-result tree, main thread's
        RunWorker* worker = nullptr;
        browsers::BrowserCleaners* cleaners = nullptr;  // used on the worker thread
        // The clean's stop (the deletion's), and the scan's figures and flags
        // a clean reads or moves.
        std::atomic<bool>* abortCleaning = nullptr;
        std::atomic<bool>* scanRunning = nullptr;
        std::atomic<bool>* skipInternetIssues = nullptr;
        std::atomic<bool>* scheduledRun = nullptr;
        std::atomic<std::uint64_t>* issuesFound = nullptr;

        // Deletion, on the worker thread.
        std::function<void(const std::vector<std::string>& paths)> deleteFiles;
        std::function<void(const std::vector<std::string>& paths)> simpleDeleteFiles;
        std::function<void(const std::string& path, const std::string& why)> leaveInPlace;
        std::function<std::uint64_t()> filesLeftUnerased;

        // Starting a run.
        std::function<void()> noteFixClicked;
        std::function<void()> armQuitBrowsersAlert;
        std::function<void()> showCleaningPage;

        // During the run.
        std::function<bool()> autoQuitBrowsers;
        std::function<bool()> browserRunning;  // worker thread
        std::function<void()> showQuitBrowsersAlert;
        std::function<bool()> quitBrowsersAlertShown;
        std::function<void(const std::optional<std::string>& text, std::optional<float> ring)> showProgress;
        // The clean box's status text (empty: none) and bar.
        std::function<void(const QString& text)> showCleanText;
        std::function<void(int value)> showCleanProgress;
        std::function<void()> showInitializing;
        std::function<void()> stopInitializing;
        // A row's text and its picture.
        std::function<void(int row, const char* image, const QString& text)> setRow;
        std::function<void()> showEveryRowSkipped;
        // The clean box's title names the category.
        std::function<void(int row)> showStep;
        std::function<void(const QString& count)> showFixedCount;
        std::function<void(std::uint64_t issuesLeft)> showSideBarCounts;
        std::function<void()> pauseVideo;
        std::function<void()> resumeVideo;

        // The end.
        std::function<void()> showCleanedPage;
        std::function<void(std::uint64_t issuesLeft)> showSummary;
        std::function<void()> runEnded;
    };

    explicit Clean(Needs needs);
    Clean(const Clean&) = delete;
    Clean& operator=(const Clean&) = delete;

    // Main thread. A clean asked for while one runs changes nothing; one asked
    // for while the scan's run ends starts after it.
    void clean(const void* sender);
    // The worker's body (on the worker thread).
    void run();

    // A progress request: "DESCRIPTION" (the status text; empty keeps the text
    // shown) and "floatValue" (the target percentage as decimal text).
    static platform::PlistDict progressRequest(const std::string& text, int percent);
    // Main thread: shows the text and climbs the progress value to the target
    // one percent per 0.1 s (from 0 when the target is below it).
    void updateProgress(const platform::PlistDict& request);

    // Junk Files and Trash Files: their folders' entries go (worker thread).
    void deleteSystemData(const platform::PlistValue& root);

    // Run flags, read by any thread.
    std::atomic<bool>& running() { return running_; }
    // While set, the worker waits at its pause points (the quit flow).
    std::atomic<bool>& paused() { return paused_; }
    // Issues and bytes the last clean removed, and issues it left.
    std::atomic<std::uint64_t>& fixedCount() { return fixedCount_; }
    std::atomic<std::uint64_t>& fixedSize() { return fixedSize_; }
    std::atomic<std::uint64_t>& remaining() { return remaining_; }
    // The progress value, 0 to 100.
    std::atomic<int>& progressValue() { return progressValue_; }
    // The progress requests handled, in order (text, target), the latest
    // kRequestsKept only; and the cleans asked for, the latest kRequestsKept
    // only, so a long session does not grow them (main thread).
    std::vector<std::pair<std::string, int>>& progressRequests() { return progressRequests_; }
    std::vector<const void*>& requests() { return requests_; }
    static constexpr std::size_t kRequestsKept = 64;

private:
    RunWorker& worker() { return *needs_.worker; }
    // Runs `fn` on the main thread later, while this part lives.
    void post(std::function<void()> fn);

    Needs needs_;
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::atomic<std::uint64_t> fixedCount_{0};
    std::atomic<std::uint64_t> fixedSize_{0};
    std::atomic<std::uint64_t> remaining_{0};
    std::atomic<int> progressValue_{0};
    std::vector<std::pair<std::string, int>> progressRequests_;
    std::vector<const void*> requests_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
