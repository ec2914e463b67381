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
        // "CFBundleShortVersionString" of the bundle.
        std::function<std::string()> version;
        // How long the last scan lasted in program seconds.
        std::function<double()> scanDuration;
        // Notes in the tag store that the report went (kTagDetailSent).
        std::function<void()> markSent;
    };

    explicit UsageReport(Needs needs);
    UsageReport(const UsageReport&) = delete;
    UsageReport& operator=(const UsageReport&) = delete;

    // Builds and sends the report unless it was sent in this installation.
    void loadWebView();
    // Sends it at once when the flag file asks, else queues it while unsent.
    void checkLoading();
    // Reads the update server's flag file (off the main thread); sets alwaysLoad.
    void checkfileOnSerwer();
    // The click id of the download that installed the application.
    std::string CLID() const;

    // The maker's site the report goes to.
    std::string site;
    // Sent in this installation (read from the tag store at window set-up).
    bool alreadyLoaded = false;
    // The flag file asks for the report at once.
    bool alwaysLoad = false;
    // "1" once the user went on to the results, and to cleaning.
    std::string clickedcontinue = "0";
    std::string clickedfix = "0";
    // The user's Fix was taken: a clean started.
    void noteFixTaken() { clickedfix = "1"; }
    // "1" after a completed scan, "0" after an aborted one.
    std::string scanstatus;
    // How often checkLoading() and loadWebView() were called (a count, so that
    // it stays the same size however long the program runs).
    int checkLoadingCalls = 0;
    int loadWebViewCalls = 0;

private:
    Needs s_;
    // Gone with this object: an answer or a call queued for later is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
