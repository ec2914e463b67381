#pragma once
// The main window's description of the computer: its name, model, processor,
// cores, memory with disk size, and system version, picked out of the system
// profiler's XML reports. The profiler is our own stand-in program in the
// bundle; its reports are read through a pipe. No widget here: the
// controller's information thread sets the six fields from these texts.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ostrelle {

inline constexpr const char* kNotDetected = "Not Detected!";

// The value after the first "<key>key</key>" of a report, in document order:
// its text, or "Not Detected!" when that is empty. Nothing when the key is
// absent or the report is not well-formed XML.
std::optional<std::string> profileReportValue(const std::string& report, const std::string& key);

// The "size" of the first device of the first controller that has one in a
// SATA report, or "NA".
std::string diskSizeFromReport(const std::string& report);

struct SystemInformationTexts {
    std::string computerName, computerModel, cpuType, cpuCores, ramSize, osVersion;
};

// The six texts from the two reports (nothing: the report could not be had).
// `totalDiskSpace` is asked only when the memory was found.
SystemInformationTexts systemInformationTexts(const std::optional<std::string>& hardware,
                                              const std::optional<std::string>& software,
                                              const std::function<std::string()>& totalDiskSpace);

// Runs the profiler program.
class SystemProfiler {
public:
    explicit SystemProfiler(std::filesystem::path program) : program_(std::move(program)) {}
    // The program in a bundle: Contents/MacOS/system_profiler.
    static std::filesystem::path programInBundle(const std::filesystem::path& bundlePath);

    // The whole output of one run; nothing (and "Could not get system
    // profile" logged) when it cannot run or ends with a non-zero status.
    std::optional<std::string> informationHW() const;
    std::optional<std::string> informationSW() const;
    std::string totalDiskSpace() const;

private:
    std::optional<std::string> run(const std::vector<std::string>& arguments) const;
    std::filesystem::path program_;
};

}  // namespace ostrelle
