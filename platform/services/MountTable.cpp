/*
 * Parses the kernel's per-process mount table and its swap list, both read under machinePath.
 * parseMountInfo splits each line on blanks, finds the "-" that separates the optional fields from
 * the type, source and super options, and builds a MountEntry with octal escapes decoded.
 * volumeMounts keeps one entry per device number. readSwapAreas returns the first field of each
 * line after the heading. A missing file gives nullopt from readMountTableIfReadable and an empty
 * list from the other readers.
 */
#include "MountTable.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "Paths.h"

namespace platform {

namespace {

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Runs of spaces and tabs separate fields, so no field is ever empty; blanks inside a name arrive
// escaped (\040) and are restored later by decodeOctalEscapes.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size()) break;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

// Matches whole comma-separated items only: "rw,relatime" contains "rw" but not "rel".
bool hasOption(std::string_view options, std::string_view option) {
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = options.find(',', pos);
        if (options.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos) == option) return true;
        if (end == std::string_view::npos) return false;
        pos = end + 1;
    }
}

bool parseDevice(std::string_view text, dev_t* out) {
    unsigned major = 0, minor = 0;
    char colon = 0;
    std::istringstream in{std::string(text)};
    // "8:1" gives major 8 and minor 1; text that has no colon after the major number fails.
    if (!(in >> major >> colon >> minor) || colon != ':') return false;
    *out = makedev(major, minor);
    return true;
}

std::optional<std::string> readWhole(const char* absolute) {
    std::ifstream in(machinePath(absolute));
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string decodeOctalEscapes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by exactly three octal digits is decoded: "\040" becomes a
        // space, while "\x" or a short "\04" at the end are copied as they are.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) && isOctalDigit(field[i + 2]) &&
            isOctalDigit(field[i + 3])) {
            out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string_view> fields = splitFields(text.substr(pos, end - pos));
        // pos moves past the newline before any line is skipped, so a rejected line never stalls
        // the loop.
        pos = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // A line needs the two fields after "-" (type and source); the super options after them
        // are optional.
        if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
        MountEntry entry;
        if (!parseDevice(fields[2], &entry.device)) continue;
        // The result of from_chars is not checked, so an id that does not parse leaves entry.id as
        // it was.
        std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), entry.id);
        entry.root = decodeOctalEscapes(fields[3]);
        entry.mountPoint = decodeOctalEscapes(fields[4]);
        // Entries whose decoded mount point does not start with "/" are skipped.
        if (entry.mountPoint.empty() || entry.mountPoint.front() != '/') continue;
        entry.fsType = std::string(fields[dash + 1]);
        entry.source = decodeOctalEscapes(fields[dash + 2]);
        // An entry counts as read-only when either its per-mount options or its super options hold
        // "ro".
        entry.readOnly = hasOption(fields[5], "ro") || (dash + 3 < fields.size() && hasOption(fields[dash + 3], "ro"));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<MountEntry> volumeMounts(const std::vector<MountEntry>& table) {
    // The entry each file system is listed under: the first mount of its
    // root, else the first mount of any part of it.
    std::map<dev_t, std::size_t> chosen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // emplace keeps the first index for each device, and a later mount whose root is "/"
        // replaces a first one that mounts only a subfolder: device 8:1 mounted first with root
        // /home and later with root / picks the later entry.
        const auto [at, added] = chosen.emplace(table[i].device, i);
        if (!added && table[at->second].root != "/" && table[i].root == "/") at->second = i;
    }
    std::vector<MountEntry> volumes;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (chosen.at(table[i].device) == i) volumes.push_back(table[i]);
    return volumes;
}

std::optional<std::vector<MountEntry>> readMountTableIfReadable() {
    const std::optional<std::string> text = readWhole("/proc/self/mountinfo");
    if (!text) return std::nullopt;
    return parseMountInfo(*text);
}

// An unreadable table and an empty one look the same to this caller.
std::vector<MountEntry> readMountTable() { return readMountTableIfReadable().value_or(std::vector<MountEntry>{}); }

std::vector<std::string> readSwapAreas() {
    std::vector<std::string> names;
    const std::optional<std::string> text = readWhole("/proc/swaps");
    if (!text) return names;
    std::istringstream lines(*text);
    std::string line;
    // The heading line is dropped; only the name column is used, and the type, size and priority
    // columns are ignored.
    std::getline(lines, line);  // heading
    while (std::getline(lines, line)) {
        const std::vector<std::string_view> fields = splitFields(line);
        // Lines with fewer than two fields are skipped.
        if (fields.size() < 2) continue;
        names.push_back(decodeOctalEscapes(fields[0]));
    }
    return names;
}

}  // namespace platform
