// Marks, header boxes, sorts and the clean of the extension lists.
#include "ExtensionLists.h"

#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "DeletionFrontDoor.h"
#include "Log.h"
#include "Paths.h"
#include "PlistValue.h"

namespace fs = std::filesystem;

namespace ostrelle {

namespace {

// The comparison goes through QString without regard to case, so "alpha" sorts before "Beta". It
// answers negative, zero or positive.
int compareNames(const ExtListItem& a, const ExtListItem& b) {
    return QString::fromStdString(a.description).compare(QString::fromStdString(b.description), Qt::CaseInsensitive);
}

// stable_sort keeps entries with equal names or sizes in their previous order. Size compares the
// numeric sizeNum, not the shown text.
void sortBy(ExtList& list, ExtSortChoice by, bool ascending) {
    std::stable_sort(list.begin(), list.end(), [by, ascending](const ExtListItem& a, const ExtListItem& b) {
        if (by == ExtSortChoice::Name) {
            const int order = compareNames(a, b);
            return ascending ? order < 0 : order > 0;
        }
        return ascending ? a.sizeNum < b.sizeNum : a.sizeNum > b.sizeNum;
    });
}

// Example: 0 of 5 marked is Off, 5 of 5 is On and 2 of 5 is Mixed. An empty list (0 of 0) is Off
// because the zero test comes first.
CheckState stateFor(std::size_t marked, std::size_t count) {
    if (marked == 0) return CheckState::Off;
    return marked == count ? CheckState::On : CheckState::Mixed;
}

std::size_t markedCount(const ExtList& list) {
    // Any nonzero mark counts as marked.
    return std::size_t(std::count_if(list.begin(), list.end(), [](const ExtListItem& e) { return e.mark != 0; }));
}

// The path with its folder made canonical; the last component stays as it
// is, so an add-on that is a link is judged by where the link lies.
fs::path canonicalFolderOf(const fs::path& path) {
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists. On an error the raw
    // parent is used instead.
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    return (ec ? path.parent_path() : folder) / path.filename();
}

// Whole components are compared because the prefix test includes the slash. With folder
// /Library/LaunchAgents, /Library/LaunchAgents/x.plist matches but
// /Library/LaunchAgentsOld/x.plist does not.
bool isAtOrInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    fs::path canonicalFolder = fs::weakly_canonical(folder, ec);
    if (ec) canonicalFolder = folder.lexically_normal();
    const std::string p = canonicalFolderOf(path).lexically_normal().string();
    std::string f = canonicalFolder.lexically_normal().string();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return p == f || p.compare(0, f.size() + 1, f + "/") == 0;
}

}  // namespace

CheckState nextCheckState(CheckState state) {
    switch (state) {
        case CheckState::On: return CheckState::Off;
        case CheckState::Off: return CheckState::Mixed;
        case CheckState::Mixed: return CheckState::On;
    }
    // Reached only for a value outside the three enumerators.
    return CheckState::Off;
}

// The first entry's sortedByItem and sortedInDirection stand for the whole list, since each sort
// writes the same values into every entry. An empty list has nothing to sort and answers false.
bool sortExtList(ExtList& list, ExtSortChoice choice) {
    if (list.empty()) return false;
    const std::string current = list.front().sortedByItem;
    switch (choice) {
        case ExtSortChoice::Default:
            if (current == extsort::kDefaultSort) return false;
            std::stable_sort(list.begin(), list.end(), [](const ExtListItem& a, const ExtListItem& b) {
                return a.valueForDefaultSort < b.valueForDefaultSort;
            });
            for (ExtListItem& e : list) e.sortedByItem = extsort::kDefaultSort;
            return true;
        case ExtSortChoice::Name:
        case ExtSortChoice::Size: {
            const char* item = choice == ExtSortChoice::Name ? extsort::kSortByName : extsort::kSortBySize;
            // The first name sort is ascending and the first size sort is descending. Repeating
            // the same choice flips the direction: a second Size click finds kSortBySize with
            // kDescending recorded, so ascending becomes true.
            bool ascending = choice == ExtSortChoice::Name;
            if (current == item)
                ascending = list.front().sortedInDirection == std::optional<std::string>(extsort::kDescending);
            sortBy(list, choice, ascending);
            for (ExtListItem& e : list) {
                e.sortedInDirection = ascending ? extsort::kAscending : extsort::kDescending;
                e.sortedByItem = item;
            }
            return true;
        }
    }
    // Reached only for a choice outside the enum.
    return false;
}

