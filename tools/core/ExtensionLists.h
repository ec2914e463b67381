#pragma once
// The extensions manager's two lists as the user works them: the kinds and
// the add-ons of the selected kind, their marks, the two "Select All" boxes,
// the sort of each list and whether Clean may start. Also the clean's plan
// (what each marked add-on asks for) and the edit of Safari's extension list.
//
// No widget: the part that shows the lists mirrors these states into its
// controls. Main thread only, except the clean helpers, which run on the
// clean thread while the progress sheet covers the lists.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ExtensionsScan.h"

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

enum class CheckState { Off, On, Mixed };

// The platform's three-state cycle of a click: on -> off -> mixed -> on.
CheckState nextCheckState(CheckState state);

// The sort pop-ups' choices, by index.
enum class ExtSortChoice { Default = 0, Name = 1, Size = 2 };

// Sorts a list by the choice, following the cycle the list's first entry
// records (a second name or size choice turns the direction; a second
// default choice does nothing). Answers whether the list was sorted.
bool sortExtList(ExtList& list, ExtSortChoice choice);

class ExtensionLists {
public:
    // A new scan's list: every entry unmarked, no kind selected.
    void setKinds(ExtList kinds);
    const ExtList& kinds() const { return kinds_; }
    ExtList& kinds() { return kinds_; }

    // The add-ons shown: those of the selected kind, or none.
    std::optional<std::size_t> selectedKind() const { return selected_; }
    const ExtList* subList() const;
    // Selecting a kind (or none) shows its add-ons; answers the sub pop-up
    // index its add-ons were last sorted by, when it has add-ons.
    std::optional<int> selectKind(std::optional<std::size_t> row);

    // A click on a row's check box (the value the box handed over).
    void setKindMark(std::size_t row, bool marked);
    void setAddOnMark(std::size_t row, bool marked);

    // The header boxes; `produced` is the state the click left the box in.
    void mainCheckBoxClicked(CheckState produced);
    void subCheckBoxClicked(CheckState produced);
    void markAllExtMainList(bool mark);
    void markAllExtSubList(bool mark);

    // The sort pop-ups. A sort clears the list's selection (and so the
    // shown add-ons when it is the main list). Answer whether they sorted.
    bool sortMainList(ExtSortChoice choice);
    bool sortSubList(ExtSortChoice choice);

    void reflectMarkStatusInExtSubList();
    void reflectMarkStatusInExtMainList();

    CheckState mainBox() const { return mainBox_; }
    CheckState subBox() const { return subBox_; }
    bool subControlsEnabled() const { return selected_.has_value(); }
    bool cleanEnabled() const { return cleanEnabled_; }

private:
    ExtList kinds_;
    std::optional<std::size_t> selected_;
    CheckState mainBox_ = CheckState::Off;
    CheckState subBox_ = CheckState::Off;
    bool cleanEnabled_ = false;
};

// What the clean does for one marked add-on.
struct ExtCleanServices {
    // The deletion front door (plain or secure, with the helper tool).
    engine::DeletionFrontDoor* deletion = nullptr;
    // Takes every session login item that starts `path` (or something inside
    // it) out of the login items; answers how many it removed.
    std::function<int(const std::string& path)> disableLoginItem;
};

// Whether `path` lies in one of the folders whose login items are files to
// delete: /Library/StartupItems, ~/Library/LaunchAgents, /Library/LaunchAgents
// and /Library/LaunchDaemons. Whole path components are compared after the
// path is made canonical.
bool loginItemIsFileToDelete(const std::string& path);

// How many add-ons of one kind a clean removed.
struct ExtRemoved {
    std::string kind;
    int count = 0;
};

// The clean of every marked add-on of every marked kind, in list order; the
// abort flag is looked at before each kind. Answers false when it stopped on
// an abort. `startupItemsRemoved`, when given, counts the programs taken out
// of the start at login: session login items removed and startup files that
// are gone after their deletion. `removedByKind`, when given, gets the kinds
// that lost something, in list order: files gone after their deletion, and
// for login items the same count as `startupItemsRemoved`.
bool cleanExtensionList(const ExtList& kinds, const std::atomic<bool>& abort, const ExtCleanServices& services,
                        int* startupItemsRemoved = nullptr, std::vector<ExtRemoved>* removedByKind = nullptr);
// "Widgets: 2, Login Items: 1" for what a clean removed.
std::string describeRemovals(const std::vector<ExtRemoved>& removed);
// Whether the clean of `kinds` would act on a login item.
bool anyLoginItemMarked(const ExtList& kinds);

// Takes the extension file `path` out of the "Installed Extensions" of the
// Extensions.plist beside it; the list keeps its owner, group and mode.
// Answers whether the list was changed.
bool removeSafariExtensionFromPListAtPath(const std::filesystem::path& path);

}  // namespace ostrelle
