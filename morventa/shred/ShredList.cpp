/*
 * Keeps the shred list as a vector of entries and turns each entry into a property-list dictionary
 * and back. addPaths keeps the rule that no listed path equals or lies inside another, using
 * pathLiesInside on "/"-split pieces, and erases listed entries that a newly added folder takes
 * in. The order in force is written into every entry's sortedByItem and sortedInDirection, and
 * choose, sortAfterDeletion and sortByPreviousSort read it back from the first entry only.
 * valueForDefaultSort records the order of addition. toPlistArray and fromPlistArray carry the
 * list through the preset.
 */
#include "ShredList.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace morventa {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// Splits on every "/" and keeps empty pieces: "/a/b" gives "", "a", "b" and "/" gives "", "". The
// views point into `path`, so the string must outlive the returned vector.
std::vector<std::string_view> pieces(const std::string& path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            out.emplace_back(path.data() + start, path.size() - start);
            return out;
        }
        out.emplace_back(path.data() + start, slash - start);
        start = slash + 1;
    }
}

// lstat does not follow links, so a link to a folder gives false; a path that cannot be examined
// also gives false.
bool isDirectoryNow(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Letter case ignored (ASCII letters; other bytes compare as they are).
int compareIgnoringCase(const std::string& a, const std::string& b) {
    // Bytes are widened through unsigned char before tolower, as tolower requires. When one string
    // is a prefix of the other, the shorter sorts first: "abc" against "ABCD" matches for three
    // bytes and then returns -1.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

const PlistValue* member(const PlistValue& dict, const char* key) { return dict.find(key); }

// A path goes in as text whenever the property-list writer can store it so
// (UTF-8 without NUL), the form every reader of the list knows. Any other
// path (a name in another encoding, bytes such as \xff\xfe) goes in as data
// holding its bytes, so that it is kept exactly rather than failing the write
// of the whole list.
PlistValue storedPath(const std::string& path) {
    // The probe serializes the path alone to binary form; an empty result means the writer refused
    // it, so the data branch below is taken.
    if (!platform::plistToBytes(PlistValue(path), platform::PlistFormat::Binary).empty()) return path;
    return platform::PlistData(path.begin(), path.end());
}

// The path a stored "Path" or "Description" holds, as text or as data bytes;
// nothing when it holds neither, is empty, or holds a NUL byte (no path can:
// the file calls would act on the part before it).
std::optional<std::string> readPath(const PlistValue* stored) {
    if (!stored) return std::nullopt;
    std::string path;
    if (stored->isString())
        path = stored->toString();
    else if (const platform::PlistData* bytes = stored->data())
        path.assign(bytes->begin(), bytes->end());
    else
        return std::nullopt;
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

}  // namespace

// The same stored value goes under both "Description" and "Path". Mark, the two flags and the
// direction are written only when present or true, so a false isFolder is left out and reads back
// as the default false.
PlistValue ShredEntry::toPlist() const {
    PlistDict d;
    const PlistValue stored = storedPath(path);
    d[kDescriptionDictionary] = PlistDict{{kDescription, stored}, {kPath, stored}};
    if (mark) d[kMark] = *mark;
    d[kDeleteOption] = deleteOption;
    if (isFolder) d[kIsAFolder] = true;
    if (isRootItem) d[kIsRootItem] = true;
    d[kSize] = size;
    d[kSizeFormattedString] = sizeFormattedString;
    d[kSortedByItem] = sortedByItem;
    if (sortedInDirection) d[kSortedInDirection] = *sortedInDirection;
    d[kValueForDefaultSort] = valueForDefaultSort;
    return d;
}

std::optional<ShredEntry> ShredEntry::fromPlist(const PlistValue& value) {
    const PlistValue* dd = member(value, kDescriptionDictionary);
    if (!dd) return std::nullopt;
    // "Path" is preferred, and "Description" is used only when "Path" is missing or holds no
    // usable path.
    auto path = readPath(dd->find(kPath));
    if (!path) path = readPath(dd->find(kDescription));
    if (!path) return std::nullopt;
    ShredEntry e;
    e.path = std::move(*path);
    // The default mark is 1, so it is cleared first: a missing or non-numeric "Mark" loads as
    // absent, which means unmarked, not marked.
    e.mark.reset();
    if (const PlistValue* v = member(value, kMark); v && v->isNumber()) e.mark = int(v->toInt());
    // Any nonzero value becomes 1, so a stored 5 loads as 1.
    if (const PlistValue* v = member(value, kDeleteOption)) e.deleteOption = v->toInt() != 0 ? 1 : 0;
    if (const PlistValue* v = member(value, kIsAFolder)) e.isFolder = v->toBool();
    if (const PlistValue* v = member(value, kIsRootItem)) e.isRootItem = v->toBool();
    if (const PlistValue* v = member(value, kSize)) e.size = static_cast<std::uint64_t>(v->toInt());
    // Text fields are taken only when they hold strings; otherwise the defaults ("0.00 KB",
    // "Default Sort", no direction) stay.
    if (const PlistValue* v = member(value, kSizeFormattedString); v && v->isString())
        e.sizeFormattedString = v->toString();
    if (const PlistValue* v = member(value, kSortedByItem); v && v->isString()) e.sortedByItem = v->toString();
    if (const PlistValue* v = member(value, kSortedInDirection); v && v->isString())
        e.sortedInDirection = v->toString();
    if (const PlistValue* v = member(value, kValueForDefaultSort)) e.valueForDefaultSort = v->toInt();
    return e;
}

// Inner needs strictly more pieces, so equal paths give false. Example: "/a/b/c" ("", a, b, c)
// against "/a/b" ("", a, b) matches on the first three pieces and gives true.
bool pathLiesInside(const std::string& inner, const std::string& outer) {
    const auto in = pieces(inner);
    const auto out = pieces(outer);
    if (in.size() <= out.size()) return false;
    return std::equal(out.begin(), out.end(), in.begin());
}

std::optional<std::string> inconsistenciesMessage(const AddOutcome& outcome) {
    // Both flags produce the combined text; neither produces no message.
    if (outcome.someRefused && outcome.someReplaced)
        return "All or some paths were already added to list, and all or some paths already in the list were "
               "replaced by their enclosing folders";
    if (outcome.someRefused) return "All or some paths were already added to list";
    if (outcome.someReplaced) return "All or some paths already in the list were replaced by their enclosing folders";
    return std::nullopt;
}

// Paths are taken in the given order. Paths added earlier in the same call are already in
// entries_, so a repeated path in the input is refused as well.
AddOutcome ShredList::addPaths(const std::vector<std::string>& paths) {
    AddOutcome outcome;
    for (const std::string& p : paths) {
        bool refused = false;
        std::vector<std::size_t> inside;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const std::string& listed = entries_[i].path;
            // The scan stops at the first listed path that equals p or encloses it. Up to that
            // point, the indices of listed paths inside p are collected in ascending order.
            if (p == listed || pathLiesInside(p, listed)) {
                refused = true;
                break;
            }
            if (pathLiesInside(listed, p)) inside.push_back(i);
        }
        if (refused) {
            outcome.someRefused = true;
            continue;
        }
        ShredEntry entry;
        entry.path = p;
        entry.isFolder = isDirectoryNow(p);
        // This is set before any erase, so it is above every remaining value. Example: values 0,
        // 1, 2 with entry 1 inside p give p the value 3, and 0, 2, 3 remain until
        // sortAfterDeletion renumbers them to 0, 1, 2.
        entry.valueForDefaultSort = std::int64_t(entries_.size());
        // Erasing from the highest index down keeps the lower indices that were collected still
        // pointing at the right entries.
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            entries_.erase(entries_.begin() + std::ptrdiff_t(*it));
        // Without a replacement, the new entry is only appended and no re-sort happens. Its own
        // sort fields keep the defaults, and only the first entry's fields are read.
        entries_.push_back(std::move(entry));
        ++outcome.added;
        if (!inside.empty()) {
            outcome.someReplaced = true;
            sortAfterDeletion();
        }
    }
    return outcome;
}

// Re-sorting here also renumbers valueForDefaultSort, closing the gap the removed row left.
bool ShredList::removeAt(std::size_t row) {
    if (row >= entries_.size()) return false;
    entries_.erase(entries_.begin() + std::ptrdiff_t(row));
    sortAfterDeletion();
    return true;
}

// Only the first match goes, and nothing is re-sorted or renumbered. The gap left in
// valueForDefaultSort does not change the default order, which depends only on relative values.
bool ShredList::removeEntryWithPath(const std::string& path) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const ShredEntry& e) { return e.path == path; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

void ShredList::markAll(bool mark) {
    // Entries whose mark was absent get 0 or 1 too, so after this call every entry takes part in
    // marking.
    for (ShredEntry& e : entries_) e.mark = mark ? 1 : 0;
}

MarkState ShredList::markState() const {
    const auto marked = std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                                   [](const ShredEntry& e) { return e.isMarked(); }));
    // An empty list gives Off; 2 marked out of 3 gives Mixed.
    if (marked > 0 && marked == entries_.size()) return MarkState::On;
    if (marked > 0) return MarkState::Mixed;
    return MarkState::Off;
}

