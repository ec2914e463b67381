#pragma once
// The "Application Junk" and "Binary Cutter" categories. The scan and clean
// threads each make a fresh AppJunk, call one method and let it go; every
// call blocks its thread.
//
// Application junk: for every application of /Applications that is not
// running, its caches folder (~/Library/Caches/<identifier>) and its two
// recent-document lists, counted by the scan and cleared by the clean (the
// caches folder removed, the lists through the bundle's own `defaults`
// program). An identifier that is not a plain reverse-DNS name is never used.
//
// Binary cutter: the universal executables inside the unsigned applications
// of /Applications, measured by the scan and cut by the clean down to one
// slice (the 64-bit little-endian one when there is one). The last measurement's totals stay in the tag
// store until the next clean; for 3 days after a clean the category reports
// nothing.
//
// Both cleans measure what they worked on again once they are done and name
// every entry still there (an application's caches folder or list, an
// application whose binaries are still whole) to the `leftInPlace` hook with
// the reason its step met, also where the step itself reported success.
//
// Both post every /Applications entry they look at as the "notif" progress
// notification ({"status": path}). Walks never follow a link and stay on the
// file system they start on.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Clock.h"
#include "NoFollowWalk.h"
#include "PlistValue.h"
#include "ScanItem.h"
#include "VolumeGround.h"

namespace engine {

namespace appjunk {
constexpr const char* kProgressNotification = "notif";
constexpr const char* kProgressStatus = "status";
constexpr const char* kTagBinaryCutterCount = "BinaryCutterCount";
constexpr const char* kTagBinaryCutterSize = "BinaryCutterSize";
constexpr const char* kTagBCDate = "BCDate";
}  // namespace appjunk

class AppJunk {
public:
    // Pause after each /Applications entry posted as progress.
    static constexpr double kEntryPause = 0.01;
    // Pause of a scan that reuses stored totals (or has nothing to report).
    static constexpr double kStoredTotalsPause = 4.0;
    // Days after a clean during which the binary scan reports nothing.
    static constexpr std::int64_t kDaysAfterClean = 3;

    struct Hooks {
        // Whether an application with this bundle identifier runs. Unset: none.
        std::function<bool(const std::string&)> isRunning;
        // Runs the preferences program with these arguments (program name
        // left out), waiting for it. Unset: `defaultsProgram` is run, handed
        // the Library this program resolved (it never resolves ~/Library
        // afresh), and what it writes to its error output on a failure is the
        // reason given for a list it left.
        std::function<void(const std::vector<std::string>&)> runDefaults;
        // The preferences program. Empty: the bundle's Contents/MacOS/defaults.
        std::filesystem::path defaultsProgram;
        // Unset: the "notif" notification on the default centre.
        std::function<void(const std::string&)> postProgress;
        // Unset: the clock's (scaled) sleep.
        std::function<void(double)> sleep;
        // Told of every path a removal left (in part or whole), with why;
        // the caller counts it as left. Unset: only logged.
        std::function<void(const std::string& path, const std::string& why)> leftInPlace;
        // The folders the caller holds open (not owned): ~/Library/Caches,
        // ~/Library/Preferences and /Applications. Each one held is read,
        // counted and removed from through its descriptor, never by its path
        // again; the clean looks before each application, and the cutter
        // before each application and at each folder it enters, whether each
        // still is where its path leads: once one is not, nothing more is
        // cleaned or cut, and the preferences program (which reaches the
        // lists by path) is run only while the preferences folder's path
        // leads to the folder held. Null or not open: by their paths.
        HeldFolder* caches = nullptr;
        HeldFolder* preferences = nullptr;
        HeldFolder* applications = nullptr;
    };

    // One application of /Applications with a bundle identifier.
    struct RecentsEntry {
        std::string bundleId;
        std::string description;  // file name without extension
        std::filesystem::path path;
        bool cache = true;
        bool clearRecents = true;
        bool disableRecents = false;
        bool clearDockRecents = true;
        bool disableDockRecents = false;
        bool autoQuit = true;
        bool mark = true;
    };

