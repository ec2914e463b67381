/*
 * Builds the browser's header and totals strings and maps byte counts to size classes and badge
 * images, all as functions of their arguments alone.
 */
#include "DiskUsageTexts.h"

#include "SizeText.h"

namespace ostrelle {

// Swaps the separators, then either strips a leading ":Volumes:" or puts the start-up volume's
// name in front. With the start-up name "Disk", "/Users/a:b" becomes "Disk:Users:a/b", while
// "/Volumes/Backup/x" becomes ":Volumes:Backup:x" and then "Backup:x".
std::string diskUsageHeaderText(const std::string& path, const std::string& startupVolumeName) {
    std::string swapped = path;
    for (char& c : swapped) {
        if (c == '/')
            c = ':';
        else if (c == ':')
            c = '/';
    }
    static const std::string volumes = ":Volumes:";
    if (swapped.rfind(volumes, 0) == 0)
        swapped.erase(0, volumes.size());
    else
        swapped = startupVolumeName + swapped;
    return "Disk Space Analyzer - " + swapped;
}

std::string diskUsageTotalsText(std::uint64_t bytes, std::uint64_t files, std::uint64_t folders) {
    return "Total Size Found: " + engine::getFormattedStringForSize(bytes) + ", Total " + std::to_string(files) +
           " Files In " + std::to_string(folders) + " Folders";
}

// Each bound is exclusive: 999,999 is Green, 1,000,000 is Yellow, and 10,000,000,000 is Red.
DiskUsageSizeClass diskUsageSizeClass(std::uint64_t bytes) {
    if (bytes < 1'000'000ull) return DiskUsageSizeClass::Green;
    if (bytes < 1'000'000'000ull) return DiskUsageSizeClass::Yellow;
    if (bytes < 10'000'000'000ull) return DiskUsageSizeClass::Amber;
    return DiskUsageSizeClass::Red;
}

DiskUsageSizeClass diskUsageBadgeClass(std::uint64_t bytes, bool scanned) {
    return scanned ? diskUsageSizeClass(bytes) : DiskUsageSizeClass::Unlisted;
}

// Unlisted, and any value outside the four named colours, gets the grey badge.
const char* diskUsageBadgeImage(DiskUsageSizeClass sizeClass) {
    switch (sizeClass) {
        case DiskUsageSizeClass::Green: return "green.png";
        case DiskUsageSizeClass::Yellow: return "yellow.png";
        case DiskUsageSizeClass::Amber: return "amber.png";
        case DiskUsageSizeClass::Red: return "red.png";
        case DiskUsageSizeClass::Unlisted: break;
    }
    return "grey.png";
}

}  // namespace ostrelle
