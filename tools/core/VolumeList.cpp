/*
 * Builds the volume selector's list. volumeList starts one record per mounted path and attaches
 * the "/Volumes" link that points at each. It then hands the records to platform::FindVolumeNames,
 * prefers a device's file-system label as its name, and keeps only devices under "/dev/".
 * listVolumesForSelector then sorts the list and reads each volume's sizes, in that order, and
 * chosenVolumeIndex picks a row by its remembered name.
 */
#include "VolumeList.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "Paths.h"
#include "VolumeSpace.h"

namespace fs = std::filesystem;

namespace ostrelle {

const std::string& Volume::name() const {
    // A function-local static, so the returned reference stays valid when the record has no name.
    static const std::string none;
    return record.volumeName ? *record.volumeName : none;
}

std::string plainVolumeName(const std::string& mountedPath, const std::string& device) {
    // A non-empty label wins. An unlabelled device mounted at "/" gives "Startup Disk". The device
    // path is used only when the mounted path is empty.
    if (std::optional<std::string> label = platform::fileSystemLabel(device); label && !label->empty()) return *label;
    if (mountedPath == "/") return kStartupDiskName;
    return mountedPath.empty() ? device : mountedPath;
}

VolumeList volumeList() {
    std::vector<platform::VolumeRecord> records;
    // Each record starts with only its mounted path set, and the other three fields empty.
    for (const std::string& path : platform::mountedVolumePaths()) records.push_back({path, {}, {}, {}});
    // The links in "/Volumes" name the volumes they lead to.
    std::vector<fs::path> links;
    std::error_code ec;
    // Any error ends the listing quietly, so a missing or unreadable "/Volumes" just leaves no
    // links.
    for (fs::directory_iterator it(platform::systemPath("/Volumes"), ec), end; !ec && it != end; it.increment(ec))
        links.push_back(it->path());
    // Matching assigns without stopping, so when two links lead to the same mount, the last in
    // sorted order names it.
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        std::error_code inner;
        if (!fs::is_symlink(link, inner)) continue;
        const fs::path destination = fs::read_symlink(link, inner);
        if (inner) continue;
        for (platform::VolumeRecord& record : records)
            if (record.mountedPath == destination.string()) record.symlinkName = "/Volumes/" + link.filename().string();
    }
    platform::FindVolumeNames(records);
    for (platform::VolumeRecord& record : records) {
        if (!record.volumePath) continue;
        // A volume is known by its label wherever it has one, as the drive
        // eraser and the free-space eraser name it.
        if (std::optional<std::string> label = platform::fileSystemLabel(*record.volumePath); label && !label->empty())
            record.volumeName = *label;
        else if (record.volumeName && record.volumeName->empty())
            record.volumeName = plainVolumeName(record.mountedPath, *record.volumePath);
    }
    VolumeList volumes;
    for (platform::VolumeRecord& record : records) {
        // rfind with position 0 is a prefix test. Records without a device, or outside "/dev/",
        // are dropped, and each kept volume's figures start at (0, 0).
        if (!record.volumePath || record.volumePath->rfind("/dev/", 0) != 0) continue;
        volumes.push_back({std::move(record), 0, 0});
    }
    return volumes;
}

void sortVolumes(VolumeList& volumes) {
    const auto lower = [](const std::string& text) {
        std::string out = text;
        for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Stable, so volumes whose device paths compare equal keep their mount-table order.
    std::stable_sort(volumes.begin(), volumes.end(), [&](const Volume& a, const Volume& b) {
        return lower(a.record.volumePath.value_or("")) < lower(b.record.volumePath.value_or(""));
    });
    const auto startup =
        std::find_if(volumes.begin(), volumes.end(), [](const Volume& v) { return v.record.mountedPath == "/"; });
    // Moves just the start-up volume to the front and keeps the rest in order: [a, b, /, c]
    // becomes [/, a, b, c].
    if (startup != volumes.end()) std::rotate(volumes.begin(), startup, startup + 1);
}

void readVolumeFigures(VolumeList& volumes) {
    for (Volume& volume : volumes) {
        const std::optional<platform::VolumeSpace> space =
            platform::volumeSpace(platform::machinePath(volume.record.mountedPath));
        // A volume whose space cannot be read shows (0, 0).
        volume.totalBytes = space ? space->totalBytes : 0;
        volume.usedBytes = space ? space->usedBytes : 0;
    }
}

VolumeList listVolumesForSelector() {
    VolumeList volumes = volumeList();
    sortVolumes(volumes);
    readVolumeFigures(volumes);
    return volumes;
}

int chosenVolumeIndex(const VolumeList& volumes, const std::optional<std::string>& remembered) {
    int chosen = 0;
    if (!remembered) return chosen;
    // There is no break, so the last match wins. With no match, or an empty list, the result is 0.
    for (size_t i = 0; i < volumes.size(); ++i)
        if (volumes[i].name() == *remembered) chosen = int(i);
    return chosen;
}

}  // namespace ostrelle
