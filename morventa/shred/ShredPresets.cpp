/*
 * Places, writes and reads Morventa's preset files inside the application-support folder, each one
 * a keyed archive of a dictionary whose presetName gives the file name. loadGeneralPrefs and
 * loadShredder read their preset, or build a fresh one and write it at once when nothing can be
 * read. loadShredder turns "Array Of Folders" into a ShredList, and shredderPreset builds the
 * dictionary that writes it back. Errors from creating the folder are ignored, and the result of
 * archiveToFile is not checked.
 */
#include "ShredPresets.h"

#include <system_error>

#include "KeyedArchive.h"
#include "Paths.h"
#include "PlistValue.h"

namespace morventa {

using platform::PlistDict;
using platform::PlistValue;

std::filesystem::path presetFolder() {
    return platform::applicationSupportDirectory() / "Zelvane Software" / "Ostrelle" / "Morventa";
}

std::filesystem::path presetFile(const std::string& presetName) {
    return presetFolder() / (presetName + ".plist");
}

namespace {

void makeFolder() {
    std::error_code ec;
    std::filesystem::create_directories(presetFolder(), ec);
}

// Rejects empty, ".", "..", any "/" and any NUL, so the written file stays directly inside the
// preset folder: "a/b" is refused.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

void flushPresetData(const PlistDict& preset) {
    auto name = preset.find(kPresetName);
    // A missing, non-text or non-plain presetName makes this return without writing anything.
    if (name == preset.end() || !name->second.isString() || !isPlainFileName(name->second.toString())) return;
    makeFolder();
    platform::archiveToFile(PlistValue(preset), presetFile(name->second.toString()));
}

std::optional<PlistDict> loadPreset(const std::string& presetName, platform::UnreadableMembers members) {
    std::error_code ec;
    // A missing folder is created, and the result is reported as no preset, so the callers below
    // write a fresh one.
    if (!std::filesystem::is_directory(presetFolder(), ec)) {
        makeFolder();
        return std::nullopt;
    }
    const auto file = presetFile(presetName);
    // What a write of this preset stopped by a kill left beside it.
    platform::removeLeftoverTemporaryFiles(file);
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    // A file that is no archive of a dictionary counts as no preset.
    auto root = platform::unarchiveFromFile(file, nullptr, members);
    // An unreadable file and an archive whose root is not a dictionary both give nothing, so the
    // caller replaces the file with a fresh preset.
    if (!root || !root->dict()) return std::nullopt;
    return *root->dict();
}

PlistDict loadGeneralPrefs() {
    if (auto read = loadPreset(kGeneralPreset)) return *read;
    PlistDict fresh{{kPresetName, kGeneralPreset}, {kFileDeletionOption, kPlainDeletion}};
    flushPresetData(fresh);
    return fresh;
}

PlistDict shredderPreset(const ShredList& list) {
    return PlistDict{{kPresetIndex, kMorventaPresetIndex},
                     {kPresetName, kMorventaPreset},
                     {kArrayOfFolders, list.toPlistArray()}};
}

ShredList loadShredder() {
    // One damaged entry (a hand-edited file) must not cost the others.
    if (auto read = loadPreset(kMorventaPreset, platform::UnreadableMembers::LeaveOut)) {
        auto it = read->find(kArrayOfFolders);
        // A readable preset without "Array Of Folders" gives an empty list, and the file is not
        // rewritten in that case.
        return ShredList::fromPlistArray(it == read->end() ? nullptr : &it->second);
    }
    ShredList empty;
    flushPresetData(shredderPreset(empty));
    return empty;
}

}  // namespace morventa
