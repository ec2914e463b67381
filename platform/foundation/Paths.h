#pragma once
// The Mac folder layout, kept literally under $HOME and under the system root
// ($OSTRELLE_ROOT when set, else "/"), and the machine's own kernel
// interfaces (/proc, /sys, /dev, /run/udev and the mount points the mount
// table names), which never follow $OSTRELLE_ROOT: a sample home on this
// computer still describes this computer. Only tests move those, through
// $OSTRELLE_SYSTEM_ROOT, to fixture trees. Nothing here is cached: tests
// change HOME and both roots between cases.
#include <filesystem>
#include <string_view>

namespace platform {

std::filesystem::path homeDirectory();            // $HOME
std::filesystem::path userLibraryDirectory();      // ~/Library
std::filesystem::path applicationSupportDirectory();  // ~/Library/Application Support
std::filesystem::path cachesDirectory();           // ~/Library/Caches
std::filesystem::path preferencesDirectory();      // ~/Library/Preferences
std::filesystem::path logsDirectory();             // ~/Library/Logs
std::filesystem::path launchAgentsDirectory();     // ~/Library/LaunchAgents
std::filesystem::path cookiesDirectory();          // ~/Library/Cookies
std::filesystem::path trashDirectory();            // ~/.Trash

// The home folder with every link on its path resolved, or empty (and `error`
// set to the errno; ENOENT when there is no home at all) when it cannot be.
// A link of the user's own above the home (/home -> /var/home, a home on a
// linked disk) is no attack, but the walks that remove, erase or move open
// each component with O_NOFOLLOW from "/" and would find nothing through it:
// they start from this path and follow nothing below it.
std::filesystem::path resolvedHomeDirectory(int* error = nullptr);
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
