#pragma once
// Programs started at login: XDG autostart entries, one desktop file per
// program in $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The autostart folder. A relative $XDG_CONFIG_HOME is ignored, as the XDG
// rules ask.
std::filesystem::path autostartDirectory();

// The Exec value that runs `arguments` (program first): every argument
// double-quoted, with the characters the desktop-entry rules reserve escaped
// and "%" doubled. Nothing when an argument holds a control character (a
// line break would end the entry's line).
std::optional<std::string> desktopExecValue(const std::vector<std::string>& arguments);

// The keys of a desktop file's [Desktop Entry] group, values trimmed, the
// first of a repeated key kept; nothing when the file cannot be read or has
// no such group. The one reader of autostart entries for every caller.
std::optional<std::map<std::string, std::string>> readDesktopEntry(const std::filesystem::path& file);

// The Exec value of the entry `fileName` ("x.desktop") in the autostart
// folder, as written; nothing when the file or the key is missing.
std::optional<std::string> autostartExecValue(const std::string& fileName);

// Writes the entry `fileName` whole (atomically), making the folder when
// missing. `name` is the entry's Name. False when nothing could be written.
bool writeAutostartEntry(const std::string& fileName, const std::string& name,
                         const std::vector<std::string>& arguments);

}  // namespace platform

namespace platform {

// An entry of the autostart folder: its file name and the arguments its Exec
// value runs (empty when the entry has no Exec value that reads back).
struct AutostartEntry {
    std::string fileName;
    std::vector<std::string> arguments;
};

// Reads an Exec value back into its arguments, undoing desktopExecValue's
// quoting (and the plain, unquoted form other programs write). Field codes
// such as "%f" are dropped. Nothing when a quote is left open.
std::optional<std::vector<std::string>> parseDesktopExecValue(const std::string& value);

// Every "*.desktop" entry of the autostart folder, sorted by file name.
std::vector<AutostartEntry> autostartEntries();

// Removes the entry `fileName` from the autostart folder (a link is removed,
// never followed). False when it could not be removed.
bool removeAutostartEntry(const std::string& fileName);

}  // namespace platform
