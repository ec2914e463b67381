/*
 * Gathers profile values by reading small text files under a root folder through one size-bounded
 * reader, each getter trying its Linux sources in turn and giving nothing when all fail. The
 * report methods call the getters, leave out missing values, and wrap the dictionary in an array
 * holding one {"_dataType", "_items"} section, written as an XML property list. The SATA report
 * walks sys/block itself, grouping "sd" disks by the ATA port named in each block device's symlink
 * target. Only the root is kept, so the getters and reports may be called in any order.
 */
#include "SystemProfile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "PlistValue.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// An all-blank string ends up empty, because the first erase already removes every character.
std::string trim(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// "name : value" lines of /proc files, the first of each name.
std::map<std::string, std::string> fields(const std::string& text, char separator) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find(separator);
        if (at == std::string::npos) continue;
        // emplace keeps the first value when a name repeats, so in cpuinfo the first processor's
        // block wins; lines without the separator are skipped.
        out.emplace(trim(line.substr(0, at)), trim(line.substr(at + 1)));
    }
    return out;
}

std::string number(double value, const char* unit) {
    char text[64];
    // Two decimals and the unit: 3.4 with "GHz" becomes "3.40 GHz".
    std::snprintf(text, sizeof text, "%.2f %s", value, unit);
    return text;
}

// Decimal units, as a disk's capacity is told.
std::string capacityText(unsigned long long bytes) {
    // The thresholds are powers of ten: 500107862016 bytes is under 1e12 and shows as "500.11 GB".
    if (bytes >= 1000000000000ULL) return number(double(bytes) / 1e12, "TB");
    if (bytes >= 1000000000ULL) return number(double(bytes) / 1e9, "GB");
    return number(double(bytes) / 1e6, "MB");
}

std::string report(const char* dataType, PlistArray items) {
    PlistDict section{{"_dataType", dataType}, {"_items", std::move(items)}};
    // The section sits alone in an outer array, so every report is a one-element array.
    return plistToBytes(PlistValue(PlistArray{PlistValue(std::move(section))}), PlistFormat::Xml);
}

}  // namespace

SystemProfile::SystemProfile(fs::path root) : root_(std::move(root)) {}

// A missing, unreadable or empty file all give "", which every caller treats as not found; the
// buffer is shrunk to gcount, so a short file keeps only the bytes read.
std::string SystemProfile::read(const std::string& relative, std::size_t limit) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    if (!in) return {};
    std::string text(limit, '\0');
    in.read(text.data(), std::streamsize(limit));
    text.resize(std::size_t(in.gcount()));
    return text;
}

std::optional<std::string> SystemProfile::hostName() const {
    std::string name = trim(read("proc/sys/kernel/hostname", 256));
    // etc/hostname is read only when the kernel's value is empty after trimming.
    if (name.empty()) name = trim(read("etc/hostname", 256));
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> SystemProfile::model() const {
    for (const char* file : {"sys/class/dmi/id/product_name", "sys/firmware/devicetree/base/model",
                             "sys/class/dmi/id/board_name"}) {
        std::string name = read(file, 256);
        // Firmware strings may carry NUL bytes (device-tree values end in one), so every NUL is
        // removed before trimming.
        name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
        name = trim(name);
        if (!name.empty()) return name;
    }
    return std::nullopt;
}

std::optional<std::string> SystemProfile::processorType() const {
    const auto info = fields(read("proc/cpuinfo"), ':');
    // The first of these keys that is present with a non-empty value wins, in this order.
    for (const char* key : {"model name", "Model", "cpu model", "Processor"}) {
        if (auto it = info.find(key); it != info.end() && !it->second.empty()) return it->second;
    }
    return std::nullopt;
}

std::optional<std::string> SystemProfile::processorSpeed() const {
    // The rated maximum, else the speed the first processor runs at now.
    const std::string khz = trim(read("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", 64));
    // The file counts kHz: 3400000 / 1e6 gives "3.40 GHz". The digit and length checks keep stod
    // from throwing or being fed a non-number.
    if (!khz.empty() && std::all_of(khz.begin(), khz.end(), ::isdigit) && khz.size() < 12)
        return number(std::stod(khz) / 1e6, "GHz");
    const auto info = fields(read("proc/cpuinfo"), ':');
    if (auto it = info.find("cpu MHz"); it != info.end()) {
        try {
            // stod throws on a value with no leading number; that case and a zero speed fall
            // through to nothing.
            const double mhz = std::stod(it->second);
            if (mhz > 0) return number(mhz / 1000.0, "GHz");
        } catch (...) {
        }
    }
    return std::nullopt;
}

std::optional<int> SystemProfile::processorCount() const {
    std::istringstream in(read("proc/cpuinfo"));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        // Counts lines beginning with lowercase "processor" that hold a colon; a "Processor" line
        // does not match, because rfind is case-sensitive.
        if (line.rfind("processor", 0) == 0 && line.find(':') != std::string::npos) ++count;
    }
    if (count == 0) return std::nullopt;
    return count;
}

