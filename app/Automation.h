#pragma once
// Scripted whole-program runs. With OSTRELLE_AUTOMATION_REPORT set to a file
// when the program starts, the start-up scan is followed by a clean with the
// marks as the scan left them, then by a second scan, and the program quits as
// on a quit request. After each of the three runs the result tree is appended
// to the file, one line per node:
//
//   <run> TAB <path> TAB <mark> TAB <count> TAB <bytes>
//
// where <run> is "scan" or "clean" and <path> joins the node's description
// to those of its parents with "/" ("Internet Issues/Safari Issues/Cookies").
// A node a store of which could not be read adds
//
//   <run>:not read TAB <path> TAB <why>
//
// and the texts the System Scan page shows after the run follow the tree,
// one line each (a text's line breaks written as " | "):
//
//   <run>:page TAB <name> TAB <text>
//
// Each run closes with the line "end <run>". The line "done" comes last.
// Nothing of this runs without the variable: it exists for the end-to-end
// tests, which cannot click in another process.
//
// Main thread only.
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PlistValue.h"
#include "RunFigures.h"

namespace ostrelle {

class RunWorker;

class Automation : public QObject {
    Q_OBJECT

public:
    struct Needs {
        // The scan result tree as the runs leave it.
        const platform::PlistArray* scanResults = nullptr;
        // A scan or a clean is still under way while the shared worker or
        // either run says so (none: never).
        const RunWorker* worker = nullptr;
        const ScanFigures* scan = &ScanFigures::none();
        const CleanFigures* clean = &CleanFigures::none();
        // Ends the application as on a quit request.
        std::function<void()> terminate;
        // The page's texts after a run, each with its name (none: no lines).
        std::function<std::vector<std::pair<std::string, std::string>>()> pageTexts;
    };

    explicit Automation(Needs needs);
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    // The report file named by OSTRELLE_AUTOMATION_REPORT; empty when unset.
    static std::filesystem::path reportFromEnvironment();
    // Start-up: the runs are reported to `file` (nothing happens while it is empty).
    void setReport(std::filesystem::path file) { report_ = std::move(file); }
    // Called after every scan and clean run has ended.
    void runEnded(bool wasClean);
    void scanEnded() { runEnded(false); }
    void cleanEnded() { runEnded(true); }

signals:
    // The next run of the script is due.
    void cleanAsked(const void* sender);
    void scanAsked(const void* sender);

private:
    bool workRunning() const;

    Needs s_;
    std::filesystem::path report_;
    int runsSeen_ = 0;
    // Gone with this object: a call queued for later is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
