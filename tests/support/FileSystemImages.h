#pragma once
// Small file-system images made by the distribution's mkfs tools, for the
// label reader to probe as it probes a device and for the erase tests to
// search once unmounted. Only files in the test's own folder are made; no
// device is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"

namespace testenv {

// The path of `tool` in the system folders, or empty.
inline std::string systemTool(const std::string& tool) {
    for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
        if (std::filesystem::exists(std::filesystem::path(dir) / tool)) return (std::filesystem::path(dir) / tool).string();
    return {};
}

// Makes `image` (a sparse file of `bytes`) with `mkfs` ("mkfs.ext4",
// "mkfs.vfat") and its options; nothing when it was made, else why not (the
// tool is missing; a tool that fails fails the test too).
inline std::optional<std::string> makeFileSystemImage(const std::filesystem::path& image, const std::string& mkfs,
                                                      const std::vector<std::string>& options,
                                                      std::uintmax_t bytes = 8 * 1024 * 1024) {
    const std::string tool = systemTool(mkfs);
    if (tool.empty()) return mkfs + " is not installed";
    std::filesystem::create_directories(image.parent_path());
    { std::ofstream(image).put('\0'); }
    std::filesystem::resize_file(image, bytes);
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(image.string());
    const platform::ProcessResult made = platform::runProcess(argv);
    if (made.exitStatus != 0) {
        ADD_FAILURE() << mkfs << " failed: " << made.standardError;
        return mkfs + " failed";
    }
    return std::nullopt;
}

// The image as read from its file, the blocks of its journal blanked: ext4's
// (inode 8, as debugfs tells them; none without a journal) and XFS's internal
// log (where xfs_db places it); an image of another type is read whole.
// Nothing where the tool is missing or cannot tell them.
inline std::optional<std::string> imageOutsideJournal(const std::filesystem::path& image, const std::string& type) {
    std::ifstream in(image, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto blank = [&](std::uint64_t offset, std::uint64_t length) {
        if (offset < data.size())
            std::memset(data.data() + offset, 0, std::min<std::uint64_t>(length, data.size() - offset));
    };
    auto number = [](const std::string& text, const std::string& label) -> std::optional<std::uint64_t> {
        const std::size_t at = text.find(label);
        if (at == std::string::npos) return std::nullopt;
        return std::stoull(text.substr(at + label.size()), nullptr, 0);
    };
    if (type == "ext4") {
        const std::string debugfs = systemTool("debugfs");
        if (debugfs.empty()) return std::nullopt;
        const platform::ProcessResult stats = platform::runProcess({debugfs, "-R", "stats", image.string()});
        const auto blockSize = number(stats.standardOutput, "Block size:");
        if (stats.exitStatus != 0 || !blockSize) return std::nullopt;
        if (stats.standardOutput.find("has_journal") == std::string::npos) return data;
        const platform::ProcessResult blocks = platform::runProcess({debugfs, "-R", "blocks <8>", image.string()});
        if (blocks.exitStatus != 0) return std::nullopt;
        std::istringstream numbers(blocks.standardOutput);
        std::size_t blanked = 0;
        for (std::uint64_t block = 0; numbers >> block; ++blanked) blank(block * *blockSize, *blockSize);
        if (blanked == 0) return std::nullopt;
        return data;
    }
    if (type == "xfs") {
        const std::string db = systemTool("xfs_db");
        if (db.empty()) return std::nullopt;
        const platform::ProcessResult log =
            platform::runProcess({db, "-r", "-c", "sb 0", "-c", "p logstart logblocks blocksize", image.string()});
        const auto start = number(log.standardOutput, "logstart = ");
        const auto blocks = number(log.standardOutput, "logblocks = ");
        const auto blockSize = number(log.standardOutput, "blocksize = ");
        if (log.exitStatus != 0 || !start || !blocks || !blockSize || *start == 0) return std::nullopt;
        const platform::ProcessResult place = platform::runProcess(
            {db, "-r", "-c", "convert fsb " + std::to_string(*start) + " byte", image.string()});
        std::uint64_t offset = 0;
        try {
            offset = std::stoull(place.standardOutput, nullptr, 0);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        blank(offset, *blocks * *blockSize);
        return data;
    }
    return data;
}

// How many times `marker` occurs in `data`.
inline std::size_t occurrences(const std::string& data, const std::string& marker) {
    std::size_t count = 0;
    for (std::size_t at = data.find(marker); at != std::string::npos; at = data.find(marker, at + 1)) ++count;
    return count;
}

}  // namespace testenv
