/*
 * Finds and removes two kinds of application junk. The first is each application's caches folder
 * and recent-document lists, listed into arrayRecents_ and counted, then cleaned by cleanRecents.
 * The second is the removable slices of binaries inside unsigned applications, gathered into
 * arrayBinaryCutter_ and cut by cleanBinaryCutter. Paths inside a folder held through the hooks
 * (caches, preferences, applications) are reached from that folder's descriptor without following
 * links; other paths are opened by name. Each clean records why items stayed, then measures again,
 * so its result is what is still there; binary cutter totals and the last clean's date are kept as
 * tags for scanBinary.
 */
#include "AppJunk.h"

#include <algorithm>
#include <any>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "Authentication.h"
#include "Bundle.h"
#include "BundleIdentifier.h"
#include "CleanTally.h"
#include "DisplayName.h"
#include "ErrorText.h"
#include "FatBinary.h"
#include "JunkFiles.h"
#include "Log.h"
#include "NoFollowWalk.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "Process.h"
#include "RemovalHold.h"
#include "SizeOnDisk.h"

namespace engine {

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistValue;

namespace {

// O_NOFOLLOW makes the open fail when the last component is a symbolic link, and O_DIRECTORY makes
// it fail on anything but a folder, so a link put in place of a folder is never entered.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Used both as the key read from a list's plist and as the key the preferences program deletes or
// writes, so counting and cleaning look at the same entry.
constexpr const char* kRecentDocuments = "RecentDocuments";

// An open folder, closed when it goes.
class Folder {
public:
    // Takes ownership of `fd`; a failed open's -1 is accepted and shows as false through operator
    // bool, so callers test it before use.
    explicit Folder(int fd) : fd_(fd) {}
    ~Folder() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Copying is refused so the descriptor is closed by exactly one destructor.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The names in the open folder `fd` (which stays open), sorted.
std::vector<std::string> namesIn(int fd) { return sortedEntries(fd); }

// The extension without its dot: "Foo.app" gives "app", "README" gives "".
std::string extensionOf(const std::string& name) {
    const fs::path path(name);
    const std::string ext = path.extension().string();
    return ext.empty() ? std::string() : ext.substr(1);
}

// Drops only the last extension and keeps the folders: "Utilities/Foo.app" gives "Utilities/Foo".
std::string withoutExtension(const std::string& relative) {
    const fs::path path(relative);
    return (path.parent_path() / path.stem()).string();
}

// Empty when the plist could not be read, lacks the key, or holds a non-string there; callers take
// an empty identifier as none.
std::string identifierIn(const std::optional<PlistValue>& info) {
    if (!info) return {};
    const PlistValue* identifier = info->find("CFBundleIdentifier");
    return identifier && identifier->isString() ? identifier->toString() : std::string();
}

// Only the presence of Contents/_CodeSignature (a link there followed) is taken as a signature;
// its contents are not checked.
bool hasCodeSignature(int bundleFd) {
    struct stat st {};
    return ::fstatat(bundleFd, "Contents/_CodeSignature", &st, 0) == 0;
}

// Length in UTF-16 code units of UTF-8 text.
std::uint64_t utf16Length(const std::string& text) {
    // Continuation bytes (10xxxxxx) add nothing; each lead byte adds one unit, and a four-byte
    // lead (0xF0 and up) adds two for its surrogate pair. "é" (C3 A9) counts 1, a four-byte emoji
    // counts 2.
    std::uint64_t units = 0;
    for (const unsigned char c : text) {
        if ((c & 0xc0) == 0x80) continue;
        units += c >= 0xf0 ? 2 : 1;
    }
    return units;
}

// (items, bytes) of one recent-document list file, as `list` reads it
// (nothing when it is no regular file or not a list); with `found`, each
// document counted goes there too, while it holds fewer than kEntriesListed.
CountResult countList(const fs::path& file, const std::optional<PlistValue>& list,
                      std::vector<AppJunk::EntryFound>* found = nullptr) {
    // The items are found in two steps: RecentDocuments holds a Controller whose string names the
    // key, within RecentDocuments, of the array of items. Any step missing or of the wrong kind
    // counts the file as empty.
    if (!list) return {0, 0};
    const PlistValue* recents = list->find(kRecentDocuments);
    if (!recents || !recents->isDict()) return {0, 0};
    const PlistValue* controller = recents->find("Controller");
    if (!controller) return {0, 0};
    const PlistValue* items = recents->find(controller->toString());
    if (!items || !items->isArray()) return {0, 0};
    if (found)
        for (const PlistValue& item : *items->array()) {
            // The cap is on the vector's whole size, so with several files sharing one vector,
            // later files may add nothing.
            if (found->size() >= kEntriesListed) break;
            const PlistValue* name = item.find("Name");
            found->push_back({file.string(), name && name->isString() ? name->toString() : std::string()});
        }
    // Items count one each; bytes are the sum sizeofCustomListItemsArrayElements derives from the
    // items' fields, not the file's size.
    return {items->array()->size(), AppJunk::sizeofCustomListItemsArrayElements(*items->array())};
}

// Zero for no text, no leading digits, a value out of range (ERANGE), or text starting with '-',
// which strtoull would otherwise wrap into a huge number; trailing text is ignored, so "12x" gives
// 12.
std::uint64_t storedNumber(const std::optional<std::string>& text) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text->c_str(), &end, 10);
    if (errno != 0 || end == text->c_str() || text->front() == '-') return 0;
    return value;
}

// Days since 1970-01-01 of a civil date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The day is taken in local time, so two times count as different days across local midnight, not
// UTC midnight.
std::int64_t localDay(platform::SystemTime t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    struct tm local {};
    ::localtime_r(&seconds, &local);
    return daysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
}

}  // namespace

