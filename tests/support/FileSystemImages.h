#pragma once
// Small file-system images made by the distribution's mkfs tools, for the
// label reader to probe as it probes a device. Only files in the test's own
// folder are made; no device is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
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

}  // namespace testenv
