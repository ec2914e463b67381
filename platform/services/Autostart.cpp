/*
 * Reads and writes XDG autostart desktop entries in the folder that autostartDirectory chooses.
 * Writing turns an argument list into an Exec value through desktopExecValue's two layers of
 * escaping, puts it into a fixed [Desktop Entry] text, and writes that text atomically, skipping
 * the write when the file already holds it. Reading goes the other way: readDesktopEntry collects
 * the main group's keys, and parseDesktopExecValue undoes unescapeValue's string escapes first and
 * then the quoting. Every function that takes a file name checks it with isPlainFileName first, so
 * no name reaches outside the folder, and no state is kept between calls.
 */
#include "Autostart.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "Log.h"
#include "Paths.h"
#include "PlistValue.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A plain file name of the folder itself: no separator, not "." or "..".
bool isPlainFileName(const std::string& name) {
    // Rejecting '/', "." and ".." keeps the joined path exactly one level inside the autostart
    // folder, and an embedded NUL would cut the name short at the system call.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Bytes 0x00 to 0x1f and 0x7f count as control characters; bytes of 0x80 and up, such as UTF-8
// sequences, pass because c is unsigned.
bool hasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

std::string trimmed(const std::string& text) {
    // Leading blanks and tabs are dropped, and the end also drops a carriage return so CRLF files
    // read the same; a line of only blanks answers empty.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

fs::path autostartDirectory() {
    // An unset or relative variable falls through to the home folder, so a relative value never
    // names a folder under the working directory.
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
        // One space goes between arguments and none before the first.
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

std::optional<std::map<std::string, std::string>> readDesktopEntry(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::map<std::string, std::string> keys;
    bool inMainGroup = false, sawMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        // Any group header switches groups, and keys count only inside [Desktop Entry], so an Exec
        // under a later action group is never taken.
        if (text[0] == '[') {
            inMainGroup = text == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        // emplace leaves an existing key alone, so the first of a repeated key wins; "Exec " and
        // "Exec" trim to the same key, and a line without '=' was skipped above.
        keys.emplace(trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1)));
    }
    // An empty file, or one with keys but no main group, answers nothing rather than an empty map.
    if (!sawMainGroup) return std::nullopt;
    return keys;
}

std::optional<std::string> autostartExecValue(const std::string& fileName) {
    if (!isPlainFileName(fileName)) return std::nullopt;
    const std::optional<std::map<std::string, std::string>> keys = readDesktopEntry(autostartDirectory() / fileName);
    if (!keys) return std::nullopt;
    const auto exec = keys->find("Exec");
    if (exec == keys->end()) return std::nullopt;
    return exec->second;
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
    // The login-item setting is applied at every start: an entry that already
    // reads the same is left as it is, which costs the start a write less.
    const fs::path file = folder / fileName;
    // The whole text is compared, so any change of Name or arguments rewrites the file.
    if (fileHoldsExactly(file, entry.str())) return true;
    PlistError error;
    if (!writeFileAtomically(file, entry.str(), &error)) {
        NSLog("Autostart entry " + (folder / fileName).string() + " not written: " + error.message);
        return false;
    }
    return true;
}

namespace {

// The value's own escapes, read before the quoting: backslash-s a blank,
// backslash-n, -t and -r, and a doubled backslash one backslash.
std::string unescapeValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that is the last character is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // An unknown escape keeps both characters, so a \" written by desktopExecValue reaches the
        // quote parser below unchanged.
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> parseDesktopExecValue(const std::string& value) {
    // String escapes are undone before quoting: "\\\\" in the file becomes "\\" here, and the
    // quoted branch then yields one backslash.
    const std::string text = unescapeValue(value);
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::string argument;
        bool fieldCodeOnly = false;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Inside quotes only the four reserved characters take a backslash; any other
                // backslash stays literal, and a field code such as %f stays as text.
                if (c == '\\' && i + 1 < text.size() &&
                    std::string_view("\"`$\\").find(text[i + 1]) != std::string_view::npos) {
                    argument += text[i + 1];
                    i += 2;
                    continue;
                }
                if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
                    argument += '%';
                    i += 2;
                    continue;
                }
                argument += c;
                ++i;
            }
            // An argument whose closing quote never comes makes the whole value unreadable, not
            // just that argument.
            if (!closed) return std::nullopt;
        } else {
            // Outside quotes the argument runs to the next blank; codes records a field code such
            // as %f and other records any real character, so "--file=%f" keeps "--file=" while a
            // lone "%f" is dropped, and a '%' at the very end stays as text.
            bool codes = false, other = false;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
                if (text[i] == '%' && i + 1 < text.size()) {
                    if (text[i + 1] == '%') {
                        argument += '%';
                        other = true;
                    } else {
                        codes = true;
                    }
                    i += 2;
                    continue;
                }
                argument += text[i++];
                other = true;
            }
            fieldCodeOnly = codes && !other;
        }
        // A quoted empty argument "" is kept as an empty string.
        if (!fieldCodeOnly) arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::vector<AutostartEntry> autostartEntries() {
    std::vector<AutostartEntry> entries;
    std::error_code ec;
    // A listing error ends the loop without a report, so a missing folder gives an empty list.
    for (fs::directory_iterator it(autostartDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test also skips a file named just ".desktop".
        if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) continue;
        AutostartEntry entry{name, {}};
        // An entry whose file, Exec key or quoting fails still appears with empty arguments, so
        // callers can see it and remove it.
        if (const std::optional<std::string> exec = autostartExecValue(name))
            if (std::optional<std::vector<std::string>> arguments = parseDesktopExecValue(*exec))
                entry.arguments = std::move(*arguments);
        entries.push_back(std::move(entry));
    }
    // Directory order is unspecified, so sorting gives callers a stable order.
    std::sort(entries.begin(), entries.end(),
              [](const AutostartEntry& a, const AutostartEntry& b) { return a.fileName < b.fileName; });
    return entries;
}

bool removeAutostartEntry(const std::string& fileName) {
    if (!isPlainFileName(fileName)) return false;
    // The folder is opened with O_NOFOLLOW and the name is unlinked relative to it, so a link in
    // place of the folder makes the open fail; flag 0 removes a file or link but never a
    // directory.
    const int folder = ::open(autostartDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folder < 0) return false;
    const bool removed = ::unlinkat(folder, fileName.c_str(), 0) == 0;
    ::close(folder);
    return removed;
}

}  // namespace platform
