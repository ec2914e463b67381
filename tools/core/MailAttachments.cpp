// The mail attachments search, the age texts, and the ticks, orders and clean
// of the two lists.
#include "MailAttachments.h"

#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QString>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>

#include "CleanTally.h"
#include "Log.h"
#include "Paths.h"
#include "SizeText.h"

namespace fs = std::filesystem;

namespace ostrelle {

namespace {

// The count is passed as int because the patterns use %d. It fits, since statusFromDateForMail
// only formats ages below 311040000 seconds. snprintf cuts any text longer than the 64-byte
// buffer.
std::string format(const char* pattern, long long n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, int(n));
    return text;
}

// Subtraction clamped at zero, so an unsigned size never wraps. For example, minus(5, 8) gives 0.
std::uint64_t minus(std::uint64_t from, std::uint64_t amount) { return amount > from ? 0 : from - amount; }

// An empty list counts as On, since 0 ticked equals a count of 0. setTypeSelectButtonState tests
// for emptiness first for that reason.
CheckState countState(std::size_t ticked, std::size_t count) {
    if (ticked == count) return CheckState::On;
    return ticked == 0 ? CheckState::Off : CheckState::Mixed;
}

// Equal values end in the reverse of their order before the sort.
template <typename T, typename Less>
void sortReversingTies(std::vector<T>& list, Less less) {
    // Reversing first makes the stable sort keep equal values in reversed order. For example, a(1)
    // then b(1) sorted by size ends as b, a.
    std::reverse(list.begin(), list.end());
    std::stable_sort(list.begin(), list.end(), less);
}

int compareIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
}

// The untranslated description in a type's file of the shared MIME database
// (TYPE.xml in a "mime" data folder, searched as Qt searches it), or nothing.
std::string untranslatedComment(const QString& typeName) {
    // locate gives an empty path when no such file exists in any data folder; the check below then
    // returns nothing.
    const QString file =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/") + typeName + ".xml");
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        // Only the start tag of a comment element is examined; every other token is skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("comment")) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // A comment carrying xml:lang is a translation. The attribute is tested both by its
        // namespace and by its literal name, so only the untranslated comment is returned.
        if (attributes.hasAttribute(QStringLiteral("http://www.w3.org/XML/1998/namespace"), QStringLiteral("lang")) ||
            attributes.hasAttribute(QStringLiteral("xml:lang")))
            continue;
        return xml.readElementText().trimmed().toStdString();
    }
    return {};
}

// A type's description in English, as every other text of the page is,
// whatever the user's language: Qt's description is in that language, so
// the one the database keeps untranslated is read (once a type; any thread).
// Without the database's files, Qt's description when it is English, else
// the type's own name.
std::string englishTypeName(const QMimeType& type) {
    // The cache and the lock are shared by all calls, so two threads never read the same type's
    // file twice or race on the map.
    static std::mutex mutex;
    static std::map<QString, std::string> names;
    const std::lock_guard lock(mutex);
    const auto known = names.find(type.name());
    if (known != names.end()) return known->second;
    std::string name = untranslatedComment(type.name());
    if (name.empty()) {
        // The language of the default locale decides whether Qt's own description can be taken as
        // English.
        const QLocale::Language language = QLocale().language();
        name = (language == QLocale::English || language == QLocale::C ? type.comment() : type.name()).toStdString();
    }
    names.emplace(type.name(), name);
    return name;
}

}  // namespace

std::vector<fs::path> mailFolders() {
    // The user's own folders: the home folder, whatever the login name.
    const fs::path library = platform::userLibraryDirectory();
    // The sandbox container's Library folder, under which Mail keeps its downloads and logs.
    const fs::path container = library / "Containers" / "com.apple.mail" / "Data" / "Library";
    return {library / "Mail", container / "Mail Downloads", container / "Logs" / "Mail"};
}

std::string mailKindOfFile(const fs::path& path) {
    // The database is built once and shared by all calls. An invalid type, or the default type for
    // unknown binary data, files the item under Others.
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QString::fromStdString(path.string()));
    if (!type.isValid() || type.isDefault()) return mailmarks::kOthers;
    const std::string name = englishTypeName(type);
    return name.empty() ? mailmarks::kOthers : name;
}