    // One unsigned application that may hold universal binaries.
    struct BinaryCandidate {
        std::string description;  // name without extension, or "<folder>/<relative path>"
        std::filesystem::path path;
        bool mark = true;
    };

    explicit AppJunk(const std::atomic<bool>& abortScan);
    AppJunk(const std::atomic<bool>& abortScan, Hooks hooks);

    // ---- application junk
    // An entry a count found: its full path, and for a recent document of a
    // list the document's name there (none for a file or folder).
    struct EntryFound {
        std::string path;
        std::optional<std::string> document;
        bool operator==(const EntryFound&) const = default;
    };

    // (items, bytes) over every listed application.
    CountResult scanRecents();
    // The bundle identifiers of the applications the last scanRecents
    // counted, in its order.
    const std::vector<std::string>& countedApplications() const { return countedApplications_; }
    // The applications a scan counted (its countedApplications()), for the
    // count after a clean: one of them that runs by now is not cleaned, and
    // what it holds is counted as left, with why.
    void setScannedApplications(std::vector<std::string> identifiers) { scanned_ = std::move(identifiers); }
    // Cleans every application (a stop ends it at the next one), then lists
    // and counts once more, whole whether stopped or not: answers what is
    // still there, which is what the clean left (of an application that
    // started meanwhile too, and of one the scan counted that runs by now,
    // see setScannedApplications). Every caches folder and list of an
    // application it cleaned, or passed by because it runs, that still holds
    // something is told to `leftInPlace`, once, with why.
    CountResult cleanRecents();
    // The entries the last cleanRecents counted still there, each as that
    // count met it (an item of a caches folder, the folder when it is a
    // file, each document of a list), the first kEntriesListed only.
    const std::vector<EntryFound>& recentsLeft() const { return recentsLeft_; }
    // Builds the list of applications from /Applications.
    void recentsFirstRunForAddingApps();
    CountResult countAppDetailsToClear(const RecentsEntry& entry) const;
    // Bookmark and icon bytes plus name length in UTF-16 units of every item.
    static std::uint64_t sizeofCustomListItemsArrayElements(const platform::PlistArray& items);
    void deleteAppData(const RecentsEntry& entry);
    bool appIsRunning(const std::filesystem::path& applicationPath) const;
    // Removes every absolute path (a folder with all inside it), never
    // following a link on its way or below it, nor entering or removing
    // anything on another mount than the folder holding it (another file
    // system, or a bind mount of the same one). What stays is told to the
    // `leftInPlace` hook with the reason.
    void deleteFiles(const std::vector<std::string>& paths) const;

    // ---- binary cutter
    CountResult scanBinary();
    void populateBinaryCutter();
    CountResult scanBinaryCutter();
    // Cuts every candidate, then measures each again as the scan does (a
    // running application's too): binaryCutterLeft() answers what is still
    // there, and every application still holding something to cut is told
    // to `leftInPlace` with why its files were not cut.
    bool cleanBinaryCutter();
    // (applications, removable bytes) the last cleanBinaryCutter measured
    // after its cuts.
    CountResult binaryCutterLeft() const { return binaryCutterLeft_; }
    void releaseRam();

    // Calendar days (local time) from `from` to `to`; 1000 without `from`.
    static std::int64_t daysBetweenDate(const std::optional<platform::SystemTime>& from, platform::SystemTime to);

