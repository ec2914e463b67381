/*
 * Reads and removes the XDG autostart entries in the folder that autostartDirectory gives.
 * snapshot collects the .desktop files there, sorts them by path and parses each one through
 * readEntry, dropping those marked Hidden. resolve splits an entry's Exec line with execWords,
 * skips a leading env and its assignments, and finds the program either by its absolute path or by
 * a search of PATH, mapping a program inside an .app bundle to the bundle. remove only unlinks a
 * file whose parent is exactly the autostart folder, and does so through a descriptor of that
 * folder.
 */
#include "LoginItems.h"

#include "Autostart.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "Paths.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// is_regular_file follows links, so a link to an executable file counts; access checks with the
// real user and group ids.
bool isExecutableFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// "X.app/Contents/MacOS/name" -> "X.app"; anything else stays itself.
fs::path bundleOf(const fs::path& program) {
    // "/Applications/X.app/Contents/MacOS/x" gives "/Applications/X.app"; "/usr/bin/x" stays as it
    // is, because its parent folder is not MacOS.
    const fs::path macos = program.parent_path();
    const fs::path contents = macos.parent_path();
    const fs::path bundle = contents.parent_path();
    if (macos.filename() == "MacOS" && contents.filename() == "Contents" && bundle.extension() == ".app")
        return bundle;
    return program;
}

}  // namespace

// One autostart folder for every reader and writer of entries.
fs::path LoginItems::autostartFolder() { return autostartDirectory(); }

// inWord records that a word has begun even when nothing has been added yet, so "" and a lone
// field code each push an empty word, which the erase at the end then drops.
std::vector<std::string> LoginItems::execWords(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '"') {
            // A quote opened in mid-word continues that word: a"b c"d gives the single word "ab
            // cd".
            quoted = inWord = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            // Field codes stand for files or URLs a launcher would pass: none here.
            if (exec[++i] == '%') word += '%';
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote still yields the word collected so far.
    if (inWord && !word.empty()) words.push_back(word);
    // Drops the empty words left by "" or by a field code standing alone: "app %U" gives just
    // "app".
    words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    return words;
}

// Keys that are missing read as empty strings, and Hidden counts only when its value is exactly
// "true".
std::optional<LoginItem> LoginItems::readEntry(const fs::path& file, bool* hidden) {
    const std::optional<std::map<std::string, std::string>> keys = readDesktopEntry(file);
    if (!keys) return std::nullopt;
    const auto value = [&](const char* key) {
        const auto found = keys->find(key);
        return found == keys->end() ? std::string() : found->second;
    };
    LoginItem item;
    item.entryFile = file;
    item.displayName = value("Name");
    item.exec = value("Exec");
    item.icon = value("Icon");
    if (hidden) *hidden = value("Hidden") == "true";
    return item;
}

std::vector<LoginItem> LoginItems::snapshot() {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing or unreadable folder gives an empty list rather than an error, and iteration stops
    // at the first error.
    for (fs::directory_iterator it(autostartFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".desktop") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<LoginItem> items;
    for (const fs::path& file : files) {
        bool hidden = false;
        if (auto item = readEntry(file, &hidden); item && !hidden) items.push_back(std::move(*item));
    }
    return items;
}

std::optional<fs::path> LoginItems::resolve(const LoginItem& item) {
    std::vector<std::string> words = execWords(item.exec);
    size_t at = 0;
    // "env A=1 B=2 prog" resolves to prog: the first word after env that holds no '=' is taken as
    // the program.
    if (at < words.size() && (words[at] == "env" || words[at] == "/usr/bin/env")) {
        ++at;
        while (at < words.size() && words[at].find('=') != std::string::npos) ++at;
    }
    if (at >= words.size()) return std::nullopt;
    const std::string& program = words[at];
    fs::path found;
    if (program.find('/') != std::string::npos) {
        // A relative path that contains a slash, such as "bin/app", gives nothing rather than
        // being resolved against this process's working folder.
        if (fs::path(program).is_relative()) return std::nullopt;
        if (isExecutableFile(program)) found = program;
    } else if (const char* pathVariable = std::getenv("PATH")) {
        std::string list = pathVariable;
        size_t start = 0;
        // The test start <= size lets a trailing colon yield one last, empty folder. Empty entries
        // are skipped, so "/a::/b" searches /a and then /b.
        while (start <= list.size()) {
            const size_t end = std::min(list.find(':', start), list.size());
            const std::string folder = list.substr(start, end - start);
            if (!folder.empty() && isExecutableFile(fs::path(folder) / program)) {
                found = fs::path(folder) / program;
                break;
            }
            start = end + 1;
        }
    }
    if (found.empty()) return std::nullopt;
    // Normalizing first removes "." and ".." parts, so "/A.app/Contents/MacOS/../MacOS/x" still
    // maps to "/A.app".
    return bundleOf(found.lexically_normal());
}

bool LoginItems::remove(const LoginItem& item) {
    const fs::path folder = autostartFolder();
    // The entry file must sit directly in the folder, not deeper down, and isPathInside must also
    // agree before anything is removed.
    if (item.entryFile.parent_path() != folder || !isPathInside(item.entryFile, folder)) return false;
    // O_NOFOLLOW refuses the folder when it is itself a symbolic link; unlinkat with flag 0
    // removes a link's own name without following it.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    const bool removed = ::unlinkat(dir, item.entryFile.filename().c_str(), 0) == 0;
    ::close(dir);
    return removed;
}

}  // namespace platform