bool ShredList::anyMarked() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const ShredEntry& e) { return e.isMarked(); });
}

// Equal keys keep their present order.
void ShredList::sortByName(bool ascending) {
    // For descending it swaps the test to c > 0 rather than reversing, so equal names still keep
    // their present order.
    std::stable_sort(entries_.begin(), entries_.end(), [ascending](const ShredEntry& a, const ShredEntry& b) {
        const int c = compareIgnoringCase(a.path, b.path);
        return ascending ? c < 0 : c > 0;
    });
}

void ShredList::sortBySize(bool ascending) {
    std::stable_sort(entries_.begin(), entries_.end(), [ascending](const ShredEntry& a, const ShredEntry& b) {
        return ascending ? a.size < b.size : a.size > b.size;
    });
}

// This sort is always ascending by addition value, with ties kept in their present order.
void ShredList::sortByTempDefaultSort() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const ShredEntry& a, const ShredEntry& b) {
        return a.valueForDefaultSort < b.valueForDefaultSort;
    });
}

// A nullopt direction leaves each entry's stored direction as it was, so switching to Default
// keeps the last name or size direction.
void ShredList::setInEvery(const std::string& sortedBy, const std::optional<std::string>& direction) {
    for (ShredEntry& e : entries_) {
        e.sortedByItem = sortedBy;
        if (direction) e.sortedInDirection = direction;
    }
}