void ExtensionLists::setKinds(ExtList kinds) {
    kinds_ = std::move(kinds);
    // Row indexes into the old list mean nothing in the new one, so the selection is dropped.
    selected_.reset();
    subBox_ = CheckState::Off;
    reflectMarkStatusInExtMainList();
}

const ExtList* ExtensionLists::subList() const {
    if (!selected_ || *selected_ >= kinds_.size()) return nullptr;
    return &kinds_[*selected_].subList;
}

std::optional<int> ExtensionLists::selectKind(std::optional<std::size_t> row) {
    // A row past the end is treated as no selection.
    if (row && *row >= kinds_.size()) row.reset();
    selected_ = row;
    if (!selected_) {
        subBox_ = CheckState::Off;
        return std::nullopt;
    }
    std::optional<int> popUpIndex;
    const ExtList& addOns = kinds_[*selected_].subList;
    if (!addOns.empty()) {
        const std::string& sorted = addOns.front().sortedByItem;
        // The pop-up index follows the ExtSortChoice numbering. An unrecognized sortedByItem
        // leaves no index.
        if (sorted == extsort::kDefaultSort) popUpIndex = 0;
        if (sorted == extsort::kSortByName) popUpIndex = 1;
        if (sorted == extsort::kSortBySize) popUpIndex = 2;
    }
    // This recomputes the kind's mark from its add-ons, so selecting a kind that is marked but has
    // no marked add-ons, or no add-ons at all, unmarks it.
    reflectMarkStatusInExtSubList();
    return popUpIndex;
}

void ExtensionLists::setKindMark(std::size_t row, bool marked) {
    if (row >= kinds_.size()) return;
    // The mark spreads to every add-on of the kind before both boxes are recomputed.
    kinds_[row].mark = marked ? 1 : 0;
    for (ExtListItem& addOn : kinds_[row].subList) addOn.mark = kinds_[row].mark;
    reflectMarkStatusInExtMainList();
    reflectMarkStatusInExtSubList();
}

void ExtensionLists::setAddOnMark(std::size_t row, bool marked) {
    if (!selected_ || *selected_ >= kinds_.size()) return;
    ExtList& addOns = kinds_[*selected_].subList;
    if (row >= addOns.size()) return;
    // Through the reflect call, the kind becomes marked exactly when any of its add-ons is.
    addOns[row].mark = marked ? 1 : 0;
    reflectMarkStatusInExtSubList();
}

void ExtensionLists::mainCheckBoxClicked(CheckState produced) {
    // A click that leaves the box Mixed is carried one step on, to On, so a click never ends in
    // Mixed.
    if (produced == CheckState::Mixed) produced = nextCheckState(produced);
    mainBox_ = produced;
    markAllExtMainList(produced == CheckState::On);
    // This is computed here because markAllExtMainList updates the main state only through a
    // selected kind; without a selection, Clean would otherwise keep its old state.
    cleanEnabled_ = std::any_of(kinds_.begin(), kinds_.end(), [](const ExtListItem& k) { return k.mark != 0; });
}

void ExtensionLists::subCheckBoxClicked(CheckState produced) {
    if (produced == CheckState::Mixed) produced = nextCheckState(produced);
    subBox_ = produced;
    const bool mark = produced == CheckState::On;
    markAllExtSubList(mark);
    // The selected kind's mark follows the sub box directly. subBox_ keeps the produced state and
    // is not recomputed from the add-ons.
    if (selected_ && *selected_ < kinds_.size()) kinds_[*selected_].mark = mark ? 1 : 0;
    reflectMarkStatusInExtMainList();
}

