#pragma once
// A node of the scan result tree ("ScanItem"): a property-list dictionary with
// fixed string keys. The tree has at most three levels - category root,
// browser node, leaf - and a node's identity is the "Description" of its
// "Description Dictionary", compared exactly.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PlistValue.h"

namespace engine {

namespace scanitem {
constexpr const char* kMark = "Mark";                        // integer 0 or 1
constexpr const char* kSizeString = "Size String";           // "0.00 KB" when built
constexpr const char* kSizeNum = "Size Num";                 // unsigned 64-bit bytes
constexpr const char* kCount = "Count";                      // unsigned 64-bit items
constexpr const char* kIsRootItem = "Is Root Item";          // roots YES, browser nodes NO, leaves absent
constexpr const char* kDescriptionDictionary = "Description Dictionary";
constexpr const char* kDescription = "Description";          // inside the description dictionary
constexpr const char* kIcon = "Icon";                        // roots only: the image's name
constexpr const char* kPath = "Path";                        // browser nodes only
constexpr const char* kInfoDescription = "Info Description";
constexpr const char* kChildrenArray = "Children Array";
constexpr const char* kScanDone = "Scan Done";
constexpr const char* kCleanDone = "Clean Done";
constexpr const char* kCountCutShort = "Count Cut Short";  // roots: a stop ended the scan's count before its end
constexpr const char* kNotRead = "Not Read";                 // leaves only: why a store could not be read
constexpr const char* kMarkScheduleItem = "Mark Schedule Item";  // only in "Items to clean"
}  // namespace scanitem

// Root names, in tree order; the index is the category's identity.
namespace rootname {
constexpr const char* kJunkFiles = "Junk Files";
constexpr const char* kInternetIssues = "Internet Issues";
constexpr const char* kTrashFiles = "Trash Files";
constexpr const char* kApplicationJunk = "Application Junk";
constexpr const char* kBinaryCutter = "Binary Cutter";
}  // namespace rootname

enum RootIndex : int {
    kJunkFilesRoot = 0,
    kInternetIssuesRoot = 1,
    kTrashFilesRoot = 2,
    kApplicationJunkRoot = 3,
    kBinaryCutterRoot = 4,
};

// Browser node names under "Internet Issues".
namespace browsernode {
constexpr const char* kSafari = "Safari Issues";
constexpr const char* kFirefox = "Firefox Issues";
constexpr const char* kChrome = "Google Chrome Issues";
constexpr const char* kOpera = "Opera Issues";
}  // namespace browsernode

// Leaf names of the browser nodes.
namespace leafname {
constexpr const char* kInternetHistory = "Internet History";
constexpr const char* kInternetCache = "Internet Cache";
constexpr const char* kCookies = "Cookies";
constexpr const char* kDownloadHistory = "Download History";
constexpr const char* kSavedFormInformation = "Saved Form Information";
constexpr const char* kSavedPasswords = "Saved Passwords";
constexpr const char* kSessions = "Sessions";
constexpr const char* kSitePreferences = "Site Preferences";
constexpr const char* kApplicationCache = "Application Cache";
constexpr const char* kCurrentSession = "Current Session";
constexpr const char* kCurrentTabs = "Current Tabs";
constexpr const char* kLastSession = "Last Session";
constexpr const char* kLastTabs = "Last Tabs";
constexpr const char* kSiteIcons = "Site Icons";
constexpr const char* kTopSites = "Top Sites";
constexpr const char* kStash = "Stash";
constexpr const char* kThumbnails = "Thumbnails";
}  // namespace leafname

// What every count operation answers: (item count, size in bytes). Nothing
// found, or a failure, is (0, 0).
using CountResult = std::pair<std::uint64_t, std::uint64_t>;

// The node's "Description", or nothing when it has none.
std::optional<std::string> itemDescription(const platform::PlistValue& node);

// The node's "Children Array" when it has one that is an array.
const platform::PlistArray* itemChildren(const platform::PlistValue& node);
platform::PlistArray* itemChildren(platform::PlistValue& node);

// Why a store of the node, or of a node below it, could not be read (the
// first "Not Read" met, depth first); empty when every store was read.
std::string whyNotRead(const platform::PlistValue& node);

// A root of the tree below which a store could not be read: its name and the
// first reason.
struct NotRead {
    std::string category;
    std::string why;
};
// Every such root, in tree order.
std::vector<NotRead> categoriesNotRead(const platform::PlistArray& tree);

}  // namespace engine
