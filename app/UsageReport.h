#pragma once
// The one-time usage report: how the first use went (click id of the
// download, version, whether the scan finished, whether the user went on to
// the results and to cleaning, how long the scan took) sent once per
// installation as a plain GET to the maker's site. These are its plain
// parts; the controller keeps the state and sends it (UsageReport.cpp).
#include <filesystem>
#include <string>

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

}  // namespace ostrelle
