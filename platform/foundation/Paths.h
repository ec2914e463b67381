#pragma once
// The Mac folder layout, kept literally under $HOME and under the system root
// ($OSTRELLE_ROOT when set, else "/"), and the machine's own kernel
// interfaces (/proc, /sys, /dev, /run/udev and the mount points the mount
// table names), which never follow $OSTRELLE_ROOT: a sample home on this
// computer still describes this computer. Only tests move those, through
// $OSTRELLE_SYSTEM_ROOT, to fixture trees. Every value follows the
// environment as it is at the call: tests change HOME and both roots between
// cases.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// $HOME with every link on its way resolved, the first time each spelling of
// HOME is asked for (then kept: a run resolves its home once, not once a
// file); $HOME as it stands while it cannot be resolved. A link of the user's
// own above the home (/home -> /var/home) is no attack, but the walks that
// remove, erase or move open each component with O_NOFOLLOW from "/", and
// SQLite opens with SQLITE_OPEN_NOFOLLOW: both refuse a path through it. Every
// folder below is built on this one, so nothing below the home is followed.
std::filesystem::path homeDirectory();
// ~/Library. A link of the user's own there (a Library moved to another
// disk) is resolved once per home, like the home, so that everything under it
// is reached without following a link; a link whose target is the home, a
// folder above it or a folder inside one the program cleans (the Trash, the
// Library's caches, logs, preferences, browser and mail data and add-on
// folders, the system's add-on folders), or another user's link, is not
// followed (logged): the path stays the link, which every removal refuses.
// No link below it is ever followed. A program handed its parent's Library
// (useLibrary) answers that one instead.
std::filesystem::path userLibraryDirectory();
// Why ~/Library no longer leads to the folder userLibraryDirectory() resolved
// for this home, compared by device and inode ("it now leads to X instead of
// Y"): the link turned elsewhere, the folder replaced or gone. Empty while it
// is the same folder, and while none has been resolved (there is none yet).
// For a handed Library only that folder itself is compared. Once it has
// answered a move it keeps that answer for the rest of the run (until another
// home is resolved), even should ~/Library lead back.
std::string libraryMovedSinceResolved();
// The Library userLibraryDirectory() resolved for this home, opened to be
// reached through (O_PATH), while ~/Library still leads to it and it is still
// the very folder resolved (the same device and inode); -1 otherwise (none
// resolved yet, it moved, or it is a link not followed). The caller owns the
// descriptor: what is reached through it is that Library even should
// ~/Library be swapped for a link to another one afterwards.
int openResolvedLibrary();
// For everything that writes in the Library (settings, the tag store,
// caches, logs): why nothing more may be written there -
// nor read from there as the program's own data - for the rest of the run,
// or empty while the Library has not moved (libraryMovedSinceResolved()).
// A writer that gets an answer writes nowhere, neither in the folder ~/Library
// leads to now nor anywhere in its stead. Logged the first time only.
std::string libraryWriteRefusal();
// libraryWriteRefusal() for a write at `path`: empty when `path` lies outside
// the resolved Library and ~/Library (compared lexically), and while no
// Library has been resolved; this never resolves it. For the writers every
// file passes through.
std::string libraryWriteRefusalFor(const std::filesystem::path& path);

// A bundled tool or agent started by a program that has resolved the Library
// is handed that folder through this variable, so that it works in the
// Library its parent resolved rather than resolving ~/Library afresh.
inline constexpr const char* kHandedLibraryVariable = "OSTRELLE_LIBRARY";
// "OSTRELLE_LIBRARY=<the resolved Library>", for the environment of such a
// child; the value is empty while no Library has been resolved.
std::string handedLibraryEnvironment();
// Makes `folder` this home's Library for the rest of the run, when it is an
// absolute path of an existing folder of the user's own, reached without a
// link, that the link rule above would follow (neither the home, a folder
// above it, nor inside a folder the program cleans). Otherwise answers why
// not and changes nothing.
std::string useLibrary(const std::filesystem::path& folder);
struct HandedLibrary {
    bool handed = false;         // a non-empty value was handed
    std::filesystem::path folder;
    std::string refusal;         // why it is not used; empty when it is
};
// At the start of a program that may be handed a Library, before any other
// thread runs: takes the variable out of the environment (nothing the
// program starts inherits it) and uses the folder it names. A program that
// was handed a folder it refused must not go on to resolve ~/Library itself.
HandedLibrary takeHandedLibrary();
std::filesystem::path applicationSupportDirectory();  // ~/Library/Application Support
std::filesystem::path cachesDirectory();           // ~/Library/Caches
std::filesystem::path preferencesDirectory();      // ~/Library/Preferences
std::filesystem::path logsDirectory();             // ~/Library/Logs
std::filesystem::path launchAgentsDirectory();     // ~/Library/LaunchAgents
std::filesystem::path cookiesDirectory();          // ~/Library/Cookies
std::filesystem::path trashDirectory();            // ~/.Trash

// The home folder with every link on its path resolved, looked at afresh, or
// empty (and `error` set to the errno; ENOENT when there is no home at all)
// when it cannot be: for callers that must say why the home is out of reach.
std::filesystem::path resolvedHomeDirectory(int* error = nullptr);
// A path spelled under $HOME as given (a folder the user picked through a
// link above the home), moved to the same place under homeDirectory(); any
// other path as it stands.
std::filesystem::path inResolvedHome(const std::filesystem::path& path);
// Whether two spellings of a home folder name the same folder: equal once
// each is resolved (a link, a trailing slash, "." or ".."), or, where one
// cannot be resolved, equal in lexically normal form.
bool isSameHome(const std::filesystem::path& a, const std::filesystem::path& b);
// The Trash in the resolved home; empty (and `error` set) when the home
// cannot be resolved. Whether the Trash itself is a folder is for the caller
// to check, without following it.
std::filesystem::path resolvedTrashDirectory(int* error = nullptr);

// An absolute location of the Mac layout ("/Library/...", "/Applications/...")
// with $OSTRELLE_ROOT in front when that is set.
std::filesystem::path systemPath(std::string_view absolute);
// The root itself ("/" or $OSTRELLE_ROOT).
std::filesystem::path systemRoot();

// A location of the machine itself ("/proc/meminfo", "/sys/class/block",
// "/dev/sdb1", a mount point) with $OSTRELLE_SYSTEM_ROOT in front when that
// is set (tests only); the real one otherwise.
std::filesystem::path machinePath(std::string_view absolute);
// The machine's root ("/" or $OSTRELLE_SYSTEM_ROOT).
std::filesystem::path machineRoot();
// True when the machine's interfaces are fixture trees ($OSTRELLE_SYSTEM_ROOT set).
bool machineIsFixture();

// True when `candidate` lies inside `folder` (or is it) after lexical
// normalisation; used before removing or writing under a path built from data.
bool isPathInside(const std::filesystem::path& candidate, const std::filesystem::path& folder);

}  // namespace platform
