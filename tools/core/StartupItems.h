#pragma once
// The session login items as the startup items dialog lists them: gathered
// from a snapshot of the login items on the warnings refresh thread, marked
// by the user on the main thread, and removed by their resolved location.
#include <QImage>

#include <string>
#include <vector>

namespace ostrelle {

// Column identifiers of the startup items table, and the entry keys they show.
namespace startupkeys {
inline constexpr const char* kMark = "Mark";
inline constexpr const char* kRemoveFromStartup = "Remove from Startup";
inline constexpr const char* kPublisher = "Publisher";
inline constexpr const char* kLocation = "Location";
inline constexpr const char* kUnknownPublisher = "Unknown";
}  // namespace startupkeys

struct StartupItem {
    int mark = 0;           // 1: marked for removal
    std::string name;       // "Remove from Startup": the display name
    std::string location;   // the resolved path of the item
    std::string publisher;  // the bundle identifier, or "Unknown"
    QImage icon;            // null when the item has none
};
using StartupItemList = std::vector<StartupItem>;

// The login items that resolve, in snapshot order (any thread).
StartupItemList gatherStartupItems();
// Whether an entry for `path` is marked.
bool itemRefShouldBeDeletedWithPath(const StartupItemList& items, const std::string& path);
bool anyStartupItemMarked(const StartupItemList& items);
// Removes from the login items every item whose resolved path has a marked
// entry; answers how many removals were asked for (any thread).
int removeMarkedStartupItems(const StartupItemList& items);
// Removes every login item that resolves to `path` or to something inside it,
// judged as the lists judge them (the same snapshot and resolution); answers
// how many entries were removed (any thread).
int removeLoginItemsOfPath(const std::string& path);

}  // namespace ostrelle