void ExtensionLists::markAllExtMainList(bool mark) {
    for (ExtListItem& kind : kinds_) {
        kind.mark = mark ? 1 : 0;
        // Every add-on copies its kind's mark, so afterwards the kind marks and add-on marks agree
        // in all kinds.
        for (ExtListItem& addOn : kind.subList) addOn.mark = kind.mark;
    }
    reflectMarkStatusInExtSubList();
}

void ExtensionLists::markAllExtSubList(bool mark) {
    // Only the selected kind's add-ons change, and without a selection nothing does. The kind's
    // mark and the boxes are left to the caller.
    if (!selected_ || *selected_ >= kinds_.size()) return;
    for (ExtListItem& addOn : kinds_[*selected_].subList) addOn.mark = mark ? 1 : 0;
}

bool ExtensionLists::sortMainList(ExtSortChoice choice) {
    if (!sortExtList(kinds_, choice)) return false;
    // A main-list sort moves kinds, so the stored index would point at another kind; it is
    // cleared.
    selectKind(std::nullopt);
    return true;
}

bool ExtensionLists::sortSubList(ExtSortChoice choice) {
    if (!selected_ || *selected_ >= kinds_.size()) return false;
    // Sorting the add-ons leaves the selected kind in place.
    return sortExtList(kinds_[*selected_].subList, choice);
}

void ExtensionLists::reflectMarkStatusInExtSubList() {
    if (!selected_ || *selected_ >= kinds_.size()) return;
    ExtListItem& kind = kinds_[*selected_];
    const std::size_t marked = markedCount(kind.subList);
    subBox_ = stateFor(marked, kind.subList.size());
    // A kind is marked exactly when at least one of its add-ons is.
    kind.mark = marked > 0 ? 1 : 0;
    reflectMarkStatusInExtMainList();
}

void ExtensionLists::reflectMarkStatusInExtMainList() {
    // The main box counts marked kinds, not add-ons.
    mainBox_ = stateFor(markedCount(kinds_), kinds_.size());
    cleanEnabled_ = std::any_of(kinds_.begin(), kinds_.end(), [](const ExtListItem& k) { return k.mark != 0; });
}

bool loginItemIsFileToDelete(const std::string& path) {
    const fs::path folders[] = {platform::systemPath("/Library/StartupItems"), platform::launchAgentsDirectory(),
                                platform::systemPath("/Library/LaunchAgents"),
                                platform::systemPath("/Library/LaunchDaemons")};
    return std::any_of(std::begin(folders), std::end(folders),
                       [&](const fs::path& folder) { return isAtOrInside(path, folder); });
}

bool anyLoginItemMarked(const ExtList& kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [](const ExtListItem& kind) {
        // This needs a mark of exactly 1, as the clean does, and a marked add-on with a path. A
        // marked kind whose marked add-ons all lack a path has nothing to act on.
        return kind.description == extkinds::kLoginItems && kind.mark == 1 &&
               std::any_of(kind.subList.begin(), kind.subList.end(),
                           [](const ExtListItem& addOn) { return addOn.mark == 1 && addOn.path; });
    });
}