// All hooks empty, so every hook falls back to the platform default.
AppJunk::AppJunk(const std::atomic<bool>& abortScan) : AppJunk(abortScan, Hooks{}) {}

// The stop flag is only read here: the scans and cleans check it between entries to end early.
AppJunk::AppJunk(const std::atomic<bool>& abortScan, Hooks hooks)
    : abortScan_(abortScan), hooks_(std::move(hooks)) {}

// ---------------------------------------------------------------- hooks

void AppJunk::postProgress(const std::string& path) const {
    // A hook replaces the notification entirely; otherwise the path is posted under
    // kProgressStatus for the window to show.
    if (hooks_.postProgress) {
        hooks_.postProgress(path);
        return;
    }
    platform::NotificationCenter::defaultCenter().post(platform::Notification{
        appjunk::kProgressNotification, nullptr, {{appjunk::kProgressStatus, std::any(path)}}});
}

void AppJunk::pause(double seconds) const {
    if (hooks_.sleep)
        hooks_.sleep(seconds);
    else
        platform::Clock::sleepFor(seconds);
}

// Returns "" on success or a sentence on failure. With the runDefaults hook the hook's work is
// taken as succeeding, so no failure is ever recorded from it.
std::string AppJunk::runDefaults(const std::vector<std::string>& args) const {
    if (hooks_.runDefaults) {
        hooks_.runDefaults(args);
        return {};
    }
    const fs::path program = hooks_.defaultsProgram.empty()
                                 ? platform::Bundle::mainBundle().contentsPath() / "MacOS" / "defaults"
                                 : hooks_.defaultsProgram;
    // argv[0] is the program's path, followed by the caller's arguments unchanged.
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // A new process would resolve ~/Library again, and may find another
    // folder there than the one this clean counted: it is handed this one.
    const platform::ProcessResult result = platform::runProcess(argv, {}, {platform::handedLibraryEnvironment()});
    if (!result.started) return "the preferences program could not be run";
    if (result.exitStatus == 0) return {};
    // Its first line says what went wrong.
    std::string said = result.standardError.substr(0, result.standardError.find('\n'));
    while (!said.empty() && (said.back() == '\r' || said.back() == ' ')) said.pop_back();
    // Nothing on standard error: the exit status is all there is to tell.
    if (said.empty()) return "the preferences program failed (exit status " + std::to_string(result.exitStatus) + ")";
    return "the preferences program failed: " + said;
}

bool AppJunk::isRunning(const std::string& bundleIdentifier) const {
    // Without the isRunning hook no application ever counts as running.
    return hooks_.isRunning && hooks_.isRunning(bundleIdentifier);
}

bool AppJunk::appIsRunning(const fs::path& applicationPath) const {
    // An application whose identifier cannot be read never counts as running.
    const std::string identifier = bundleIdentifierAt(applicationPath);
    return !identifier.empty() && isRunning(identifier);
}

// ---------------------------------------------------------------- the folders held

HeldFolder* AppJunk::holderOf(const fs::path& path) const {
    // Only paths strictly inside a valid held folder match, never its root itself; held folders
    // are tried as caches, preferences, applications, and the first match wins.
    for (HeldFolder* held : {hooks_.caches, hooks_.preferences, hooks_.applications})
        if (held && held->valid() && path != fs::path(held->path()) && platform::isPathInside(path, held->path()))
            return held;
    return nullptr;
}

ParentFolders AppJunk::reach(const fs::path& path) const {
    // Inside a held folder the components below its root are opened one by one from its
    // descriptor: with caches held at C, C/id/x is reached as "id" then "x" from C's descriptor.
    if (HeldFolder* held = holderOf(path))
        return openParentFolders(held->fd(), pathComponents(path.lexically_relative(held->path()).string()));
    return openParentFolders(path.string());
}

