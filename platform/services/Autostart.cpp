#include "Autostart.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "Log.h"
#include "Paths.h"
#include "PlistValue.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A plain file name of the folder itself: no separator, not "." or "..".
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool hasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

fs::path autostartDirectory() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
        const fs::path folder(config);
        if (folder.is_absolute()) return folder / "autostart";
    }
    return homeDirectory() / ".config" / "autostart";
}

std::optional<std::string> desktopExecValue(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    std::string value;
    for (const std::string& argument : arguments) {
        if (hasControlCharacter(argument)) return std::nullopt;
        if (!value.empty()) value += ' ';
        value += '"';
        for (char c : argument) {
            // Inside quotes these four take a backslash; the value itself is a
            // string whose backslashes are escaped once more, so each of the
            // quote level's backslashes is written twice.
            if (c == '"' || c == '`' || c == '$' || c == '\\') value += "\\\\";
            if (c == '\\')
                value += "\\\\";
            else if (c == '%')
                value += "%%";
            else
                value += c;
        }
        value += '"';
    }
    return value;
}

std::optional<std::string> autostartExecValue(const std::string& fileName) {
    if (!isPlainFileName(fileName)) return std::nullopt;
    std::ifstream in(autostartDirectory() / fileName);
    if (!in) return std::nullopt;
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '[') {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (trimmed(text.substr(0, equals)) == "Exec") return trimmed(text.substr(equals + 1));
    }
    return std::nullopt;
}

bool writeAutostartEntry(const std::string& fileName, const std::string& name,
                         const std::vector<std::string>& arguments) {
    if (!isPlainFileName(fileName) || hasControlCharacter(name)) return false;
    const std::optional<std::string> exec = desktopExecValue(arguments);
    if (!exec) return false;
    const fs::path folder = autostartDirectory();
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << name << "\n"
          << "Exec=" << *exec << "\n"
          << "NoDisplay=true\n"
          << "X-GNOME-Autostart-enabled=true\n";
    PlistError error;
    if (!writeFileAtomically(folder / fileName, entry.str(), &error)) {
        NSLog("Autostart entry " + (folder / fileName).string() + " not written: " + error.message);
        return false;
    }
    return true;
}

}  // namespace platform