void addMailFolder(const fs::path& folder, MailSearchResult& result, platform::SystemTime now) {
    std::error_code ec;
    // Folders that cannot be read are skipped instead of ending the walk. Any other error that
    // opens or advances the walk ends it quietly, keeping what was gathered so far.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    std::vector<std::string> relatives;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string relative = it->path().lexically_relative(folder).string();
        // Nothing inside a hidden folder is ever taken: no need to go in.
        if (it->path().filename().string().starts_with(".")) {
            std::error_code typeError;
            if (it->is_directory(typeError) && !it->is_symlink(typeError)) it.disable_recursion_pending();
        }
        relatives.push_back(relative);
    }
    // Items are added in sorted relative-path order, which is the order the kind's items keep as
    // the search order.
    std::sort(relatives.begin(), relatives.end());
    for (const std::string& relative : relatives) {
        // This skips anything below a hidden component of the relative path. A top-level hidden
        // name like ".x" has no "/." here, but the full-path test further down catches it.
        if (isStringPresent(relative, "/.")) continue;
        const std::string full = folder.string() + "/" + relative;
        struct stat target {};
        // stat follows links, so a link to a folder and a broken link are both skipped here.
        if (::stat(full.c_str(), &target) != 0 || S_ISDIR(target.st_mode)) continue;
        if (isStringPresent(full, "/.") || isStringPresent(full, ".plist") || isStringPresent(full, "/MailData"))
            continue;
        // operator[] creates the kind on the first file of that kind.
        MailKind& kind = result.kinds[mailKindOfFile(full)];
        struct stat own {};
        // lstat gives the entry's own size, so a link is counted as the link and not as its
        // target.
        if (::lstat(full.c_str(), &own) != 0) continue;
        auto item = std::make_shared<MailItem>();
        item->path = full;
        item->name = fs::path(full).filename().string();
        item->size = std::uint64_t(own.st_size);
        // Only whole seconds are kept. The date goes to text through dateDescription and is parsed
        // back in statusFromDateForMail.
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::seconds(own.st_mtim.tv_sec));
        item->modification = statusFromDateForMail(platform::Clock::dateDescription(modified), now);
        kind.items.push_back(item);
        kind.size += item->size;
        result.size += item->size;
    }
}

MailSearchResult searchMail(platform::SystemTime now) {
    MailSearchResult result;
    // A missing or unreadable folder adds nothing; results of the three folders merge into the
    // same kinds and total.
    for (const fs::path& folder : mailFolders()) addMailFolder(folder, result, now);
    return result;
}

std::string statusFromDateForMail(const std::string& dateText, platform::SystemTime now) {
    platform::SystemTime date;
    if (!platform::Clock::parseDateDescription(dateText, &date)) return "Not Used";
    // The absolute difference makes a date in the future read like one in the past.
    const double age = std::fabs(std::chrono::duration<double>(now - date).count());
    if (age == 0) return "Not Used";
    if (age < 30) return "Just Now";
    const long long seconds = static_cast<long long>(age);
    struct Unit {
        long long below, unit;
        const char* one;
        const char* many;
    };
    // Each row covers ages below its bound in whole units of its size: a month is 30 days and a
    // year 360 days.
    static const Unit units[] = {
        {60, 1, "Opened %d seconds ago", "Opened %d seconds ago"},
        {3600, 60, "Opened %d minute ago", "Opened %d minutes ago"},
        {86400, 3600, "Opened %d hour ago", "Opened %d hours ago"},
        {2592000, 86400, "Opened %d day ago", "Opened %d days ago"},
        {31104000, 2592000, "Opened %d month ago", "Opened %d months ago"},
        {311040000, 31104000, "Opened %d Year ago", "Opened %d Years ago"},
    };
    // The first bound above the age picks the unit, and n is truncated. For example, 7200 s falls
    // below 86400, and 7200 / 3600 = 2 gives "Opened 2 hours ago". Age 45 gives "Opened 45 seconds
    // ago".
    for (const Unit& unit : units) {
        if (age < double(unit.below)) {
            const long long n = seconds / unit.unit;
            return format(n == 1 ? unit.one : unit.many, n);
        }
    }
    return "Opened long ago";
}

bool isStringPresent(const std::string& text, const std::string& part) {
    // Both sides go to decomposed form, so a precomposed accented letter matches its decomposed
    // spelling; case still matters.
    return QString::fromStdString(text).normalized(QString::NormalizationForm_D).contains(
        QString::fromStdString(part).normalized(QString::NormalizationForm_D), Qt::CaseSensitive);
}

bool kindShowsPictures(const std::string& kindName) {
    return isStringPresent(kindName, "image") || isStringPresent(kindName, "GIF");
}

