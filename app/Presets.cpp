#include "Presets.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>

#include "Clock.h"
#include "KeyedArchive.h"
#include "Log.h"
#include "Paths.h"
#include "ScheduledItems.h"

namespace fs = std::filesystem;

namespace ostrelle {

using platform::PlistArray;
using platform::PlistDate;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// A key counts as present only with a value; a Null is no stored setting.
const PlistValue* present(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || it->second.isNull()) return nullptr;
    return &it->second;
}

bool fillMissing(PlistDict& dict, const char* key, const PlistValue& value) {
    if (present(dict, key)) return false;
    dict[key] = value;
    return true;
}

PlistDict freshSchedule() {
    PlistDict schedule;
    schedule[kScheduleType] = 1;
    schedule[kIndexOfOnIdleDaysPopup] = 3;
    for (const char* day : kWeekdayKeys) schedule[day] = true;
    schedule[kScheduleDate] = Presets::defaultScheduleDate();
    return schedule;
}

PlistDict freshGeneral() {
    PlistDict d;
    d[kPresetIndex] = 0;
    d[kPresetName] = kPresetGeneral;
    d[kFileDeletionOption] = -1;
    d[kPreventNormalSleep] = 0;
    d[kPreventForcedSleep] = 0;
    d[kPromptForEnablingSystemUIElements] = true;
    d[kMinimizeOnLogin] = false;
    d[kAutomaticallyCheckForUpdates] = true;
    d[kRunOnLogin] = true;
    return d;
}

PlistDict freshAutoM() {
    PlistDict d;
    d[kPresetIndex] = -1;
    d[kPresetName] = kPresetAutoMaintenance;
    d[kEnableSchedule] = true;
    d[kScheduleDictionary] = freshSchedule();
    // "Items to clean" appears with the first merge of the scan result tree.
    return d;
}

PlistDict freshNotification() {
    PlistDict d;
    d[kPresetIndex] = -2;
    d[kPresetName] = kPresetNotification;
    d[kScanDoneAndAppMinimized] = false;
    d[kAutoMStartedAndDone] = false;
    d[kEnableAutoScanAndDone] = false;
    return d;
}

constexpr const char* kCookieListKeys[8] = {
    kArraySafariCookiesDisallowed,  kArraySafariCookiesAllowed, kArrayFirefoxCookiesDisallowed,
    kArrayFirefoxCookiesAllowed,    kArrayChromeCookiesDisallowed, kArrayChromeCookiesAllowed,
    kArrayOperaCookiesDisallowed,   kArrayOperaCookiesAllowed};
constexpr const char* kCookieKeepListKeys[4] = {kArraySafariCookiesAllowed, kArrayFirefoxCookiesAllowed,
                                                kArrayChromeCookiesAllowed, kArrayOperaCookiesAllowed};

PlistDict freshCookies() {
    PlistDict d;
    d[kPresetIndex] = -3;
    d[kPresetName] = kPresetCookies;
    for (const char* key : kCookieListKeys) d[key] = PlistArray{};
    d[kAutoQuitBrowsers] = true;
    return d;
}

// Comparing a key: present on both sides and equal when read as its type.
bool sameBool(const PlistDict& live, const PlistDict& snapshot, const char* key) {
    const PlistValue* a = present(live, key);
    const PlistValue* b = present(snapshot, key);
    return a && b && a->toBool() == b->toBool();
}

bool sameInt(const PlistDict& live, const PlistDict& snapshot, const char* key) {
    const PlistValue* a = present(live, key);
    const PlistValue* b = present(snapshot, key);
    return a && b && a->toInt() == b->toInt();
}

// Two schedule dates match when they show the same local date and time to the
// second, as the date picker and the locale's medium time style show them.
// Comparing the local calendar fields of the whole seconds gives that without
// depending on a locale's date pattern.
bool sameSecondShown(const PlistDate& a, const PlistDate& b) {
    auto localFields = [](const PlistDate& d) {
        constexpr double kReferenceToUnix = 978307200.0;  // 2001-01-01 in Unix seconds
        std::time_t t = static_cast<std::time_t>(std::floor(d.secondsSinceReferenceDate + kReferenceToUnix));
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm;
    };
    tzset();  // the zone may have been changed since the last call
    std::tm x = localFields(a), y = localFields(b);
    return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday && x.tm_hour == y.tm_hour &&
           x.tm_min == y.tm_min && x.tm_sec == y.tm_sec;
}

const PlistArray* arrayAt(const PlistDict& dict, const char* key) {
    const PlistValue* v = present(dict, key);
    return v ? v->array() : nullptr;
}

