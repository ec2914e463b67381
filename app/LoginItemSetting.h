#pragma once
// Ostrelle's login item, and the removal of other programs' login items by
// path. The login items are the XDG autostart entries (Autostart.h) that do
// not stand in for a launch agent: an entry named after a launch-agent label
// with its file in ~/Library/LaunchAgents (the scheduler agent's) is that
// agent's own start and never counts as a login item.
//
// An item stands for the program path its Exec value starts ("env" and its
// NAME=VALUE settings skipped). It matches a path when it is that path or
// lies inside it (the path followed by "/"); another program whose path
// merely begins with the same characters never matches.
//
// Main thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrelle {

// Set to "1" in the environment of a start made by the login item.
inline constexpr const char* kLoginItemMarkVariable = "OSTRELLE_LAUNCHED_AS_LOGIN_ITEM";

class LoginItems {
public:
    // The program an entry's arguments start; nothing when it is no absolute path.
    static std::optional<std::filesystem::path> itemPath(const std::vector<std::string>& arguments);
    static bool pathMatches(const std::filesystem::path& item, const std::filesystem::path& path);

    // Adds the bundle at `bundlePath` as a login item: an autostart entry
    // named after its identifier that starts its executable marked as a login
    // start. A path that is no bundle with an executable adds nothing.
    static void enableLoginItem(const std::filesystem::path& bundlePath);
    // Removes every login item that matches `path`.
    static void disableLoginItem(const std::filesystem::path& path);
    // Whether at least one login item matches `path`.
    static bool loginItemExists(const std::filesystem::path& path);

    // The autostart file name of a bundle's login item.
    static std::string entryFileName(const std::filesystem::path& bundlePath);
};

}  // namespace ostrelle
