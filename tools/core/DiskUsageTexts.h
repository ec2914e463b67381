#pragma once
// The texts and size classes of the disk-usage browser: the header that
// names the scanned folder the classic Mac way, the totals line, and the
// class (badge and band) of a row's size. No state: safe on any thread.
#include <cstdint>
#include <string>

namespace ostrelle {

inline constexpr const char* kDiskUsageScanning = "Scanning, Please Wait...";

// "Disk Space Analyzer - %@" with the path's separators swapped ("/" to ":"
// and ":" to "/"), "/Volumes/" dropped from a path on another volume, and the
// start-up volume's name put in front of any other path.
std::string diskUsageHeaderText(const std::string& path, const std::string& startupVolumeName);
// "Total Size Found: %@, Total %@ Files In %@ Folders" (decimal size text,
// counts without digit grouping).
std::string diskUsageTotalsText(std::uint64_t bytes, std::uint64_t files, std::uint64_t folders);

// The size classes by decimal thresholds: below 1,000,000; up to
// 999,999,999; up to 9,999,999,999; from 10,000,000,000. A folder not listed
// yet is Unlisted whatever its size.
enum class DiskUsageSizeClass { Green, Yellow, Amber, Red, Unlisted };
DiskUsageSizeClass diskUsageSizeClass(std::uint64_t bytes);
DiskUsageSizeClass diskUsageBadgeClass(std::uint64_t bytes, bool scanned);
// The badge image's name: "green.png", "yellow.png", "amber.png", "red.png",
// "grey.png".
const char* diskUsageBadgeImage(DiskUsageSizeClass sizeClass);

}  // namespace ostrelle
