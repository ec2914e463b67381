#pragma once
// The Mac folder layout, kept literally under $HOME and under the system root
// ($OSTRELLE_ROOT when set, else "/"). Nothing here is cached: tests change
// HOME and OSTRELLE_ROOT between cases.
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

// An absolute system location ("/Library/...", "/Applications/...", "/dev/...")
// with $OSTRELLE_ROOT in front when that is set.
std::filesystem::path systemPath(std::string_view absolute);
// The root itself ("/" or $OSTRELLE_ROOT).
std::filesystem::path systemRoot();

// True when `candidate` lies inside `folder` (or is it) after lexical
// normalisation; used before removing or writing under a path built from data.
bool isPathInside(const std::filesystem::path& candidate, const std::filesystem::path& folder);

}  // namespace platform