std::optional<std::string> SystemProfile::physicalMemory() const {
    const auto info = fields(read("proc/meminfo"), ':');
    auto it = info.find("MemTotal");
    if (it == info.end()) return std::nullopt;
    std::istringstream value(it->second);
    unsigned long long kib = 0;
    // The value reads like "16318412 kB"; extraction stops at the unit, and a zero or unparsable
    // count gives nothing.
    if (!(value >> kib) || kib == 0) return std::nullopt;
    // Whole gigabytes as memory is sold; less than one shows in megabytes.
    const double gib = double(kib) / (1024.0 * 1024.0);
    char text[64];
    if (gib >= 1.0)
        std::snprintf(text, sizeof text, "%.0f GB", gib);
    else
        std::snprintf(text, sizeof text, "%.0f MB", double(kib) / 1024.0);
    return std::string(text);
}

std::optional<std::string> SystemProfile::systemVersion() const {
    std::string text = read("etc/os-release", 64 * 1024);
    // usr/lib/os-release serves only when etc/os-release is missing or empty.
    if (text.empty()) text = read("usr/lib/os-release", 64 * 1024);
    const auto info = fields(text, '=');
    for (const char* key : {"PRETTY_NAME", "NAME"}) {
        auto it = info.find(key);
        if (it == info.end()) continue;
        std::string value = it->second;
        // Strips one pair of matching quotes, single or double; a lone or mismatched quote stays
        // in the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

std::string SystemProfile::hardwareReport() const {
    PlistDict item;
    // Each getter runs on its own; a missing value leaves its key out instead of writing an empty
    // one.
    if (auto v = hostName()) item["machine_name"] = *v;
    if (auto v = model()) item["machine_model"] = *v;
    if (auto v = processorType()) item["cpu_type"] = *v;
    if (auto v = processorSpeed()) item["current_processor_speed"] = *v;
    // number_processors goes in as an integer, the other values as strings.
    if (auto v = processorCount()) item["number_processors"] = *v;
    if (auto v = physicalMemory()) item["physical_memory"] = *v;
    return report("SPHardwareDataType", PlistArray{PlistValue(std::move(item))});
}

std::string SystemProfile::softwareReport() const {
    PlistDict item;
    if (auto v = systemVersion()) item["os_version"] = *v;
    return report("SPSoftwareDataType", PlistArray{PlistValue(std::move(item))});
}

std::string SystemProfile::serialATAReport() const {
    // Disks whose device hangs off an ATA port ("…/ata3/host2/…"), one
    // controller per port, in name order.
    std::map<std::string, PlistArray> controllers;
    std::error_code ec;
    std::vector<fs::path> entries;
    // A directory error ends the walk quietly, and a missing sys/block gives a report with no
    // controllers; sorting afterwards gives name order whatever order the directory returns.
    for (fs::directory_iterator it(root_ / "sys/block", ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        // Entries that are not symlinks fail read_symlink and are skipped.
        if (name.rfind("sd", 0) != 0) continue;
        std::error_code linkError;
        const std::string target = fs::read_symlink(entry, linkError).string();
        if (linkError) continue;
        std::string port;
        std::istringstream parts(target);
        for (std::string part; std::getline(parts, part, '/');) {
            // The first path part that is "ata" followed only by digits, such as "ata3", names the
            // port; a bare "ata" fails the size check.
            if (part.size() > 3 && part.rfind("ata", 0) == 0 &&
                std::all_of(part.begin() + 3, part.end(), ::isdigit)) {
                port = part;
                break;
            }
        }
        if (port.empty()) continue;
        const std::string sectors = trim(read("sys/block/" + name + "/size", 64));
        PlistDict disk{{"_name", name}};
        // size counts 512-byte sectors: 976773168 sectors are 500107862016 bytes, "500.11 GB". An
        // empty or non-numeric value leaves "size" out.
        if (!sectors.empty() && sectors.size() < 19 && std::all_of(sectors.begin(), sectors.end(), ::isdigit))
            disk["size"] = capacityText(std::stoull(sectors) * 512ULL);
        controllers[port].push_back(PlistValue(std::move(disk)));
    }
    PlistArray items;
    // The map orders ports as text, so "ata10" comes before "ata2".
    for (auto& [port, disks] : controllers)
        items.push_back(PlistValue(PlistDict{{"_name", port}, {"_items", std::move(disks)}}));
    return report("SPSerialATADataType", std::move(items));
}

}  // namespace platform
