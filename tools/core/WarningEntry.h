#pragma once
// One entry of the fixed warnings list of the Fast Startups page, and the
// names the rows answer to. Main thread only: the list is shown by a table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrelle {

// Keys of a warnings-list entry as the tools page and the scan name them.
namespace warningkeys {
inline constexpr const char* kSizeNum = "Size Num";
inline constexpr const char* kDescriptionDictionary = "Description Dictionary";
inline constexpr const char* kIcon = "Icon";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kCellView = "Cell View";
inline constexpr const char* kCount = "Count";
inline constexpr const char* kMemoryUsed = "Memory Used";
}  // namespace warningkeys

// The five warnings, in the order the list shows them; the row buttons act on
// these names, so they are identifiers as well as captions.
inline constexpr const char* kWarningDescriptions[5] = {"Startup Issues", "Drive Utilization", "System Memory",
                                                        "Extension Manager", "iPhoto"};
inline constexpr std::size_t kWarningStartupIssues = 0;
inline constexpr std::size_t kWarningDriveUtilization = 1;
inline constexpr std::size_t kWarningSystemMemory = 2;

struct WarningEntry {
    std::int64_t sizeNum = 0;                // "Size Num": items, or used per cent
    std::string description;                 // "Description Dictionary" / "Description"
    std::string iconName;                    // "Description Dictionary" / "Icon": the image's name
    std::optional<std::uint64_t> count;      // "Count": total bytes (drive and memory entries)
    std::optional<std::uint64_t> memoryUsed;  // "Memory Used": used bytes, from the first refresh on
};
using WarningList = std::vector<WarningEntry>;

}  // namespace ostrelle