std::string localStamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(platform::Clock::now());
    std::tm tm{};
    tzset();
    localtime_r(&t, &tm);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

// Moves an unreadable preset file out of the way under a name never used
// before, so the user's data is kept for inspection. Returns the new path.
std::optional<fs::path> setAsideUnreadable(const fs::path& file, std::string* why) {
    const std::string base = file.filename().string() + ".unreadable-" + localStamp();
    for (int n = 1; n < 1000; ++n) {
        fs::path target = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without no-replace renames: check, then rename.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(target, ec))) continue;
            if (std::rename(file.c_str(), target.c_str()) == 0) return target;
        }
        *why = std::strerror(errno);
        return std::nullopt;
    }
    *why = "every spare name is taken";
    return std::nullopt;
}

}  // namespace

fs::path Presets::presetsFolder() {
    return platform::applicationSupportDirectory() / "Zelvane Software" / "Ostrelle";
}

fs::path Presets::presetFile(const std::string& presetName) { return presetsFolder() / (presetName + ".plist"); }

PlistDate Presets::defaultScheduleDate() {
    auto whole = std::chrono::floor<std::chrono::seconds>(platform::Clock::now() - std::chrono::seconds(90));
    return PlistDate::fromSystemTime(whole);
}

void Presets::flushPresetData(const PlistValue& preset) {
    const PlistValue* name = preset.find(kPresetName);
    const std::string presetName = name && name->isString() ? name->toString() : std::string();
    // The name becomes a file name in the presets folder and nothing else.
    if (presetName.empty() || presetName == "." || presetName == ".." ||
        presetName.find('/') != std::string::npos) {
        platform::NSLog("Preset not written: it has no usable \"presetName\"");
        return;
    }
    // A Library that has moved since it was resolved gets nothing more, not
    // even a folder (logged once, by the refusal).
    if (!platform::libraryWriteRefusal().empty()) return;
    std::error_code ec;
    fs::create_directories(presetsFolder(), ec);  // a failure shows in the write below
    // A preset the file already holds byte for byte is not written again:
    // start-up flushes the cookie preset once per browser, each write synced
    // to the disk.
    const fs::path file = presetFile(presetName);
    const std::string bytes = platform::archiveToBytes(preset);
    if (!bytes.empty() && platform::fileHoldsExactly(file, bytes)) return;
    platform::PlistError error;
    // Without bytes, the archive's own write says why it cannot be made.
    if (!(bytes.empty() ? platform::archiveToFile(preset, file, &error)
                        : platform::writeFileAtomically(file, bytes, &error)))
        platform::NSLogf("Preset \"%s\" not written: %s", presetName.c_str(), error.message.c_str());
}

Presets::Stored Presets::readStoredPreset(const std::string& name, PlistDict& into, bool& mayWrite) {
    mayWrite = true;
    // What ~/Library holds after it moved is not this run's settings.
    if (!platform::libraryWriteRefusal().empty()) {
        mayWrite = false;
        return Stored::Refused;
    }
    std::error_code ec;
    const fs::path folder = presetsFolder();
    if (!fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);  // ignored: the write that follows fails the same way
        return Stored::Fresh;
    }
    const fs::path file = presetFile(name);
    // What a write of this preset stopped by a kill left beside it.
    platform::removeLeftoverTemporaryFiles(file);
    if (!fs::exists(fs::symlink_status(file, ec))) return Stored::Fresh;

    platform::PlistError error;
    std::optional<PlistValue> stored = platform::unarchiveFromFile(file, &error);
    std::string reason;
    if (!stored) {
        reason = error.message.empty() ? "not a keyed archive" : error.message;
    } else if (!stored->isDict()) {
        reason = "the archive holds no dictionary";
    } else {
        const PlistValue* storedName = stored->find(kPresetName);
        if (!storedName || !storedName->isString())
            reason = "the dictionary has no \"presetName\"";
        else if (storedName->toString() != name)
            // Writing it back would go to another preset's file.
            reason = "the dictionary belongs to the preset \"" + storedName->toString() + "\"";
    }
    if (reason.empty()) {
        into = std::move(*stored->dict());
        return Stored::Loaded;
    }

    std::string why;
    if (std::optional<fs::path> aside = setAsideUnreadable(file, &why)) {
        platform::NSLogf("Preset file \"%s\" could not be read (%s); kept as \"%s\" and recreated with default values",
                         file.c_str(), reason.c_str(), aside->filename().c_str());
    } else {
        // Never overwrite what could not be kept: the defaults stay in memory only.
        mayWrite = false;
        platform::NSLogf("Preset file \"%s\" could not be read (%s) nor kept aside (%s); default values are used",
                         file.c_str(), reason.c_str(), why.c_str());
    }
    return Stored::Fresh;
}

