#pragma once
// The one-time usage report: how the first use went (click id of the
// download, version, whether the scan finished, whether the user went on to
// the results and to cleaning, how long the scan took) sent once per
// installation as a plain GET to the maker's site: its plain parts, and the
// part that keeps the report's state and sends it.
//
// UsageReport runs on the main thread; the flag file and the report itself
// are fetched on threads of their own.
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RunFigures.h"
#include "UpdateCheck.h"

namespace ostrelle {

// Seconds as "hh:mm:ss", rounded half away from zero; hours wrap at 24.
std::string stringInProperDuration(double seconds);

// The click id from the text of the click-id file (the installer's file name).
std::string clickIdFromText(std::string text);
// The click id from the file: "" when it is missing, three blanks' worth of
// nothing when it cannot be read as ASCII.
std::string clickIdFromFile(const std::filesystem::path& file);
// ~/Library/Application Support/filePathQLX.txt
std::filesystem::path clickIdFile();

struct UsageReportValues {
    std::string clickid, version, scanstatus, clickedcontinue, clickedfix, scanduration;
};
// "<site>/lp1/masuccess.php?clickid=…&version=…&scanstatus=…&clickedcontinue=…
// &clickedfix=…&scanduration=…", each value percent-encoded on its own, so
// no value can add or change a parameter.
std::string usageReportAddress(const std::string& site, const UsageReportValues& values);

// Whether the flag file's content asks for the report to be sent at once.
bool flagFileSaysAlwaysLoad(const std::string& content);

class UsageReport : public QObject {
    Q_OBJECT

public:
    struct Needs {
        // The update server's addresses: the flag file lies in its folder.
        std::shared_ptr<UpdateAddresses> addresses;
        // The scan, whose last duration the report carries. Must outlive the part.
        const ScanFigures* scan = &ScanFigures::none();
    };

    explicit UsageReport(Needs needs);
    UsageReport(const UsageReport&) = delete;
    UsageReport& operator=(const UsageReport&) = delete;

    // Builds and sends the report unless it was sent in this installation.
    void loadWebView();
    // Sends it at once when the flag file asks, else queues it while unsent.
    void checkLoading();
    // checkLoading or loadWebView, unless the report went already.
    void checkLoadingUnlessSent();
    void loadWebViewUnlessSent();
    // Reads the update server's flag file (off the main thread); its answer
    // comes back through noteFlagFile.
    void checkfileOnSerwer();
    // The click id of the download that installed the application.
    std::string CLID() const;

    // A new window's start: nothing clicked, no flag file answer yet, and
    // sent or not as the tag store tells.
    void startOver(bool sentAlready);
    // The maker's site the report goes to.
    void setSite(std::string site) { site_ = std::move(site); }
    // "CFBundleShortVersionString" of the program's bundle, which the report carries.
    void setVersion(std::string version) { version_ = std::move(version); }
    // The flag file's answer: the report is to go at once.
    void noteFlagFile(bool alwaysLoad) { alwaysLoad_ = alwaysLoad; }
    // The user went on to the results ("Continue"), and to cleaning (Fix).
    void noteContinueClicked() { clickedcontinue_ = "1"; }
    void noteFixTaken() { clickedfix_ = "1"; }
    // A scan ended, completed or stopped.
    void noteScanOutcome(bool completed) { scanstatus_ = completed ? "1" : "0"; }

    // What the report holds: sent in this installation, the flag file's
    // answer, "1" once the user went on to the results and to cleaning, "1"
    // after a completed scan and "0" after a stopped one.
    bool alreadyLoaded() const { return alreadyLoaded_; }
    bool alwaysLoad() const { return alwaysLoad_; }
    const std::string& clickedContinue() const { return clickedcontinue_; }
    const std::string& clickedFix() const { return clickedfix_; }
    const std::string& scanStatus() const { return scanstatus_; }
    // How often checkLoading() and loadWebView() were called (a count, so that
    // it stays the same size however long the program runs).
    int checkLoadingCalls() const { return checkLoadingCalls_; }
    int loadWebViewCalls() const { return loadWebViewCalls_; }

signals:
    // The report went (once per installation): the tag store notes it.
    void sent();

private:
    Needs s_;
    std::string site_;
    std::string version_;
    bool alreadyLoaded_ = false;
    bool alwaysLoad_ = false;
    std::string clickedcontinue_ = "0";
    std::string clickedfix_ = "0";
    std::string scanstatus_;
    int checkLoadingCalls_ = 0;
    int loadWebViewCalls_ = 0;
    // Gone with this object: an answer or a call queued for later is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
