#pragma once
// Morventa's two presets in ~/Library/Application Support/Zelvane Software/
// Ostrelle/Morventa: "General" (the deletion option) and "Morventa" (the shred
// list). Each is a keyed archive of a dictionary named by its "presetName".
// Failures to create the folder or write a file are not reported: the values
// in memory stay as they are. Main thread only.
#include <filesystem>
#include <optional>
#include <string>

#include "FileDeletionOption.h"
#include "KeyedArchive.h"
#include "PlistValue.h"
#include "ShredList.h"

namespace morventa {

inline constexpr const char* kPresetName = "presetName";
inline constexpr const char* kPresetIndex = "presetIndex";
inline constexpr const char* kFileDeletionOption = engine::kFileDeletionOptionKey;
inline constexpr const char* kArrayOfFolders = "Array Of Folders";
inline constexpr const char* kGeneralPreset = "General";
inline constexpr const char* kMorventaPreset = "Morventa";
inline constexpr int kMorventaPresetIndex = -4;
// Plain removal; 0 to 8 name the erase methods.
inline constexpr int kPlainDeletion = -1;

std::filesystem::path presetFolder();
std::filesystem::path presetFile(const std::string& presetName);

// Writes `preset` to the file its "presetName" names, making the folder when
// it is missing. A name that is not a plain file name is not written.
void flushPresetData(const platform::PlistDict& preset);

// The preset with that name, when its file holds a keyed archive of a
// dictionary. Makes the folder when it is missing. With LeaveOut, members of
// the archive that cannot be read are left out and the rest is kept.
std::optional<platform::PlistDict> loadPreset(
    const std::string& presetName, platform::UnreadableMembers members = platform::UnreadableMembers::Refuse);

// "General": read, or made fresh ({"presetName": "General",
// "File Deletion Option": -1}) and written at once.
platform::PlistDict loadGeneralPrefs();

// "Morventa": {"presetIndex": -4, "presetName": "Morventa", "Array Of Folders": [...]}.
// An entry that cannot be read (damaged in the file, or holding no path) is
// left out on loading; the other entries are kept.
ShredList loadShredder();
platform::PlistDict shredderPreset(const ShredList& list);

}  // namespace morventa