bool cleanExtensionList(const ExtList& kinds, const std::atomic<bool>& abort, const ExtCleanServices& services,
                        int* startupItemsRemoved, std::vector<ExtRemoved>* removedByKind) {
    // Counts login-item programs only, across all kinds.
    int removed = 0;
    const auto gone = [](const std::string& path) {
        std::error_code ec;
        // symlink_status does not follow links, so a path counts as gone only when not even a link
        // remains there. Every count is decided by this check after the deletion.
        return !fs::exists(fs::symlink_status(path, ec));
    };
    const auto remove = [&services](const std::string& path) {
        if (services.deletion) services.deletion->deleteFiles({path});
    };
    // Cleared so it reports only this run.
    if (removedByKind) removedByKind->clear();
    for (const ExtListItem& kind : kinds) {
        // The abort is checked once per kind; the add-ons of a kind already begun all run.
        if (abort) break;
        // Kinds whose mark is other than 1, and kinds with no add-ons, are skipped.
        if (kind.mark != 1 || kind.subList.empty()) continue;
        int ofKind = 0;
        for (const ExtListItem& addOn : kind.subList) {
            if (addOn.mark != 1 || !addOn.path) continue;
            const std::string& path = *addOn.path;
            const std::string& what = kind.description;
            if (what == extkinds::kContactsPlugins || what == extkinds::kDictionaries ||
                what == extkinds::kInternetPlugins || what == extkinds::kQuickLookPlugins ||
                what == extkinds::kSpotlightPlugins || what == extkinds::kWidgets) {
                remove(path);
                if (gone(path)) ++ofKind;
            } else if (what == extkinds::kSafariExtensions) {
                remove(path);
                // The plist entry is removed whether or not the file deletion succeeded.
                removeSafariExtensionFromPListAtPath(path);
                if (gone(path)) ++ofKind;
            } else if (what == extkinds::kLoginItems) {
                int programs = 0;
                // Login items in the startup folders are files to delete. Any other login item is
                // disabled through the service, but only when the add-on allows it and the service
                // is set; the service may report more than one program.
                if (loginItemIsFileToDelete(path)) {
                    remove(path);
                    if (gone(path)) programs = 1;
                } else if (addOn.hasTargetFileDeleteOption && services.disableLoginItem) {
                    programs = services.disableLoginItem(path);
                }
                removed += programs;
                ofKind += programs;
            }
        }
        // Kinds that removed nothing are left out.
        if (removedByKind && ofKind > 0) removedByKind->push_back({kind.description, ofKind});
    }
    if (startupItemsRemoved) *startupItemsRemoved = removed;
    // The flag is read again here, so an abort raised during the last kind still answers false.
    return !abort;
}

std::string describeRemovals(const std::vector<ExtRemoved>& removed) {
    std::string text;
    for (const ExtRemoved& each : removed)
        text += (text.empty() ? "" : ", ") + each.kind + ": " + std::to_string(each.count);
    return text;
}

bool removeSafariExtensionFromPListAtPath(const fs::path& path) {
    const fs::path list = path.parent_path() / "Extensions.plist";
    struct stat before {};
    // The stat both confirms that the list exists and keeps its owner and mode for restoring after
    // the write.
    if (::stat(list.c_str(), &before) != 0) return false;
    std::optional<platform::PlistValue> plist = platform::plistFromFile(list);
    if (!plist || !plist->isDict()) return false;
    platform::PlistValue* installed = plist->find("Installed Extensions");
    // A missing, non-array or empty "Installed Extensions" answers false and writes nothing.
    if (!installed || !installed->isArray() || installed->array()->empty()) return false;
    platform::PlistArray& entries = *installed->array();
    // Entries match on the file's name alone, not the full path, and only the first match is
    // removed.
    const std::string name = path.filename().string();
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const platform::PlistValue& entry) {
        const platform::PlistValue* archive = entry.find("Archive File Name");
        return archive && archive->isString() && archive->toString() == name;
    });
    if (found == entries.end()) return false;
    entries.erase(found);
    // The list is written back as XML, whatever format it had before.
    if (!platform::plistToFile(*plist, list, platform::PlistFormat::Xml)) {
        platform::NSLog("Could not write " + list.string());
        return false;
    }
    // The list is a new file now: give it back who owned it and its mode.
    [[maybe_unused]] const int owned = ::lchown(list.c_str(), before.st_uid, before.st_gid);
    // The results of lchown and chmod are ignored: the list has already changed, so true is
    // answered either way. The 07777 mask keeps the permission and special bits and drops the
    // file-type bits.
    [[maybe_unused]] const int moded = ::chmod(list.c_str(), before.st_mode & 07777);
    return true;
}

}  // namespace ostrelle
