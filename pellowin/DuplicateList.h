#pragma once
// The duplicate groups of a scan with their members and marks, and the rules
// that mark them: one member at a time, a whole group, or everything at once
// through the three-state top box. Plain data owned by the main thread; the
// scan thread hands over what it finds (DuplicateFound) to be added here.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ScannedFile.h"

namespace pellowin {

struct DuplicateMember {
    std::string path;
    std::uint64_t size = 0;
    std::string sizeString;
    int mark = 0;  // 1 = marked for removal
    FileIdentity identity;
};

struct DuplicateGroup {
    std::uint64_t id = 0;  // stable for the life of the list
    std::string md5;
    std::string path;         // the file whose match created the group (the second member)
    std::string description;  // the first member's file name
    std::uint64_t size = 0;   // sum of the members' sizes
    std::string sizeString;
    int mark = 0;  // stored 0, 1 or -1; the shown box is worked out from the members
    std::vector<DuplicateMember> children;  // in the order found; the first file seen first
};

enum class TopBoxState { Off, On, Mixed };

struct TopBox {
    TopBoxState state = TopBoxState::Off;
    std::string title;
};

namespace topbox {
constexpr const char* kNoneSelected = "None Selected";
constexpr const char* kAllSelected = "All Selected";
constexpr const char* kDuplicatesSelected = "Duplicates Selected";
constexpr const char* kCustomSelection = "Custom Selection";
}  // namespace topbox

struct MarkedTotals {
    std::uint64_t count1 = 0;
    std::uint64_t size1 = 0;
};

class DuplicateList {
public:
    struct Added {
        bool newGroup = false;
        std::size_t group = 0;   // row of the group
        std::size_t member = 0;  // row of the first member added
    };

    // Joins `found` to the group of its digest, or starts a group of two.
    // With `duplicatesSelected` new members after the first come marked.
    Added add(const DuplicateFound& found, bool duplicatesSelected);

    // Groups by size, largest first; equal sizes keep their order.
    void sortArrayAccordingToSize();

    // A member's check box (member >= 0) or a group's own (member < 0).
    void setMark(std::size_t group, int member, bool flag);
    void markAllFolders(bool flag);
    void markAllDups();

    TopBox reflectToTopCheckBox() const;
    MarkedTotals countMarkedFilesAndSize() const;
    // The box a group row shows: 1 all members marked, 0 none, -1 some.
    static int shownGroupMark(const DuplicateGroup& group);
    // Members whose mark is exactly 1.
    static std::size_t itemsChildrenSelected(const std::vector<DuplicateMember>& members);

    // Drops members whose file is gone (the group's size follows) and then
    // groups left with fewer than two members. Names and paths of the groups
    // are left as they were.
    void prune(const std::function<bool(const std::string& path)>& fileExists);

    void clear();
    bool empty() const { return groups_.empty(); }
    std::size_t size() const { return groups_.size(); }
    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    const DuplicateGroup& group(std::size_t row) const { return groups_[row]; }
    // The row of a group by its id, or -1.
    long rowOfGroup(std::uint64_t id) const;
    // The row of the group of a digest, or -1 (a hashed fileAlreadyThereInArrayWithHash).
    long rowOfDigest(const std::string& md5) const;

private:
    DuplicateMember makeMember(const ScannedFile& file) const;
    void reindex();

    std::vector<DuplicateGroup> groups_;
    std::unordered_map<std::string, std::uint64_t> idByDigest_;
    std::unordered_map<std::uint64_t, std::size_t> rowById_;
    std::uint64_t nextId_ = 1;
};

// Pellowin's own size text: 1,024-based units.
std::string sizeText(std::uint64_t bytes);

}  // namespace pellowin