// ---- the lists

void MailAttachments::load(MailSearchResult result) {
    // Everything of an earlier load is replaced. The first kind in map order is shown, though no
    // row is selected. itemsSelectAll_ is computed after showKind, so it reflects that kind's
    // items: Off when any exist, else On.
    loaded_ = true;
    category_ = std::move(result.kinds);
    size_ = result.size;
    selected_ = 0;
    tableContents_ = kindNames();
    tableContentsItems_.clear();
    shownKind_.reset();
    selectedKindRow_.reset();
    if (!tableContents_.empty()) showKind(tableContents_.front());
    itemsSelectAll_ = itemsStatus();
    // Empty lists with a size line would read as a search still under way.
    statusText_ = tableContents_.empty() ? std::string(kNothingFoundText)
                                         : "Selected 0 KB/" + engine::getFormattedStringForSize(size_);
}

const MailKind* MailAttachments::kindAt(std::size_t row) const {
    if (row >= tableContents_.size()) return nullptr;
    const auto found = category_.find(tableContents_[row]);
    return found == category_.end() ? nullptr : &found->second;
}

// std::map keeps keys sorted byte-wise, so the default order is case-sensitive name order.
std::vector<std::string> MailAttachments::kindNames() const {
    std::vector<std::string> names;
    for (const auto& [name, kind] : category_) names.push_back(name);
    return names;
}

MailKind* MailAttachments::shownKind() {
    if (!shownKind_) return nullptr;
    const auto found = category_.find(*shownKind_);
    return found == category_.end() ? nullptr : &found->second;
}

void MailAttachments::showKind(const std::string& name) {
    shownKind_ = name;
    // operator[] creates an empty kind for an unknown name. The shown list copies the shared
    // pointers, so ticks made through either list are seen by both.
    tableContentsItems_ = category_[name].items;
}

void MailAttachments::selectKindRow(std::optional<std::size_t> row) {
    // An out-of-range row becomes no selection. While itemClick_ is set, only the row is recorded,
    // so the items list keeps its current order instead of being reloaded.
    if (row && *row >= tableContents_.size()) row.reset();
    selectedKindRow_ = row;
    if (itemClick_ || !row) return;
    showKind(tableContents_[*row]);
    itemsSelectAll_ = itemsStatus();
    itemPopupIndex_ = 0;
}

void MailAttachments::status() {
    statusText_ = "Selected " + engine::getFormattedStringForSize(selected_) + "/" +
                  engine::getFormattedStringForSize(size_);
}

void MailAttachments::tickShownItems(bool on) {
    for (const MailItemRef& item : tableContentsItems_) {
        // selected_ changes only for items whose tick actually changes, so repeated calls never
        // count a size twice.
        if (on && !item->check) selected_ += item->size;
        if (!on && item->check) selected_ = minus(selected_, item->size);
        item->check = on;
    }
}

void MailAttachments::checkButton(std::size_t row, CheckState produced) {
    if (row >= tableContents_.size()) return;
    itemClick_ = false;
    // The row is selected first, with itemClick_ cleared, so the shown items are that kind's.
    // tickShownItems then ticks exactly them. A Mixed click is taken as On.
    selectKindRow(row);
    if (produced == CheckState::Mixed) produced = CheckState::On;
    const bool on = produced == CheckState::On;
    const std::string mark = on ? mailmarks::kYes : mailmarks::kNo;
    category_[tableContents_[row]].check = mark;
    tickShownItems(on);
    status();
    // Passing the mark sets the items header to On for YES and Off for NO, matching the items just
    // ticked.
    setTypeSelectButtonState(mark);
    cleanEnabled_ = cleanStatus();
}

void MailAttachments::checkButtonItems(std::size_t row, bool checked) {
    if (row >= tableContentsItems_.size()) return;
    // itemClick_ stays set until the end so that selectKindRow below keeps the shown list. It is
    // cleared afterwards so later row selections reload items.
    itemClick_ = true;
    MailItem& item = *tableContentsItems_[row];
    if (checked != item.check) {
        if (checked) selected_ += item.size;
        else selected_ = minus(selected_, item.size);
    }
    item.check = checked;
    status();
    const std::size_t ticked = std::size_t(std::count_if(tableContentsItems_.begin(), tableContentsItems_.end(),
                                                         [](const MailItemRef& i) { return i->check; }));
    // For example, 2 of 3 shown items ticked gives Mixed, and the shown kind becomes MIX.
    itemsSelectAll_ = countState(ticked, tableContentsItems_.size());
    if (MailKind* kind = shownKind()) {
        kind->check = itemsSelectAll_ == CheckState::On    ? mailmarks::kYes
                      : itemsSelectAll_ == CheckState::Off ? mailmarks::kNo
                                                           : mailmarks::kMix;
    }
    selectKindRow(selectedKindRow_);
    setTypeSelectButtonState(std::nullopt);
    cleanEnabled_ = cleanStatus();
    itemClick_ = false;
}