Fd AppJunk::openEntry(const fs::path& path, int flags) const {
    // Outside held folders the path is opened by name; only the flags the caller passes keep links
    // from being followed there.
    if (!holderOf(path)) return Fd(::open(path.c_str(), flags | O_CLOEXEC));
    const ParentFolders folders = reach(path);
    if (!folders.parent.valid()) return Fd();
    return Fd(::openat(folders.parent.get(), folders.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
}

bool AppJunk::statEntry(const fs::path& path, struct stat& st) const {
    // lstat and AT_SYMLINK_NOFOLLOW both describe a link itself, so a link never passes as the
    // folder or file it points to.
    if (!holderOf(path)) return ::lstat(path.c_str(), &st) == 0;
    const ParentFolders folders = reach(path);
    return folders.parent.valid() &&
           ::fstatat(folders.parent.get(), folders.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<PlistValue> AppJunk::readPlist(const fs::path& file) const {
    if (!holderOf(file)) {
        struct stat st {};
        // Outside held folders stat follows links, so a link to a regular file is read; anything
        // but a regular file reads as no plist.
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        return platform::plistFromFile(file);
    }
    // O_NONBLOCK keeps the open of a FIFO put in the file's place from waiting for a writer.
    const Fd fd = openEntry(file, O_RDONLY | O_NONBLOCK);
    if (!fd.valid()) return std::nullopt;
    return platform::plistFromOpenFile(fd.get(), file);
}

std::optional<std::vector<std::string>> AppJunk::namesAt(const fs::path& folder) const {
    if (!holderOf(folder) && !held(folder)) return sortedFolderEntries(folder);
    // The held folder itself is opened as "." from its descriptor, so its names are read from the
    // folder held, wherever its path leads now.
    const Fd fd = held(folder) ? Fd(::openat(held(folder)->fd(), ".", kFolderFlags)) : openEntry(folder, kFolderFlags);
    if (!fd.valid()) return std::nullopt;
    return namesIn(fd.get());
}

HeldFolder* AppJunk::held(const fs::path& folder) const {
    // Matches only a held folder's root exactly; holderOf matches what lies below it.
    for (HeldFolder* held : {hooks_.caches, hooks_.preferences, hooks_.applications})
        if (held && held->valid() && folder == fs::path(held->path())) return held;
    return nullptr;
}

bool AppJunk::heldFoldersThere() const {
    // False as soon as one valid held folder fails holds(true); absent or invalid ones do not
    // count, so with no held folders this is true.
    for (HeldFolder* held : {hooks_.caches, hooks_.preferences, hooks_.applications})
        if (held && held->valid() && !held->holds(true)) return false;
    return true;
}

fs::path AppJunk::applicationsFolder() const {
    // Without a valid held applications folder the system path is used by name.
    return hooks_.applications && hooks_.applications->valid() ? fs::path(hooks_.applications->path())
                                                               : platform::systemPath("/Applications");
}

fs::path AppJunk::preferencesFolder() const {
    return hooks_.preferences && hooks_.preferences->valid() ? fs::path(hooks_.preferences->path())
                                                             : platform::preferencesDirectory();
}

std::string AppJunk::bundleIdentifierAt(const fs::path& application) const {
    return identifierIn(readPlist(application / "Contents" / "Info.plist"));
}

// ---------------------------------------------------------------- application junk

void AppJunk::recentsFirstRunForAddingApps() { listRecents(true); }

// Appends to arrayRecents_ without clearing it, so callers clear first. Every name gets a progress
// notice and a pause, not only applications; only .app folders with a plain identifier, and not
// running unless `withRunning`, are listed. With `stoppable` the stop flag ends the loop after the
// current name.
void AppJunk::listRecents(bool stoppable, bool withRunning) {
    const fs::path applications = applicationsFolder();
    const auto names = namesAt(applications);
    if (!names) return;
    for (const std::string& name : *names) {
        const fs::path full = applications / name;
        postProgress(full.string());
        pause(kEntryPause);
        if (extensionOf(name) == "app" && (withRunning || !appIsRunning(full))) {
            const std::string identifier = bundleIdentifierAt(full);
            // An identifier that could reach outside its folders is never used.
            if (!identifier.empty() && isPlainBundleIdentifier(identifier)) {
                RecentsEntry entry;
                entry.bundleId = identifier;
                // The shown name is the folder's name without ".app": "Notes.app" gives "Notes".
                entry.description = fs::path(name).stem().string();
                entry.path = full;
                arrayRecents_.push_back(std::move(entry));
            }
        }
        if (stoppable && abortScan_.load()) break;
    }
}

namespace {

// Parts of an application's caches folder that a browser leaf of "Internet
// Issues" counts and cleans (Safari's caches: the whole folder; Opera's
// internet caches: its Cache folder). Application junk leaves them to that
// leaf, so that each file is counted, and cleaned, in one category.
struct BrowserOwnedCache {
    const char* bundleIdentifier;
    const char* part;  // relative to the caches folder; empty: all of it
};
// An empty part marks the whole caches folder as the browser leaf's, so application junk leaves
// that application's cache out entirely.
constexpr BrowserOwnedCache kBrowserOwnedCaches[] = {
    {"com.apple.Safari", ""},
    {"com.operasoftware.Opera", "Cache"},
};

// Nullopt for any other application: all of its caches folder is application junk.
std::optional<std::string> browserOwnedPart(const std::string& bundleIdentifier) {
    for (const BrowserOwnedCache& owned : kBrowserOwnedCaches)
        if (bundleIdentifier == owned.bundleIdentifier) return std::string(owned.part);
    return std::nullopt;
}

// Whether `relative` ("a/b") is `part` or lies inside it.
bool isAtOrInside(const std::string& relative, const std::string& part) {
    // Compared by whole components: with part "Cache", "Cache" and "Cache/a" match, "Caches" does
    // not.
    return relative == part || (relative.size() > part.size() && relative.compare(0, part.size(), part) == 0 &&
                                relative[part.size()] == '/');
}

}  // namespace

std::optional<fs::path> AppJunk::cacheFolderOf(const std::string& bundleIdentifier) const {
    // A non-plain identifier could name a path outside the caches folder, so it gets no folder at
    // all.
    if (!isPlainBundleIdentifier(bundleIdentifier)) return std::nullopt;
    // In the caches folder held, reached from it: a plain identifier is one
    // name there.
    if (hooks_.caches && hooks_.caches->valid()) return fs::path(hooks_.caches->path()) / bundleIdentifier;
    // Without a held caches folder the path is resolved: links in the part that exists are
    // followed, and the result must lie strictly inside the real caches folder, so a link named as
    // the identifier that leads elsewhere gives nullopt.
    std::error_code ec;
    const fs::path caches = platform::cachesDirectory();
    const fs::path realCaches = fs::canonical(caches, ec);
    if (ec || !fs::is_directory(realCaches, ec)) return std::nullopt;
    const fs::path folder = caches / bundleIdentifier;
    const fs::path resolved = fs::weakly_canonical(folder, ec);
    if (ec || resolved == realCaches || !platform::isPathInside(resolved, realCaches)) return std::nullopt;
    // The unresolved path is returned; its removal goes through reach and openEntry, which do not
    // follow links.
    return folder;
}

// Bookmark and Icon count their data bytes and Name its UTF-16 length: a 300-byte bookmark with
// name "Notes" and no icon gives 305.
std::uint64_t AppJunk::sizeofCustomListItemsArrayElements(const PlistArray& items) {
    std::uint64_t size = 0;
    for (const PlistValue& item : items) {
        if (const PlistValue* bookmark = item.find("Bookmark"); bookmark && bookmark->data())
            size += bookmark->data()->size();
        if (const PlistValue* icon = item.find("Icon"); icon && icon->data()) size += icon->data()->size();
        if (const PlistValue* name = item.find("Name"); name && name->isString()) size += utf16Length(name->toString());
    }
    return size;
}

// Counts without listing the documents found.
CountResult AppJunk::countAppDetailsToClear(const RecentsEntry& entry) const { return countEntry(entry, nullptr); }

CountResult AppJunk::countEntry(const RecentsEntry& entry, std::vector<EntryFound>* found) const {
    if (!isPlainBundleIdentifier(entry.bundleId)) return {0, 0};
    auto [count, size] = countCache(entry, found);
    std::error_code ec;
    const fs::path preferences = preferencesFolder();
    // The list files are counted only for an entry that asks to clear recents, and only when the
    // preferences folder is held or exists as a folder.
    if ((entry.clearRecents || entry.clearDockRecents) && (held(preferences) || fs::is_directory(preferences, ec))) {
        for (const char* suffix : {".LSSharedFileList.plist", ".SandboxedPersistentURLs.LSSharedFileList.plist"}) {
            const fs::path file = preferences / (entry.bundleId + suffix);
            const CountResult list = countList(file, readPlist(file), found);
            count += list.first;
            size += list.second;
        }
    }
    return {count, size};
}

CountResult AppJunk::countCache(const RecentsEntry& entry, std::vector<EntryFound>* found) const {
    // Stops adding once the shared vector holds kEntriesListed paths; the count and size go on
    // regardless.
    const auto note = [found](const fs::path& path) {
        if (found && found->size() < kEntriesListed) found->push_back({path.string(), std::nullopt});
    };
    std::uint64_t count = 0, size = 0;
    if (!isPlainBundleIdentifier(entry.bundleId)) return {0, 0};
    const std::optional<std::string> owned = browserOwnedPart(entry.bundleId);
    // An application whose whole caches folder is a browser leaf's counts nothing here.
    if (entry.cache && !(owned && owned->empty())) {
        if (const auto folder = cacheFolderOf(entry.bundleId)) {
            struct stat st {};
            if (statEntry(*folder, st)) {
                // A folder is walked and each item counted, skipping the browser's part; anything
                // else at that name (a file or a link) counts as one item of its own size on disk.
                if (S_ISDIR(st.st_mode)) {
                    const Fd opened = openEntry(*folder, kFolderFlags);
                    DirectoryWalk walk(opened.get(), ".");
                    while (const auto item = walk.next()) {
                        if (owned && isAtOrInside(item->relativePath, *owned)) continue;
                        ++count;
                        size += item->size;
                        note(*folder / item->relativePath);
                    }
                } else {
                    count = 1;
                    size = platform::sizeOnDisk(st);
                    note(*folder);
                }
            }
        }
    }
    return {count, size};
}

CountResult AppJunk::scanRecents() { return countRecents(true); }

// Rebuilds the list from scratch, records which applications were counted, then counts them;
// countListed consumes the list.
CountResult AppJunk::countRecents(bool stoppable) {
    arrayRecents_.clear();
    listRecents(stoppable);
    countedApplications_.clear();
    for (const RecentsEntry& entry : arrayRecents_) countedApplications_.push_back(entry.bundleId);
    return countListed();
}

CountResult AppJunk::countListed(std::vector<EntryFound>* found) {
    std::uint64_t count = 0, size = 0;
    for (const RecentsEntry& entry : arrayRecents_) {
        const CountResult pair = countEntry(entry, found);
        count += pair.first;
        size += pair.second;
    }
    // The list is used up: a second call counts nothing until listRecents fills it again.
    arrayRecents_.clear();
    return {count, size};
}

void AppJunk::leaveInPlace(const std::string& path, const std::string& why) const {
    // Recorded so nameWhatStayed does not report the same path, or one containing it, a second
    // time.
    told_.push_back(path);
    if (hooks_.leftInPlace)
        hooks_.leftInPlace(path, why);
    else
        platform::NSLogf("Not cleaned, left in place: %s (%s)", platform::displayName(path).c_str(), why.c_str());
}

void AppJunk::removeEntry(int folderFd, const std::string& name, const std::string& path,
                          const WalkMount& mount) const {
    // Once the clean is stopped nothing more goes; what stays is measured.
    if (RemovalHold::stopAt(&abortScan_)) return;
    int error = 0;
    // Looked at inside the walk: the folder held the entry lies in.
    HeldFolder* guard = holderOf(path);
    if (removeTree(folderFd, name, mount, &abortScan_, &error, guard)) return;
    // Its folder's path left the folder held: the caller measures and tells.
    if (guard && guard->lost()) return;
    // Stopped inside it: what the walk had not reached stays.
    if (abortScan_.load()) {
        leaveInPlace(path, kCleanStopped);
        return;
    }
    // ENOENT may come from something inside that vanished; only when the entry itself is gone does
    // nothing need telling.
    if (error == ENOENT) {
        struct stat st {};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // gone meanwhile
    }
    // EXDEV comes from the walk meeting another mount, which it refuses to enter.
    leaveInPlace(path, error == EXDEV ? std::string("another mount (a file system or a bind mount) lies in it")
                                      : errorText(error));
}

void AppJunk::deleteFiles(const std::vector<std::string>& paths) const {
    for (const std::string& path : paths) {
        // Only absolute paths without ".." components are taken, so a path cannot climb out of the
        // folder it names.
        if (path.empty() || path.front() != '/') continue;
        const std::vector<std::string> parts = pathComponents(path);
        if (parts.empty() || std::find(parts.begin(), parts.end(), "..") != parts.end()) continue;
        // Reached without following a link (from the folder held that holds
        // it, where one does); nothing on another mount than the folder
        // holding the item (another file system, or a bind mount of the
        // same one) is entered or removed.
        const ParentFolders folders = reach(path);
        if (!folders.parent.valid()) {
            // A parent that no longer exists means the entry is gone: nothing to remove or tell.
            if (folders.error != ENOENT)
                leaveInPlace(path, std::string("its folder could not be reached without following a link (") +
                                       errorText(folders.error) + ")");
            continue;
        }
        WalkMount mount;
        // The parent's mount bounds the removal: removeTree is given it so nothing on another
        // mount is removed.
        if (!mountOf(folders.parent.get(), mount)) {
            leaveInPlace(path, "the mount of its folder could not be told");
            continue;
        }
        removeEntry(folders.parent.get(), folders.name, path, mount);
    }
}

void AppJunk::deleteAppData(const RecentsEntry& entry) {
    const std::string& id = entry.bundleId;
    if (!isPlainBundleIdentifier(id)) return;
    const std::optional<std::string> owned = browserOwnedPart(id);
    // A running application's cache is left alone and the reason kept, for nameWhatStayed to give
    // should the cache still hold something.
    if (entry.cache && !(owned && owned->empty()) && appIsRunning(entry.path)) {
        if (const auto folder = cacheFolderOf(id)) cachesPassedBy_[folder->string()] = "its application was running";
    } else if (entry.cache && !(owned && owned->empty())) {
        if (const auto folder = cacheFolderOf(id)) {
            struct stat st {};
            // Only a browser with an owned part lists the folder; the empty-part case was excluded
            // above, so *owned is a name here.
            const auto entries = owned ? namesAt(*folder) : std::nullopt;
            if (entries && std::find(entries->begin(), entries->end(), *owned) != entries->end()) {
                // The browser's part is still there (its leaf was not
                // cleaned): everything else goes, that part stays its leaf's.
                // Reached from its parent and on the parent's mount, as the
                // whole folder's removal would be.
                const ParentFolders folders = reach(*folder);
                WalkMount mount;
                // entryOnMount checks the cache folder is on its parent's mount before it is
                // opened, as deleteFiles would for the whole folder.
                if (folders.parent.valid() && mountOf(folders.parent.get(), mount) &&
                    entryOnMount(folders.parent.get(), folders.name, mount)) {
                    Folder opened(::openat(folders.parent.get(), folders.name.c_str(), kFolderFlags));
                    if (opened) {
                        for (const std::string& name : *entries)
                            if (name != *owned) removeEntry(opened.fd(), name, (*folder / name).string(), mount);
                    } else {
                        leaveInPlace(folder->string(), std::string("it could not be opened (") +
                                                           errorText(errno) + ")");
                    }
                } else {
                    leaveInPlace(folder->string(), "it could not be reached on its folder's mount");
                }
            } else if (statEntry(*folder, st)) {
                deleteFiles({folder->string()});
            }
        }
    }
    // The preferences program reaches the lists by their paths: only while
    // the preferences folder's path leads to the folder held.
    if (hooks_.preferences && hooks_.preferences->valid() && !hooks_.preferences->lookAgain().empty()) return;
    const std::string list = id + ".LSSharedFileList";
    const std::string sandboxedList = id + ".SandboxedPersistentURLs.LSSharedFileList";
    // The first failure of a command on a list's file: why the list stays,
    // should it still hold documents afterwards.
    const auto onList = [this](const std::string& domain, const std::string& failure) {
        if (!failure.empty())
            listFailures_.emplace((preferencesFolder() / (domain + ".plist")).string(), failure);
    };
    // Both lists lose their RecentDocuments first; the NSRecentDocumentsLimit command's result is
    // not recorded, since it concerns no list file.
    if (entry.clearRecents || entry.clearDockRecents) {
        onList(list, runDefaults({"delete", list, kRecentDocuments}));
        onList(sandboxedList, runDefaults({"delete", sandboxedList, kRecentDocuments}));
    }
    if (entry.disableRecents)
        runDefaults({"write", id, "NSRecentDocumentsLimit", "0"});
    else
        runDefaults({"delete", id, "NSRecentDocumentsLimit"});
    // The dock's limit is written as MaxAmount 0 inside RecentDocuments, or that key is deleted; a
    // failure here is recorded only if none was before.
    if (entry.disableDockRecents)
        onList(list, runDefaults({"write", list, kRecentDocuments, "-dict-add", "MaxAmount", "0"}));
    else
        onList(list, runDefaults({"delete", list, kRecentDocuments}));
}

void AppJunk::nameWhatStayed(const RecentsEntry& entry) const {
    if (!isPlainBundleIdentifier(entry.bundleId)) return;
    // Told already: the path itself or something inside it.
    const auto told = [this](const std::string& path) {
        // "Told" covers the path or anything inside it: having told /C/id/x, /C/id counts as told,
        // but /C/idx does not.
        return std::any_of(told_.begin(), told_.end(), [&path](const std::string& left) {
            return left == path || (left.size() > path.size() && left.compare(0, path.size(), path) == 0 &&
                                    left[path.size()] == '/');
        });
    };
    if (entry.cache) {
        // A cache still counting items after the clean is reported, with the running-application
        // reason when one was kept; the browser's part is left out of that count, so its staying
        // is not reported here.
        if (const auto folder = cacheFolderOf(entry.bundleId);
            folder && !told(folder->string()) && countCache(entry).first != 0) {
            const auto passedBy = cachesPassedBy_.find(folder->string());
            leaveInPlace(folder->string(), passedBy != cachesPassedBy_.end() ? passedBy->second
                                                                             : "it was still there after its removal");
        }
    }
    if (!entry.clearRecents && !entry.clearDockRecents) return;
    const fs::path preferences = preferencesFolder();
    for (const char* suffix : {".LSSharedFileList.plist", ".SandboxedPersistentURLs.LSSharedFileList.plist"}) {
        const std::string file = (preferences / (entry.bundleId + suffix)).string();
        // A list file already told or now without documents needs no report.
        if (told(file) || countList(file, readPlist(file)).first == 0) continue;
        const auto failure = listFailures_.find(file);
        leaveInPlace(file, failure != listFailures_.end()
                               ? failure->second
                               : "its recent documents were still there after they were cleared");
    }
}

CountResult AppJunk::cleanRecents() {
    // The records of a previous clean are dropped so reasons and reports are this clean's alone.
    told_.clear();
    listFailures_.clear();
    cachesPassedBy_.clear();
    recentsLeft_.clear();
    // Listed as stoppable when no scan left a list; a stop during that listing leaves only part of
    // the applications to clean.
    if (arrayRecents_.empty()) recentsFirstRunForAddingApps();
    // Copied because arrayRecents_ is emptied and rebuilt for the measurement below.
    const std::vector<RecentsEntry> entries = arrayRecents_;
    std::vector<RecentsEntry> cleaned;
    for (const RecentsEntry& entry : entries) {
        // A stop ends the clean at the next application, and so does a
        // folder held whose path no longer leads to it.
        if (abortScan_.load()) break;
        if (!entry.mark) continue;
        if (!heldFoldersThere()) break;
        deleteAppData(entry);
        cleaned.push_back(entry);
    }
    // Counted whole, stop or not: what is there now is what the clean left,
    // of every application it lists now, of one it cleaned that runs by now
    // (the clean's list leaves a running one out), and of one the scan
    // counted that runs by now and so was passed by: what that holds stays,
    // for that reason.
    const auto listedIn = [](const std::vector<RecentsEntry>& list, const std::string& identifier) {
        return std::any_of(list.begin(), list.end(),
                           [&identifier](const RecentsEntry& e) { return e.bundleId == identifier; });
    };
    const auto scanned = [this](const std::string& identifier) {
        return std::find(scanned_.begin(), scanned_.end(), identifier) != scanned_.end();
    };
    arrayRecents_.clear();
    // Listed with running applications included, and not stoppable, so the measurement is whole
    // even after a stop.
    listRecents(false, true);
    std::vector<RecentsEntry> measured;
    std::vector<RecentsEntry> passedBy;
    // std::exchange hands over the fresh list and leaves arrayRecents_ empty for the result built
    // in `measured`.
    for (RecentsEntry& entry : std::exchange(arrayRecents_, {})) {
        if (isRunning(entry.bundleId) && !listedIn(cleaned, entry.bundleId)) {
            // A running application not cleaned is measured only when the scan counted it and the
            // clean's list left it out; otherwise it was never this clean's to take.
            if (!scanned(entry.bundleId) || listedIn(entries, entry.bundleId)) continue;
            constexpr const char* kRunning = "its application was running";
            if (const auto folder = cacheFolderOf(entry.bundleId)) cachesPassedBy_[folder->string()] = kRunning;
            for (const char* suffix : {".LSSharedFileList.plist", ".SandboxedPersistentURLs.LSSharedFileList.plist"})
                listFailures_.emplace((preferencesFolder() / (entry.bundleId + suffix)).string(), kRunning);
            passedBy.push_back(entry);
        }
        measured.push_back(std::move(entry));
    }
    // A cleaned application no longer listed (removed meanwhile, or its identifier unreadable now)
    // is still measured from its clean entry.
    for (const RecentsEntry& entry : cleaned)
        if (!listedIn(measured, entry.bundleId)) measured.push_back(entry);
    for (const RecentsEntry& entry : cleaned) nameWhatStayed(entry);
    for (const RecentsEntry& entry : passedBy) nameWhatStayed(entry);
    arrayRecents_ = std::move(measured);
    // What is still there fills recentsLeft_ and is returned; countListed empties arrayRecents_
    // again.
    return countListed(&recentsLeft_);
}

// ---------------------------------------------------------------- binary cutter

std::int64_t AppJunk::daysBetweenDate(const std::optional<platform::SystemTime>& from, platform::SystemTime to) {
    // No date counts as long ago (1000 days), so callers treat it as no recent clean.
    if (!from) return 1000;
    ::tzset();
    return localDay(to) - localDay(*from);
}

void AppJunk::populateBinaryCutter() {
    // Marked as made even when the folder cannot be read, so scanBinaryCutter may call this again
    // on an empty list.
    binaryListMade_ = true;
    const fs::path applications = applicationsFolder();
    auto names = namesAt(applications);
    if (!names) return;
    names->erase(std::remove(names->begin(), names->end(), "Ostrelle"), names->end());

    // A held applications folder is read from its descriptor; otherwise the path is opened by
    // name. topStat's device bounds the walk to that mount.
    Folder top(held(applications) ? ::openat(held(applications)->fd(), ".", kFolderFlags)
                                  : ::open(applications.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat topStat {};
    if (!top || ::fstat(top.fd(), &topStat) != 0) return;

    // Unsigned applications below a folder of /Applications; signed ones and
    // other folders are walked into, unsigned ones are not.
    std::function<void(int, const std::string&, const std::string&)> collect =
        [&](int folderFd, const std::string& topName, const std::string& prefix) {
            for (const std::string& name : namesIn(folderFd)) {
                struct stat st {};
                if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
                    st.st_dev != topStat.st_dev)
                    continue;
                Folder sub(::openat(folderFd, name.c_str(), kFolderFlags));
                if (!sub) continue;
                const std::string relative = prefix + name;
                // An unsigned .app is listed with the top folder and the relative path without
                // ".app": Utilities/Sub/Foo.app gives "Utilities/Sub/Foo". Signed .app folders and
                // other folders are walked into.
                if (extensionOf(name) == "app" && !hasCodeSignature(sub.fd())) {
                    arrayBinaryCutter_.push_back(
                        {topName + "/" + withoutExtension(relative), applications / topName / relative, true});
                    continue;
                }
                collect(sub.fd(), topName, relative + "/");
            }
        };

    for (const std::string& name : *names) {
        postProgress((applications / name).string());
        pause(kEntryPause);
        struct stat st {};
        const bool folder = ::fstatat(top.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        // At the top, a signed .app is skipped without walking into it, unlike one met inside a
        // folder.
        if (folder && name != "Xcode.app") {
            Folder entry(::openat(top.fd(), name.c_str(), kFolderFlags));
            if (entry && extensionOf(name) == "app") {
                if (hasCodeSignature(entry.fd())) continue;
                arrayBinaryCutter_.push_back({fs::path(name).stem().string(), applications / name, true});
            } else if (entry && st.st_dev == topStat.st_dev) {
                collect(entry.fd(), name, "");
            }
        }
        if (abortScan_.load()) break;
    }
}

std::optional<std::string> AppJunk::qualifies(const BinaryCandidate& candidate) const {
    struct stat st {};
    // A candidate must still be a folder (not a link), name an identifier, not be running, and
    // hold at least one readable name; the identifier is returned.
    if (!statEntry(candidate.path, st) || !S_ISDIR(st.st_mode)) return std::nullopt;
    const std::string identifier = bundleIdentifierAt(candidate.path);
    if (identifier.empty() || isRunning(identifier)) return std::nullopt;
    const auto names = namesAt(candidate.path);
    if (!names || names->empty()) return std::nullopt;
    return identifier;
}

// Follows qualifies' checks in its order; anything that is neither cause is reported as
// unreadable.
std::string AppJunk::whyNotQualified(const BinaryCandidate& candidate) const {
    const std::string identifier = bundleIdentifierAt(candidate.path);
    if (identifier.empty()) return "its Info.plist names no bundle identifier";
    if (isRunning(identifier)) return "its application was running";
    return "it could not be read";
}

std::uint64_t AppJunk::walkBinaries(const fs::path& bundle, const BinaryVisit& each, WalkGuard* guard) const {
    const Fd root = openEntry(bundle, kFolderFlags);
    struct stat rootStat {};
    if (!root.valid() || ::fstat(root.get(), &rootStat) != 0) return 0;
    std::uint64_t total = 0;
    std::function<void(int, const fs::path&)> visit = [&](int folderFd, const fs::path& folderPath) {
        // Nothing more is cut once /Applications is not where its path leads.
        if (guard && !guard->holds(true)) return;
        for (const std::string& name : namesIn(folderFd)) {
            struct stat st {};
            if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const std::string ext = extensionOf(name);
            if (S_ISDIR(st.st_mode)) {
                // Frameworks are shared code with their own signatures: never touched.
                if (ext == "framework" || st.st_dev != rootStat.st_dev) continue;
                Folder sub(::openat(folderFd, name.c_str(), kFolderFlags));
                // A signed bundle inside (a helper or login item) would no longer
                // match its signature once cut, and would refuse to start.
                if (sub && !hasCodeSignature(sub.fd())) visit(sub.fd(), folderPath / name);
                continue;
            }
            // Links and other non-regular files are skipped, as are .dylib files; only files with
            // removable bytes are counted and handed to `each`.
            if (ext == "dylib" || !S_ISREG(st.st_mode)) continue;
            const std::uint64_t bytes = FatBinary::removableBytes(folderFd, name);
            if (bytes == 0) continue;
            total += bytes;
            if (each) each(folderFd, name, folderPath / name, bytes);
        }
    };
    visit(root.get(), bundle);
    return total;
}

CountResult AppJunk::scanBinaryCutter() {
    // The list is made again only when it was made before and is now empty; after releaseRam,
    // which unmarks it, nothing is counted here.
    if (binaryListMade_ && arrayBinaryCutter_.empty()) populateBinaryCutter();
    std::uint64_t count = 0, size = 0;
    for (auto it = arrayBinaryCutter_.begin(); it != arrayBinaryCutter_.end();) {
        std::uint64_t bytes = 0;
        if (qualifies(*it)) bytes = walkBinaries(it->path);
        // Candidates that no longer qualify or hold nothing to cut are dropped from the list.
        if (bytes == 0) {
            it = arrayBinaryCutter_.erase(it);
        } else {
            ++count;
            size += bytes;
            ++it;
        }
        if (abortScan_.load()) break;
    }
    // A measurement cut short would stand for days as if it were whole.
    if (!abortScan_.load()) {
        platform::Authentication tags;
        tags.SetValueForTag(appjunk::kTagBinaryCutterCount, std::to_string(count));
        tags.SetValueForTag(appjunk::kTagBinaryCutterSize, std::to_string(size));
    }
    // The list is released after every scan, so cleanBinaryCutter makes it again.
    releaseRam();
    return {count, size};
}

CountResult AppJunk::scanBinary() {
    std::optional<std::string> count, size, date;
    {
        platform::Authentication tags;
        count = tags.GetValueForTag(appjunk::kTagBinaryCutterCount);
        size = tags.GetValueForTag(appjunk::kTagBinaryCutterSize);
        date = tags.GetValueForTag(appjunk::kTagBCDate);
    }
    std::optional<platform::SystemTime> cleaned;
    if (platform::SystemTime parsed; date && platform::Clock::parseDateDescription(*date, &parsed)) cleaned = parsed;

    // Lists applications only to post progress, then discards the list, so these paths count
    // nothing.
    const auto listForProgressOnly = [this] {
        pause(kStoredTotalsPause);
        recentsFirstRunForAddingApps();
        arrayRecents_.clear();
    };
    // Within kDaysAfterClean days of a clean that cut everything, nothing is reported.
    if (daysBetweenDate(cleaned, platform::Clock::now()) < kDaysAfterClean) {
        listForProgressOnly();
        return {0, 0};
    }
    // A stored nonzero count is reused without measuring; "0" or no count leads to a full scan.
    if (count && *count != "0") {
        listForProgressOnly();
        return {storedNumber(count), storedNumber(size)};
    }
    arrayBinaryCutter_.clear();
    populateBinaryCutter();
    return scanBinaryCutter();
}

bool AppJunk::cleanBinaryCutter() {
    if (arrayBinaryCutter_.empty()) populateBinaryCutter();
    std::uint64_t count = 0, size = 0;
    for (const BinaryCandidate& candidate : arrayBinaryCutter_) {
        if (!candidate.mark) continue;
        // Cutting needs the candidate to qualify now and every held folder still to be where its
        // path leads; otherwise only the measurement below runs.
        const bool cutting = qualifies(candidate).has_value() && heldFoldersThere();
        // Why each file that was not cut stayed whole.
        std::map<fs::path, std::string> notCut;
        if (cutting)
            walkBinaries(
                candidate.path,
                [&notCut](int folderFd, const std::string& name, const fs::path& path, std::uint64_t) {
                    std::string why;
                    // Each failed cut keeps its reason by path for the report below.
                    if (!FatBinary::truncateFile(folderFd, name, path, &why)) notCut.emplace(path, why);
                },
                hooks_.applications);
        // Measured again as the scan measures, one this clean took up also
        // when its application runs by now: what is still there to cut is
        // what the clean left.
        const std::string passedBy = cutting ? std::string() : whyNotQualified(candidate);
        // A candidate that neither was cut nor qualifies now is not measured or reported.
        if (!cutting && !qualifies(candidate)) continue;
        std::string why;
        const std::uint64_t left =
            walkBinaries(candidate.path, [&](int, const std::string&, const fs::path& path, std::uint64_t) {
                if (!cutting) {
                    why = passedBy;
                    return;
                }
                const auto failure = notCut.find(path);
                const std::string reason = failure != notCut.end()
                                               ? failure->second
                                               : "it still held its other slices after its cut was done";
                platform::NSLogf("Binary Cutter: %s was not cut: %s", platform::displayName(path.string()).c_str(),
                                 reason.c_str());
                if (why.empty()) why = reason;
            });
        if (left == 0) continue;
        ++count;
        size += left;
        leaveInPlace(candidate.path.string(), why);
    }
    // What stayed is kept; the stored totals are zeroed so a later scanBinary does not reuse them.
    binaryCutterLeft_ = {count, size};
    platform::Authentication tags;
    tags.SetValueForTag(appjunk::kTagBinaryCutterCount, "0");
    tags.SetValueForTag(appjunk::kTagBinaryCutterSize, "0");
    // Something left to cut is measured again by the next scan, not taken as
    // cut for the days after a clean.
    tags.SetValueForTag(appjunk::kTagBCDate,
                        count == 0 ? platform::Clock::dateDescription(platform::Clock::now()) : std::string());
    releaseRam();
    return true;
}

void AppJunk::releaseRam() {
    // Both lists are emptied and the binary list unmarked, so scanBinaryCutter will not rebuild it
    // until populateBinaryCutter runs again.
    arrayBinaryCutter_.clear();
    arrayRecents_.clear();
    binaryListMade_ = false;
}

}  // namespace engine