void Presets::loadGeneralPrefs() {
    PlistDict dict;
    bool mayWrite = true;
    const Stored stored = readStoredPreset(kPresetGeneral, dict, mayWrite);
    if (stored == Stored::Refused && !dictGeneral.empty()) return;  // what this run holds stays
    if (stored == Stored::Loaded) {
        // "File Deletion Option" and the two sleep keys are deliberately not
        // repaired: a settings change then keeps Apply enabled until it is saved.
        bool filled = false;
        filled |= fillMissing(dict, kPromptForEnablingSystemUIElements, true);
        filled |= fillMissing(dict, kRunOnLogin, true);
        filled |= fillMissing(dict, kMinimizeOnLogin, false);
        filled |= fillMissing(dict, kAutomaticallyCheckForUpdates, true);
        if (filled) flushPresetData(dict);
    } else {
        dict = freshGeneral();
        if (mayWrite) flushPresetData(dict);
    }
    dictGeneral = std::move(dict);
    dictGeneralTemp = dictGeneral;
}

void Presets::loadAutoMPrefs() {
    PlistDict dict;
    bool mayWrite = true;
    const Stored stored = readStoredPreset(kPresetAutoMaintenance, dict, mayWrite);
    if (stored == Stored::Refused && !dictAutoM.empty()) return;  // what this run holds stays
    if (stored == Stored::Loaded) {
        bool filled = fillMissing(dict, kEnableSchedule, true);
        PlistValue* schedule = dict.count(kScheduleDictionary) ? &dict[kScheduleDictionary] : nullptr;
        if (!schedule || !schedule->isDict()) {
            dict[kScheduleDictionary] = freshSchedule();
            filled = true;
        } else {
            PlistDict& s = *schedule->dict();
            filled |= fillMissing(s, kScheduleType, 1);
            filled |= fillMissing(s, kIndexOfOnIdleDaysPopup, 3);
            for (const char* day : kWeekdayKeys) filled |= fillMissing(s, day, true);
            if (!present(s, kScheduleDate)) {
                s[kScheduleDate] = defaultScheduleDate();
                filled = true;
            }
        }
        if (filled) flushPresetData(dict);
    } else {
        dict = freshAutoM();
        if (mayWrite) flushPresetData(dict);
    }
    // Images stay out of memory copies of the stored list; the file keeps them
    // until the next write.
    auto items = dict.find(kItemsToClean);
    if (items != dict.end() && items->second.array()) removeIconsFromItems(*items->second.array());
    dictAutoM = std::move(dict);
    dictAutoMTemp = dictAutoM;
}

void Presets::loadNotificationPrefs() {
    PlistDict dict;
    bool mayWrite = true;
    const Stored stored = readStoredPreset(kPresetNotification, dict, mayWrite);
    if (stored == Stored::Refused && !dictNotification.empty()) return;  // what this run holds stays
    if (stored == Stored::Loaded) {
        // A fresh preset starts with every notification off, but a key missing
        // from a stored one comes back on.
        bool filled = false;
        filled |= fillMissing(dict, kScanDoneAndAppMinimized, true);
        filled |= fillMissing(dict, kAutoMStartedAndDone, true);
        filled |= fillMissing(dict, kEnableAutoScanAndDone, true);
        if (filled) flushPresetData(dict);
    } else {
        dict = freshNotification();
        if (mayWrite) flushPresetData(dict);
    }
    dictNotification = std::move(dict);
    dictNotificationTemp = dictNotification;
}

void Presets::loadCookies() {
    PlistDict dict;
    bool mayWrite = true;
    const Stored stored = readStoredPreset(kPresetCookies, dict, mayWrite);
    if (stored == Stored::Refused && !dictCookies.empty()) return;  // what this run holds stays
    if (stored == Stored::Loaded) {
        bool filled = false;
        // Every list must come up, empty when the stored preset lacks it.
        for (const char* key : kCookieListKeys) {
            const PlistValue* list = present(dict, key);
            if (!list || !list->isArray()) {
                dict[key] = PlistArray{};
                filled = true;
            }
        }
        filled |= fillMissing(dict, kAutoQuitBrowsers, true);
        if (filled) flushPresetData(dict);
    } else {
        dict = freshCookies();
        if (mayWrite) flushPresetData(dict);
    }
    dictCookies = std::move(dict);
    dictCookiesTemp = dictCookies;
}

bool Presets::matchedPrefs() const {
    return matchedGeneralPrefs() && matchedAutoMPrefs() && matchedNotificationPrefs() && matchedCookiesPrefs();
}