bool ShredList::choose(SortChoice choice) {
    if (entries_.empty()) return false;
    // The first entry's fields stand for the whole list; the other entries are not consulted.
    const std::string current = entries_.front().sortedByItem;
    // Only an exact "Sorted Descending" counts; a missing direction counts as ascending here.
    const bool firstDescending = entries_.front().sortedInDirection == std::optional<std::string>(kSortedDescending);
    switch (choice) {
    case SortChoice::Default:
        if (current == kDefaultSort) return false;
        sortByTempDefaultSort();
        setInEvery(kDefaultSort, std::nullopt);
        return true;
    case SortChoice::Name:
        // Choosing the order already in force reverses it: descending becomes ascending, and
        // anything else becomes descending. A fresh name sort starts A to Z.
        if (current == kSortByName) {
            sortByName(firstDescending);
            setInEvery(kSortByName, firstDescending ? kSortedAscending : kSortedDescending);
        } else {
            sortByName(true);
            setInEvery(kSortByName, kSortedAscending);
        }
        return true;
    case SortChoice::Size:
        if (current == kSortBySize) {
            sortBySize(firstDescending);
            setInEvery(kSortBySize, firstDescending ? kSortedAscending : kSortedDescending);
        } else {
            // A fresh size sort starts largest first, unlike name.
            sortBySize(false);
            setInEvery(kSortBySize, kSortedDescending);
        }
        return true;
    }
    // This is reached only for a value outside the three enumerators.
    return false;
}

// The first step restores the order of addition, and renumbering then closes gaps: values 0, 2, 3
// become 0, 1, 2. The last step reapplies the order stored in the first entry, so the step order
// matters.
void ShredList::sortAfterDeletion() {
    sortByTempDefaultSort();
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].valueForDefaultSort = std::int64_t(i);
    sortByPreviousSort();
}

void ShredList::sortByPreviousSort() {
    if (entries_.empty()) return;
    const ShredEntry& first = entries_.front();
    // Only "Sorted Ascending" counts as ascending here, so a name or size order with no stored
    // direction is applied descending. An unknown sortedByItem leaves the order untouched.
    const bool ascending = first.sortedInDirection == std::optional<std::string>(kSortedAscending);
    if (first.sortedByItem == kDefaultSort)
        sortByTempDefaultSort();
    else if (first.sortedByItem == kSortByName)
        sortByName(ascending);
    else if (first.sortedByItem == kSortBySize)
        sortBySize(ascending);
}

PlistValue ShredList::toPlistArray() const {
    PlistArray array;
    array.reserve(entries_.size());
    // Entries are written in their current display order, not by addition value.
    for (const ShredEntry& e : entries_) array.push_back(e.toPlist());
    return array;
}

// A null or non-array value gives an empty list. Loaded entries keep the file's order and values:
// no re-sort, renumbering or containment check is applied.
ShredList ShredList::fromPlistArray(const PlistValue* array) {
    ShredList list;
    if (!array || !array->array()) return list;
    // An entry that is no dictionary or holds no path it can act on is left
    // out; the entries around it stay.
    for (const PlistValue& v : *array->array())
        if (auto entry = ShredEntry::fromPlist(v)) list.entries_.push_back(std::move(*entry));
    return list;
}

}  // namespace morventa
