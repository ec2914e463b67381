#pragma once
// Ostrelle's four settings presets ("General", "Auto Maintenance",
// "Notification", "Cookies"). Each is one dictionary kept live in memory,
// written whole as a keyed archive to <Application Support>/Zelvane Software/
// Ostrelle/<presetName>.plist, and paired with a snapshot of the state last
// loaded or saved; live and snapshot compared decide whether the settings
// window has unsaved changes. The scheduler agent reads "Auto Maintenance" too,
// so its layout is shared with another program.
#include <filesystem>
#include <string>

#include "FileDeletionOption.h"
#include "PlistValue.h"
#include "ScanTree.h"

namespace ostrelle {

// A flag of a preset: true only when the key holds a value that reads as true
// (missing or null reads as false).
inline bool presetFlag(const platform::PlistDict& preset, const char* key) {
    auto it = preset.find(key);
    return it != preset.end() && !it->second.isNull() && it->second.toBool();
}

// "File Deletion Option" of a General preset (engine/FileDeletionOption.h).
using engine::fileDeletionOptionOf;

// Keys common to every preset.
constexpr const char* kPresetIndex = "presetIndex";
constexpr const char* kPresetName = "presetName";

// Preset names, which are also the file names.
constexpr const char* kPresetGeneral = "General";
constexpr const char* kPresetAutoMaintenance = "Auto Maintenance";
constexpr const char* kPresetNotification = "Notification";
constexpr const char* kPresetCookies = "Cookies";

// "General".
constexpr const char* kFileDeletionOption = "File Deletion Option";  // -1 plain deletion, 0..8 erase method
constexpr const char* kPreventNormalSleep = "Prevent Normal Sleep";
constexpr const char* kPreventForcedSleep = "Prevent Forced Sleep";
constexpr const char* kPromptForEnablingSystemUIElements = "Prompt For Enabling System UI Elements";
constexpr const char* kMinimizeOnLogin = "Minimize On Login";
constexpr const char* kAutomaticallyCheckForUpdates = "Automatically Check For Updates";
constexpr const char* kRunOnLogin = "Run On Login";

// "Auto Maintenance".
constexpr const char* kEnableSchedule = "enableSchedule";
constexpr const char* kScheduleDictionary = "Schedule Dictionary";
using engine::kItemsToClean;
// Inside "Schedule Dictionary".
constexpr const char* kScheduleType = "Schedule Type";  // 1 weekdays at a time, 0 after some days
constexpr const char* kIndexOfOnIdleDaysPopup = "Index of on-idle days popup";  // 1, 3, 7, 15 days
constexpr const char* kSunday = "Sunday";
constexpr const char* kMonday = "Monday";
constexpr const char* kTuesday = "Tuesday";
constexpr const char* kWednesday = "Wednesday";
constexpr const char* kThursday = "Thursday";
constexpr const char* kFriday = "Friday";
constexpr const char* kSaturday = "Saturday";
constexpr const char* kScheduleDate = "Date";
// Week order, Sunday first.
constexpr const char* kWeekdayKeys[7] = {kSunday, kMonday, kTuesday, kWednesday, kThursday, kFriday, kSaturday};

// "Notification".
constexpr const char* kScanDoneAndAppMinimized = "Scan done and app minimized";
constexpr const char* kAutoMStartedAndDone = "AutoM started and done";
constexpr const char* kEnableAutoScanAndDone = "Enable auto scan and done";

// "Cookies". "Allowed" is a browser's keep list, "Disallowed" its delete list.
constexpr const char* kArraySafariCookiesDisallowed = "Array Safari Cookies Disallowed";
constexpr const char* kArraySafariCookiesAllowed = "Array Safari Cookies Allowed";
constexpr const char* kArrayFirefoxCookiesDisallowed = "Array Firefox Cookies Disallowed";
constexpr const char* kArrayFirefoxCookiesAllowed = "Array Firefox Cookies Allowed";
constexpr const char* kArrayChromeCookiesDisallowed = "Array Chrome Cookies Disallowed";
constexpr const char* kArrayChromeCookiesAllowed = "Array Chrome Cookies Allowed";
constexpr const char* kArrayOperaCookiesDisallowed = "Array Opera Cookies Disallowed";
constexpr const char* kArrayOperaCookiesAllowed = "Array Opera Cookies Allowed";
constexpr const char* kAutoQuitBrowsers = "Auto Quit Browsers";

class Presets {
public:
    // <Application Support>/Zelvane Software/Ostrelle, formed anew at each call.
    static std::filesystem::path presetsFolder();
    // The file of a preset: "<folder>/<name>.plist".
    static std::filesystem::path presetFile(const std::string& presetName);

    // Writes one preset dictionary whole to the file named by its "presetName",
    // creating the folder first. Failures are ignored (and logged): an atomic
    // write leaves the old file in place. Nothing is written, nor any folder
    // made, once the Library has moved since it was resolved.
    void flushPresetData(const platform::PlistValue& preset);

    // Each loader reads its preset or creates it with fresh values, fills the
    // keys a stored file lacks, writes the file when it changed it, and sets the
    // live dictionary and a fresh snapshot. A file that exists but cannot be
    // read as an archived dictionary of that preset is set aside beside it
    // ("<name>.plist.unreadable-<YYYYMMDD-HHMMSS>"), logged, and the preset is
    // recreated as on a first start. Once the Library has moved, a loader
    // reads nothing: it keeps the live dictionary and its snapshot, or, with
    // none yet, starts from fresh values it does not write.
    void loadGeneralPrefs();
    void loadAutoMPrefs();
    void loadNotificationPrefs();
    void loadCookies();

    // True when every live dictionary matches its snapshot on the keys that
    // count as settings; the first difference ends the test.
    bool matchedPrefs() const;
    bool matchedGeneralPrefs() const;
    bool matchedAutoMPrefs() const;
    bool matchedNotificationPrefs() const;
    bool matchedCookiesPrefs() const;

    // The schedule date a fresh preset starts with: now minus 90 seconds, in
    // whole seconds as the schedule's date picker holds it.
    static platform::PlistDate defaultScheduleDate();

    // Live dictionaries (edited by the settings window, read by the rest of the
    // program) and their snapshots. Loaders replace both.
    platform::PlistDict dictGeneral, dictGeneralTemp;
    platform::PlistDict dictAutoM, dictAutoMTemp;
    platform::PlistDict dictNotification, dictNotificationTemp;
    platform::PlistDict dictCookies, dictCookiesTemp;

private:
    enum class Stored { Loaded, Fresh, Refused };
    // Steps shared by the loaders: makes the folder when missing and reads the
    // stored preset into `into`. Fresh means there is nothing usable to read
    // (no folder, no file, or an unreadable file now set aside); the caller
    // then builds fresh values and writes them when `mayWrite` is left true.
    // Refused means the Library has moved since it was resolved
    // (platform::libraryWriteRefusal): nothing there is read, made or written;
    // the caller keeps what it holds, or fresh values in memory only.
    Stored readStoredPreset(const std::string& name, platform::PlistDict& into, bool& mayWrite);
};

}  // namespace ostrelle