void MailAttachments::kindsHeaderClicked(CheckState produced) {
    if (!loaded_) return;
    if (produced == CheckState::Mixed) produced = CheckState::On;
    const bool on = produced == CheckState::On;
    // This works on every kind in the model, not just the listed ones. selected_ jumps straight to
    // the total or to 0.
    typeSelectAll_ = produced;
    cleanEnabled_ = on;
    itemsSelectAll_ = produced;
    selected_ = on ? size_ : 0;
    status();
    for (auto& [name, kind] : category_) {
        kind.check = on ? mailmarks::kYes : mailmarks::kNo;
        for (const MailItemRef& item : kind.items) item->check = on;
    }
}

void MailAttachments::itemsHeaderClicked(CheckState produced) {
    if (!loaded_) return;
    MailKind* kind = shownKind();
    // The kind is reset to NO, then set to YES when the header was turned on, so the kind's mark
    // follows only the header and not earlier item ticks.
    if (kind) kind->check = mailmarks::kNo;
    if (produced == CheckState::Mixed) produced = CheckState::On;
    const bool on = produced == CheckState::On;
    if (kind && on) kind->check = mailmarks::kYes;
    itemsSelectAll_ = produced;
    tickShownItems(on);
    setTypeSelectButtonState(std::nullopt);
    cleanEnabled_ = cleanStatus();
    status();
}

void MailAttachments::order(MailOrder order) {
    if (!loaded_) return;
    switch (order) {
        case MailOrder::KindsDefault:
            tableContents_ = kindNames();
            break;
        case MailOrder::KindsBySize:
            // Largest first, ties reversed. Sorting by name is case-insensitive; kinds keep ties
            // in order, while items reverse them.
            sortReversingTies(tableContents_, [this](const std::string& a, const std::string& b) {
                return category_[a].size > category_[b].size;
            });
            break;
        case MailOrder::KindsByName:
            std::stable_sort(tableContents_.begin(), tableContents_.end(),
                             [](const std::string& a, const std::string& b) { return compareIgnoringCase(a, b) < 0; });
            break;
        case MailOrder::ItemsDefault:
            // The kind's own list holds the search order, which restores the shown items' default
            // order.
            if (MailKind* kind = shownKind()) tableContentsItems_ = kind->items;
            break;
        case MailOrder::ItemsBySize:
            sortReversingTies(tableContentsItems_,
                              [](const MailItemRef& a, const MailItemRef& b) { return a->size > b->size; });
            break;
        case MailOrder::ItemsByName:
            sortReversingTies(tableContentsItems_, [](const MailItemRef& a, const MailItemRef& b) {
                return compareIgnoringCase(a->name, b->name) < 0;
            });
            break;
    }
}

void MailAttachments::setTypeSelectButtonState(const std::optional<std::string>& mark) {
    std::size_t ticked = 0;
    for (const std::string& name : tableContents_) {
        const auto found = category_.find(name);
        if (found != category_.end() && found->second.ticked()) ++ticked;
    }
    // Only listed kinds count, and a kind counts when it is YES or MIX. An empty list is Off
    // rather than countState's On.
    typeSelectAll_ = tableContents_.empty() ? CheckState::Off : countState(ticked, tableContents_.size());
    if (mark) itemsSelectAll_ = *mark == mailmarks::kYes ? CheckState::On : CheckState::Off;
}

CheckState MailAttachments::itemsStatus() const {
    const std::size_t ticked = std::size_t(std::count_if(tableContentsItems_.begin(), tableContentsItems_.end(),
                                                         [](const MailItemRef& i) { return i->check; }));
    return countState(ticked, tableContentsItems_.size());
}

bool MailAttachments::cleanStatus() const {
    return std::any_of(tableContents_.begin(), tableContents_.end(), [this](const std::string& name) {
        const auto found = category_.find(name);
        return found != category_.end() && found->second.ticked();
    });
}

