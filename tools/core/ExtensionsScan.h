#pragma once
// The extensions manager's scan: the add-ons of eight kinds found in their
// folders (and the session login items), each named, sized on disk in whole
// blocks of its volume, and gathered into one entry per kind with its add-ons.
//
// No widget and no state: the scan runs on whichever thread calls it and
// looks at the abort flag before the first kind and before each folder entry.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrelle {

namespace extkinds {
inline constexpr const char* kContactsPlugins = "Contacts Plugins";
inline constexpr const char* kDictionaries = "Dictionaries";
inline constexpr const char* kInternetPlugins = "Internet Plugins";
inline constexpr const char* kQuickLookPlugins = "Quick Look Plugins";
inline constexpr const char* kSpotlightPlugins = "Spotlight Plugins";
inline constexpr const char* kSafariExtensions = "Safari Extensions";
inline constexpr const char* kWidgets = "Widgets";
inline constexpr const char* kLoginItems = "Login Items";
}  // namespace extkinds

namespace extsort {
inline constexpr const char* kDefaultSort = "Default Sort";
inline constexpr const char* kSortByName = "Sort by Name";
inline constexpr const char* kSortBySize = "Sort by Size";
inline constexpr const char* kAscending = "Sorted Ascending";
inline constexpr const char* kDescending = "Sorted Descending";
}  // namespace extsort

// One entry of the extension lists: a kind (with its add-ons in `subList`)
// or one add-on.
struct ExtListItem {
    int mark = 0;  // 1 marked, 0 not
    std::string sizeString = "0.00 KB";
    std::uint64_t sizeNum = 0;
    std::string sortedByItem = extsort::kDefaultSort;
    std::optional<std::string> sortedInDirection;
    int valueForDefaultSort = 0;  // 1-based place when the list was built
    std::string description;      // the kind's or the add-on's name
    std::optional<std::string> path;  // an add-on's path; a kind's application
    std::string iconName;         // a kind's picture when it has no path
    std::vector<ExtListItem> subList;  // a kind's add-ons
    bool hasTargetFileDeleteOption = false;  // taken from the session login items
};
using ExtList = std::vector<ExtListItem>;

// Bytes the item at `path` takes in whole blocks of its volume (see the .cpp).
std::uint64_t onDiskSizeForPath(const std::filesystem::path& path);
// The block size the size rule uses for `path`.
std::uint64_t blockSizeForPath(const std::filesystem::path& path);

// The include tests and names of the four kinds that read an Info.plist.
bool dictionaryCanBeIncludedAtPath(const std::filesystem::path& path);
bool internetPluginCanBeIncludedAtPath(const std::filesystem::path& path);
bool quickLookPluginCanBeIncludedAtPath(const std::filesystem::path& path);
bool spotlightPluginCanBeIncludedAtPath(const std::filesystem::path& path);
std::optional<std::string> dictionaryNameAtPath(const std::filesystem::path& path);
std::optional<std::string> internetPluginNameAtPath(const std::filesystem::path& path);
std::optional<std::string> quickLookPluginNameAtPath(const std::filesystem::path& path);
std::optional<std::string> spotlightPluginNameAtPath(const std::filesystem::path& path);

// The status text posted before a kind is scanned.
std::string extensionScanStatusText(const std::string& kind);

struct ExtensionScanResult {
    ExtList kinds;  // in scan order; on an abort, the kinds finished before it
    bool aborted = false;
};

// Scans every kind. `kindStarted` is told each kind's status text before the
// kind is scanned.
ExtensionScanResult scanExtensionList(const std::atomic<bool>& abort,
                                      const std::function<void(const std::string& status)>& kindStarted);

}  // namespace ostrelle
