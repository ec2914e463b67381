#pragma once
// The user's session login items: the XDG autostart entries of the home
// folder (~/.config/autostart/*.desktop). A snapshot lists the entries in
// name order; an item resolves to the program it starts (the bundle folder
// when that program lies in a bundle's Contents/MacOS), and removing an item
// removes its entry file only, never what it starts.
//
// Entries marked Hidden=true are removed entries by the autostart rules and
// are not listed. No state: safe on any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LoginItem {
    std::filesystem::path entryFile;  // the .desktop file
    std::string displayName;          // "Name=", may be empty
    std::string exec;                 // "Exec=", as written
    std::string icon;                 // "Icon=", may be empty
};

class LoginItems {
public:
    // ~/.config/autostart
    static std::filesystem::path autostartFolder();
    // The listed items, sorted by entry file name.
    static std::vector<LoginItem> snapshot();
    // What an entry's Exec line starts, as an absolute path that exists: the
    // program (after a leading "env" and its NAME=VALUE words), looked up in
    // $PATH when it is a bare name, or its bundle when it lies in one.
    // Nothing when the target is gone or the line names no program.
    static std::optional<std::filesystem::path> resolve(const LoginItem& item);
    // Removes the item's entry file (never following a link); false when it
    // is no longer there or lies outside the autostart folder.
    static bool remove(const LoginItem& item);
    // Splits an Exec line into words by the desktop-entry quoting rules
    // (double quotes, backslash escapes inside them); field codes (%f, %U...)
    // are dropped and "%%" becomes "%".
    static std::vector<std::string> execWords(const std::string& exec);
    // Reads one entry file; nothing when it is not a readable desktop entry.
    static std::optional<LoginItem> readEntry(const std::filesystem::path& file, bool* hidden = nullptr);
};

}  // namespace platform