    const std::vector<RecentsEntry>& arrayRecents() const { return arrayRecents_; }
    const std::vector<BinaryCandidate>& arrayBinaryCutter() const { return arrayBinaryCutter_; }

private:
    // The applications of /Applications into arrayRecents_, the running
    // ones too when `withRunning`; `stoppable`: a stop ends the listing after
    // the application it came at.
    void listRecents(bool stoppable, bool withRunning = false);
    CountResult countRecents(bool stoppable);
    // What the applications listed in arrayRecents_ hold now; the list is
    // emptied. With `found`, each entry counted goes there too (up to
    // kEntriesListed).
    CountResult countListed(std::vector<EntryFound>* found = nullptr);
    CountResult countEntry(const RecentsEntry& entry, std::vector<EntryFound>* found) const;
    void postProgress(const std::string& path) const;
    void leaveInPlace(const std::string& path, const std::string& why) const;
    // Removes the entry `name` of the open folder, on `mount`; what stays is
    // left in place with the first error's reason.
    void removeEntry(int folderFd, const std::string& name, const std::string& path, const WalkMount& mount) const;
    void pause(double seconds) const;
    // Why the command failed; empty when it did what was asked (or its
    // outcome is not known: a `runDefaults` hook).
    std::string runDefaults(const std::vector<std::string>& args) const;
    // Caches folder and recent-document lists of an entry the clean worked
    // on that still hold something, each told with why (unless a removal
    // already told it or something inside it).
    void nameWhatStayed(const RecentsEntry& entry) const;
    // (items, bytes) of the entry's caches folder, its browser's part left
    // out; each item to `found` when given.
    CountResult countCache(const RecentsEntry& entry, std::vector<EntryFound>* found = nullptr) const;
    bool isRunning(const std::string& bundleIdentifier) const;
    // The caches folder of an identifier, when it may be touched at all.
    std::optional<std::filesystem::path> cacheFolderOf(const std::string& bundleIdentifier) const;
    // The candidate's bundle identifier when it still qualifies for a
    // measurement or a cut.
    std::optional<std::string> qualifies(const BinaryCandidate& candidate) const;
    // Why a candidate that does not qualify is not cut.
    std::string whyNotQualified(const BinaryCandidate& candidate) const;
    // Each universal file in the bundle with what cutting it would free,
    // handed to `each` with its open folder and its name there.
    using BinaryVisit = std::function<void(int folderFd, const std::string& name, const std::filesystem::path& path,
                                           std::uint64_t bytes)>;
    // The removable bytes of every universal file in the bundle; `guard`
    // (may be null) is asked at each folder entered, and ends the walk there.
    std::uint64_t walkBinaries(const std::filesystem::path& bundle, const BinaryVisit& each = {},
                               WalkGuard* guard = nullptr) const;
    // ---- the folders held (Hooks::caches, preferences, applications)
    // The folder held that `path` lies inside (not the folder itself), or
    // the one `folder` is; null when none.
    HeldFolder* holderOf(const std::filesystem::path& path) const;
    HeldFolder* held(const std::filesystem::path& folder) const;
    // The folder holding `path`, reached from the folder held that holds it
    // (each component without following a link), else from "/".
    ParentFolders reach(const std::filesystem::path& path) const;
    // The entry at `path` opened with `flags` (O_CLOEXEC added), or looked
    // at without following it: through the folder held that holds it
    // (O_NOFOLLOW added), else by its path as given.
    Fd openEntry(const std::filesystem::path& path, int flags) const;
    bool statEntry(const std::filesystem::path& path, struct stat& st) const;
    // A property list file (a regular file only), and a folder's names, so.
    std::optional<platform::PlistValue> readPlist(const std::filesystem::path& file) const;
    std::optional<std::vector<std::string>> namesAt(const std::filesystem::path& folder) const;
    // Every folder held is still where its path leads (looked at now).
    bool heldFoldersThere() const;
    // /Applications and the preferences folder: the ones held, else by path.
    std::filesystem::path applicationsFolder() const;
    std::filesystem::path preferencesFolder() const;
    std::string bundleIdentifierAt(const std::filesystem::path& application) const;

    const std::atomic<bool>& abortScan_;
    Hooks hooks_;
    std::vector<RecentsEntry> arrayRecents_;
    std::vector<BinaryCandidate> arrayBinaryCutter_;
    bool binaryListMade_ = false;
    CountResult binaryCutterLeft_{0, 0};
    // Of the clean under way: every path told to `leftInPlace`, and why the
    // preferences program left each list file (by its path).
    mutable std::vector<std::string> told_;
    std::map<std::string, std::string> listFailures_;
    // Caches folders (by path) the clean passed by, with why.
    std::map<std::string, std::string> cachesPassedBy_;
    std::vector<EntryFound> recentsLeft_;
    std::vector<std::string> countedApplications_;
    std::vector<std::string> scanned_;
};

}  // namespace engine
