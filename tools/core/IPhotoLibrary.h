#pragma once
// An iPhoto library as the originals cleaner reads it: where its album data,
// its information file and its database are, whether it is new enough, how
// an adjustment is named and how a photo's edits name its category.
//
// Paths taken from the library's own data are trusted only once they resolve
// inside the library folder. No state: safe on any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PlistValue.h"

namespace ostrelle {

inline constexpr const char* kIPhotoBundleIdentifier = "com.apple.iPhoto";
inline constexpr const char* kIPhotoDatabaseFileName = "Library.apdb";

struct IPhotoLibrary {
    // The panel's location text (a folder ending in "/") and name text; the
    // library folder is the one joined directly to the other.
    std::string location;
    std::string name;

    std::filesystem::path folder() const { return std::filesystem::path(location + name); }
    std::filesystem::path albumData() const { return folder() / "AlbumData.xml"; }
    std::filesystem::path infoPlist() const { return folder() / "Info.plist"; }
    std::filesystem::path databaseLink() const { return folder() / "Database" / kIPhotoDatabaseFileName; }

    // The database behind "Database/Library.apdb": the link's folder joined
    // with its destination. Nothing when the link is missing or not a
    // symbolic link, when its destination is absolute or leads out of the
    // library, or when no file is there.
    std::optional<std::filesystem::path> databasePath() const;
    // The file named by a path from the library's data, fully resolved, when
    // it is a regular file inside the library folder; otherwise nothing.
    std::optional<std::filesystem::path> fileInside(const std::string& path) const;
    // A library moved since iPhoto wrote its paths: both stored paths are
    // rebuilt from this location from where the library's name occurs in
    // the image path. False (paths unchanged) when the name does not occur.
    bool correctMovedPaths(std::string& imagePath, std::string& originalPath) const;
};

// True when `path` names `folder` itself or something below it, after both
// are resolved (symbolic links followed; `path` need not exist).
bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The version test of the library's information: too old below 9.6. A
// dictionary without "CFBundleShortVersionString" passes.
bool libraryVersionIsOld(const platform::PlistValue& info);

// An adjustment's kind as the name of the edit ("Fixed Red Eye", "Cropped",
// "Enhanced").
std::string getOpNameForAdjIndex(const std::string& adjIndex);
// An edit list (every name preceded by ";") as a category text: each name
// once, sorted case-insensitively, joined with ", ".
std::string getCategoryName(const std::string& editList);
// Index of the first element equal to `text`, or -1.
int getIndexForString(const std::string& text, const std::vector<std::string>& array);
// A text as an integer the way the library's values are read: leading white
// space, an optional sign, digits; no digits read 0.
std::int64_t iPhotoInteger(const std::string& text);

}  // namespace ostrelle
