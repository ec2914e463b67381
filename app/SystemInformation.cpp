/*
 * Turns the system profiler's reports into the main window's six descriptive texts. SystemProfiler
 * runs the program at its given path and returns the program's whole standard output.
 * informationHW and informationSW return XML reports, which profileReportValue searches key by
 * key. totalDiskSpace returns a plist report, which diskSizeFromReport walks.
 * systemInformationTexts joins the results and puts "Not Detected!" or "NA" in place of whatever
 * could not be found.
 */
#include "SystemInformation.h"

#include <QXmlStreamReader>

#include "Log.h"
#include "PlistValue.h"
#include "Process.h"

namespace fs = std::filesystem;

namespace ostrelle {

// Walks the start elements in document order. Once a <key> whose text equals `key` is seen, the
// text of the next start element, children included, becomes the value. For example,
// <key>cpu_type</key><string>Intel</string> gives "Intel", and an empty <string/> gives
// kNotDetected.
std::optional<std::string> profileReportValue(const std::string& report, const std::string& key) {
    QXmlStreamReader xml(QByteArray::fromStdString(report));
    std::optional<std::string> value;
    bool takeNext = false;
    // Reading goes on to the end even after a value is found, so a malformed tail still empties
    // the result.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (takeNext) {
            const std::string text = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
            value = text.empty() ? std::string(kNotDetected) : text;
            takeNext = false;
        } else if (!value && xml.name() == QLatin1String("key")) {
            takeNext = xml.readElementText() == QString::fromStdString(key);
        }
    }
    // A report that is not well-formed gives nothing at all.
    if (xml.hasError()) return std::nullopt;
    return value;
}

std::string diskSizeFromReport(const std::string& report) {
    const auto list = platform::plistFromBytes(report);
    // Expects an array whose first entry holds "_items" controllers, each with "_items" devices.
    // Any break in that shape gives "NA".
    if (!list || !list->isArray() || list->array()->empty()) return "NA";
    const platform::PlistValue& first = list->array()->front();
    const platform::PlistValue* controllers = first.find("_items");
    if (!controllers || !controllers->isArray()) return "NA";
    for (const platform::PlistValue& controller : *controllers->array()) {
        const platform::PlistValue* devices = controller.find("_items");
        // A controller without devices is skipped. The answer comes from the first controller
        // whose first device has a string "size".
        if (!devices || !devices->isArray() || devices->array()->empty()) continue;
        const platform::PlistValue* size = devices->array()->front().find("size");
        if (size && size->isString()) return size->toString();
    }
    return "NA";
}

SystemInformationTexts systemInformationTexts(const std::optional<std::string>& hardware,
                                              const std::optional<std::string>& software,
                                              const std::function<std::string()>& totalDiskSpace) {
    // With no hardware report, every hardware value is empty and nothing is parsed.
    const auto hw = [&](const char* key) { return hardware ? profileReportValue(*hardware, key) : std::nullopt; };
    const auto name = hw("machine_name");
    const auto model = hw("machine_model");
    const auto cpuType = hw("cpu_type");
    const auto speed = hw("current_processor_speed");
    const auto cores = hw("number_processors");
    const auto memory = hw("physical_memory");
    const auto os = software ? profileReportValue(*software, "os_version") : std::nullopt;

    SystemInformationTexts t;
    t.computerName = name.value_or(kNotDetected);
    t.computerModel = model ? *model : std::string("Model: ") + kNotDetected;
    // For example, type "Intel Core i7" with speed "2.6 GHz" gives "CPU Type: Intel Core i7 2.6
    // GHz". Without a speed, only the type follows the label.
    t.cpuType = cpuType ? "CPU Type: " + *cpuType + (speed ? " " + *speed : std::string())
                        : std::string("CPU Type: ") + kNotDetected;
    t.cpuCores = std::string("Cores: ") + cores.value_or(kNotDetected);
    // totalDiskSpace is called only in this branch, so the profiler is run for the disk only when
    // memory was found. An empty function gives "NA".
    t.ramSize = memory ? *memory + " RAM, " + (totalDiskSpace ? totalDiskSpace() : std::string("NA")) + " HDD"
                       : std::string("Memory: ") + kNotDetected;
    t.osVersion = os ? *os : std::string("OS: ") + kNotDetected;
    return t;
}

fs::path SystemProfiler::programInBundle(const fs::path& bundlePath) {
    return bundlePath / "Contents" / "MacOS" / "system_profiler";
}

std::optional<std::string> SystemProfiler::run(const std::vector<std::string>& arguments) const {
    // The program path goes first, as argv[0], and the report arguments follow it.
    std::vector<std::string> argv = {program_.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // A relative name would be looked up in PATH: only our own program runs.
    if (!program_.is_absolute()) {
        platform::NSLog("Could not get system profile");
        return std::nullopt;
    }
    platform::ProcessResult result = platform::runProcess(argv);
    // A process that did not start, or that exited with a non-zero status, yields nothing.
    // Otherwise its output is moved out.
    if (!result.started || result.exitStatus != 0) {
        platform::NSLog("Could not get system profile");
        return std::nullopt;
    }
    return std::move(result.standardOutput);
}

std::optional<std::string> SystemProfiler::informationHW() const {
    return run({"-xml", "SPHardwareDataType", "-detailLevel", "mini"});
}

std::optional<std::string> SystemProfiler::informationSW() const {
    return run({"-xml", "SPSoftwareDataType", "-detailLevel", "mini"});
}

std::string SystemProfiler::totalDiskSpace() const {
    // Read straight from the pipe: no report file in a shared folder.
    const auto report = run({"SPSerialATADataType", "-xml"});
    return report ? diskSizeFromReport(*report) : std::string("NA");
}

}  // namespace ostrelle
