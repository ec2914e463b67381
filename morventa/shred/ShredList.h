#pragma once
// The shred list: the files and folders the user keeps for shredding, the
// rule that no listed path equals or lies inside another, the marks, and the
// three orders the list can be shown in. The order in force is stored in the
// entries themselves (the first entry's values stand for the whole list), so
// it survives saving and loading.
//
// Plain data, no widgets: the window's table model reads it, and the list is
// changed on the main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlistValue.h"

namespace morventa {

// Keys of a list entry as stored in the list preset.
inline constexpr const char* kDescriptionDictionary = "Description Dictionary";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kPath = "Path";
inline constexpr const char* kMark = "Mark";
inline constexpr const char* kDeleteOption = "Delete Option";
inline constexpr const char* kIsAFolder = "Is A Folder";
inline constexpr const char* kIsRootItem = "Is Root Item";
inline constexpr const char* kSize = "Size";
inline constexpr const char* kSizeFormattedString = "Size Formatted String";
inline constexpr const char* kSortedByItem = "Sorted By Item";
inline constexpr const char* kSortedInDirection = "Sorted In Direction";
inline constexpr const char* kValueForDefaultSort = "Value For Default Sort";

inline constexpr const char* kDefaultSort = "Default Sort";
inline constexpr const char* kSortBySize = "Sort by Size";
inline constexpr const char* kSortByName = "Sort by Name";
inline constexpr const char* kSortedAscending = "Sorted Ascending";
inline constexpr const char* kSortedDescending = "Sorted Descending";

struct ShredEntry {
    std::string path;                  // "Path", also shown as "Description"; stored as
                                       // data when it is not UTF-8 text
    std::optional<int> mark = 1;       // absent: never erased
    int deleteOption = 0;              // 1: erase a folder's contents only
    bool isFolder = false;             // "Is A Folder" (only stored when YES)
    bool isRootItem = true;
    std::uint64_t size = 0;
    std::string sizeFormattedString = "0.00 KB";
    std::string sortedByItem = kDefaultSort;
    std::optional<std::string> sortedInDirection;
    std::int64_t valueForDefaultSort = 0;

    bool isMarked() const { return mark && *mark == 1; }

    platform::PlistValue toPlist() const;
    // Nothing when the value holds no usable path (text or data bytes).
    static std::optional<ShredEntry> fromPlist(const platform::PlistValue& value);
};

// Path containment on "/"-separated pieces: `inner` lies inside `outer` when
// outer's pieces lead inner's and inner has more. /a/bc is not inside /a/b,
// and nothing lies inside "/" (whose pieces are two empty ones).
bool pathLiesInside(const std::string& inner, const std::string& outer);

// What one add did, for the "Path(s) inconsistencies !" alert.
struct AddOutcome {
    bool someRefused = false;   // a chosen path equalled or lay inside a listed one
    bool someReplaced = false;  // a listed path lay inside a chosen one and went
    std::size_t added = 0;
};

inline constexpr const char* kInconsistenciesTitle = "Path(s) inconsistencies !";
// The alert's message for an add, or nothing when no alert is due.
std::optional<std::string> inconsistenciesMessage(const AddOutcome& outcome);

// The select-all box: on when every entry is marked (and there is one),
// mixed when some are, off otherwise.
enum class MarkState { Off, Mixed, On };

class ShredList {
public:
    const std::vector<ShredEntry>& entries() const { return entries_; }
    std::vector<ShredEntry>& entries() { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Adds the chosen paths in order under the containment rule; a path is
    // marked as a folder when it is one now (a link to a folder is not).
    AddOutcome addPaths(const std::vector<std::string>& paths);

    // Removes the entry at `row` and re-sorts; false when there is no such row.
    bool removeAt(std::size_t row);
    // Removes the first entry with this path (the clean hands its entries back).
    bool removeEntryWithPath(const std::string& path);
    void removeAll() { entries_.clear(); }

    void markAll(bool mark);
    MarkState markState() const;
    bool anyMarked() const;

    // The sort pop-up's items by index.
    enum class SortChoice { Default = 0, Size = 1, Name = 2 };
    // Applies the chosen order or reverses the one in force. Answers false
    // when nothing changed (an empty list, or "Default Sort" while in force).
    bool choose(SortChoice choice);
    // After entries went: order of addition, renumbered 0, 1, 2, ..., then the
    // order stored in the first entry again.
    void sortAfterDeletion();
    void sortByTempDefaultSort();
    void sortByPreviousSort();

    // The list preset's "Array Of Folders" and back.
    platform::PlistValue toPlistArray() const;
    static ShredList fromPlistArray(const platform::PlistValue* array);

private:
    void sortByName(bool ascending);
    void sortBySize(bool ascending);
    void setInEvery(const std::string& sortedBy, const std::optional<std::string>& direction);

    std::vector<ShredEntry> entries_;
};

}  // namespace morventa
