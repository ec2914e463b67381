#pragma once
// Turns the media layer's property dictionaries and the mounted volumes into
// Dravelin's drive list: one record per writable whole disk and one per
// mounted file system on it that Dravelin can name (HFS Plus, HFSX or FAT),
// each volume attached to its drive, rows numbered drive first, then its
// volumes. The list is rebuilt whole by every discovery. Runs on the caller's
// thread (the main thread in the program); it reads a few sectors per device.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FileSystemDetection.h"
#include "MediaRecord.h"
#include "PlistValue.h"

namespace dravelin {

struct DriveList {
    std::vector<RecordPtr> driveDictArray;
    std::vector<RecordPtr> volumeDictArray;
    // What each "Path" stands for on this machine, for the wipe to open.
    std::vector<DeviceName> names;
    // The disks discovery did not offer, for telling why the list is short.
    std::vector<LeftOutMedium> leftOut;

    // One row per drive plus one per attached volume.
    int rowCount() const;
    // The record whose "Volume and Drive Index" is `row`, or null.
    RecordPtr recordForRow(int row) const;
    const DeviceName* nameForPath(const std::string& rawPath) const;
};

struct DiscoveryInputs {
    // One chain of property dictionaries per writable medium, medium first.
    std::vector<std::vector<platform::PlistDict>> responseDriveFinder;
    // One dictionary per mounted volume ("Mounted Path", "Symlink Name",
    // "Volume Name", "Volume Path").
    std::vector<platform::PlistDict> finalArrayForVolumes;
    // The workspace's file-system type at a mount point ("hfs", "msdos"), if known.
    std::function<std::optional<std::string>(const std::string&)> fileSystemType;
    SectorReader reader;
    // Where the driver bundles that hold the media icons live.
    std::filesystem::path extensionsFolder;
    std::vector<DeviceName> names;
    std::vector<LeftOutMedium> leftOut;
};

enum class KeyClass { Ignore = 0, Keep = 1, Rename = 2, Descend = 3 };
KeyClass valueRequired(const std::string& key);
// The new key for a renamed key (empty for any other), with its new value.
std::string newKeyForKey(const std::string& key, platform::PlistValue* newValue, const platform::PlistValue& oldValue);

DriveList buildDriveList(const DiscoveryInputs& inputs);
// The whole discovery on this machine (tests: under $OSTRELLE_SYSTEM_ROOT).
DriveList initialDriveList();

}  // namespace dravelin