bool Presets::matchedGeneralPrefs() const {
    // The sleep keys and the UI-elements prompt are stored only; they never
    // make a change unsaved.
    return sameBool(dictGeneral, dictGeneralTemp, kRunOnLogin) &&
           sameBool(dictGeneral, dictGeneralTemp, kMinimizeOnLogin) &&
           sameBool(dictGeneral, dictGeneralTemp, kAutomaticallyCheckForUpdates) &&
           sameInt(dictGeneral, dictGeneralTemp, kFileDeletionOption);
}

bool Presets::matchedAutoMPrefs() const {
    if (!sameBool(dictAutoM, dictAutoMTemp, kEnableSchedule)) return false;

    static const PlistDict kNoSchedule;
    const PlistValue* liveValue = present(dictAutoM, kScheduleDictionary);
    const PlistValue* snapValue = present(dictAutoMTemp, kScheduleDictionary);
    const PlistDict& live = liveValue && liveValue->dict() ? *liveValue->dict() : kNoSchedule;
    const PlistDict& snap = snapValue && snapValue->dict() ? *snapValue->dict() : kNoSchedule;
    if (!sameInt(live, snap, kScheduleType)) return false;
    const std::int64_t type = present(live, kScheduleType)->toInt();
    if (type == 1) {
        for (const char* day : kWeekdayKeys)
            if (!sameBool(live, snap, day)) return false;
        const PlistValue* a = present(live, kScheduleDate);
        const PlistValue* b = present(snap, kScheduleDate);
        if (!a || !b || !a->date() || !b->date() || !sameSecondShown(*a->date(), *b->date())) return false;
    } else if (type == 0) {
        if (!sameInt(live, snap, kIndexOfOnIdleDaysPopup)) return false;
    }

    const PlistArray* liveItems = arrayAt(dictAutoM, kItemsToClean);
    const PlistArray* snapItems = arrayAt(dictAutoMTemp, kItemsToClean);
    if (!liveItems || !snapItems || liveItems->empty() || snapItems->empty() ||
        liveItems->size() != snapItems->size())
        return false;

    // Every leaf of the live list, found by its names in the snapshot, must
    // carry the same scheduled choice there.
    auto leafMatches = [&](const PlistValue& leaf, const std::vector<std::string>& path) {
        const PlistValue* mark = leaf.find(scanitem::kMarkScheduleItem);
        const std::int64_t liveMark = mark ? mark->toInt() : 0;
        std::int32_t stored = itemsHierarchyPresentInArrayOfItemsToClean(*snapItems, path);
        return stored >= 0 && stored == liveMark;
    };
    auto childrenOf = [](const PlistValue& node) -> const PlistArray* {
        static const PlistArray kNone;
        const PlistValue* children = node.find(scanitem::kChildrenArray);
        if (!children) return nullptr;
        return children->array() ? children->array() : &kNone;
    };
    for (const PlistValue& root : *liveItems) {
        const std::optional<std::string> rootName = itemDescription(root);
        const PlistArray* children = childrenOf(root);
        if (!children) {
            if (!rootName || !leafMatches(root, {*rootName})) return false;
            continue;
        }
        for (const PlistValue& child : *children) {
            const std::optional<std::string> childName = itemDescription(child);
            const PlistArray* grandchildren = childrenOf(child);
            if (!grandchildren) {
                if (!rootName || !childName || !leafMatches(child, {*rootName, *childName})) return false;
                continue;
            }
            for (const PlistValue& leaf : *grandchildren) {
                const std::optional<std::string> leafName = itemDescription(leaf);
                if (!rootName || !childName || !leafName ||
                    !leafMatches(leaf, {*rootName, *childName, *leafName}))
                    return false;
            }
        }
    }
    return true;
}

bool Presets::matchedNotificationPrefs() const {
    return sameBool(dictNotification, dictNotificationTemp, kScanDoneAndAppMinimized) &&
           sameBool(dictNotification, dictNotificationTemp, kAutoMStartedAndDone) &&
           sameBool(dictNotification, dictNotificationTemp, kEnableAutoScanAndDone);
}

bool Presets::matchedCookiesPrefs() const {
    if (!sameBool(dictCookies, dictCookiesTemp, kAutoQuitBrowsers)) return false;
    // Only the keep lists are settings; the delete lists are rebuilt from the
    // browsers' own cookies.
    for (const char* key : kCookieKeepListKeys) {
        const PlistArray* live = arrayAt(dictCookies, key);
        const PlistArray* snap = arrayAt(dictCookiesTemp, key);
        if (!live || !snap || *live != *snap) return false;
    }
    return true;
}

}  // namespace ostrelle