void MailAttachments::cleanSelectedMail(const std::function<void(const std::vector<std::string>&)>& deleteFiles,
                                        const std::function<std::string(const std::string&)>& whyLeft) {
    if (!loaded_) return;
    // The removals run on the calling thread, and their outcome is applied at once.
    cleaned(removeMailFiles(cleanPaths(), deleteFiles, whyLeft));
}

std::vector<std::string> MailAttachments::cleanPaths() const {
    std::vector<std::string> paths;
    if (!loaded_) return paths;
    // Files come kind by kind in list order, each kind's in search order. Only ticked items of
    // kinds marked YES or MIX are taken.
    for (const std::string& name : tableContents_) {
        const auto found = category_.find(name);
        if (found == category_.end() || !found->second.ticked()) continue;
        for (const MailItemRef& item : found->second.items)
            if (item->check) paths.push_back(item->path);
    }
    return paths;
}

MailCleanOutcome removeMailFiles(const std::vector<std::string>& paths,
                                 const std::function<void(const std::vector<std::string>&)>& deleteFiles,
                                 const std::function<std::string(const std::string&)>& whyLeft,
                                 const std::atomic<bool>* abort) {
    MailCleanOutcome outcome;
    for (const std::string& path : paths) {
        if (abort && abort->load()) break;
        // Paths go one at a time so that abort can stop the clean between files. lstat afterwards
        // decides the result, so a link left in place counts as left.
        deleteFiles({path});
        struct stat there {};
        const bool stillThere = ::lstat(path.c_str(), &there) == 0;
        platform::NSLog("clening " + fs::path(path).filename().string() + ", error = " +
                        (stillThere ? std::string("the file could not be removed") : std::string("(null)")));
        if (!stillThere) continue;
        std::string why = whyLeft ? whyLeft(path) : std::string();
        outcome.left.emplace_back(path, why.empty() ? "the file could not be removed" : std::move(why));
    }
    return outcome;
}

void MailAttachments::cleaned(const MailCleanOutcome& outcome) {
    if (!loaded_) return;
    std::map<std::string, std::string> leftWhy;
    for (const auto& [path, why] : outcome.left) leftWhy.emplace(path, why);
    const std::optional<std::size_t> remembered = selectedKindRow_;
    // Both lists are copied because the loop erases from tableContents_ and kind.items while
    // walking them.
    const std::vector<std::string> kinds = tableContents_;
    std::vector<std::pair<std::string, std::string>> left;
    for (const std::string& name : kinds) {
        MailKind& kind = category_[name];
        if (!kind.ticked()) continue;
        const bool whole = kind.check == mailmarks::kYes;
        bool kept = false;
        const std::vector<MailItemRef> items = kind.items;
        for (const MailItemRef& item : items) {
            if (!item->check) continue;
            if (const auto found = leftWhy.find(item->path); found != leftWhy.end()) {
                // Still there: it stays listed and counted.
                left.emplace_back(item->path, found->second);
                item->check = false;
                kept = true;
                continue;
            }
            // A removed item leaves the kind's size, the total, the kind's own list and the shown
            // list.
            kind.size = minus(kind.size, item->size);
            size_ = minus(size_, item->size);
            kind.items.erase(std::find(kind.items.begin(), kind.items.end(), item));
            const auto shown = std::find(tableContentsItems_.begin(), tableContentsItems_.end(), item);
            if (shown != tableContentsItems_.end()) tableContentsItems_.erase(shown);
        }
        // A kind that was wholly ticked and lost every file leaves the kinds list but stays in the
        // model. A MIX kind stays listed.
        if (whole && !kept) tableContents_.erase(std::find(tableContents_.begin(), tableContents_.end(), name));
        kind.check = mailmarks::kNo;
    }
    // The old row index is reapplied to the shortened list; if it is now past the end, it becomes
    // no selection.
    selectKindRow(remembered);
    typeSelectAll_ = CheckState::Off;
    cleanEnabled_ = false;
    selected_ = 0;
    leftByClean_ = left.size();
    statusText_ = "Selected 0 KB/" + engine::getFormattedStringForSize(size_);
    if (!left.empty()) {
        // The note is the count followed by the engine's text for the left files and their
        // reasons.
        const std::string note = std::to_string(left.size()) + " " + engine::leftInPlaceText(left);
        platform::NSLog("Mail attachments: " + note);
        statusText_ += " - " + note;
    }
}

}  // namespace ostrelle
