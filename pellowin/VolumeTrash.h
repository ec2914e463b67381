#pragma once
// Where a duplicate goes when it is moved to the Trash. A file on the home
// folder's volume goes into ~/.Trash; a file on any other volume goes into
// that volume's own trash at the top of its mount (the freedesktop layout:
// <top>/.Trash-<uid>/files/NAME with <top>/.Trash-<uid>/info/NAME.trashinfo),
// since a rename never crosses volumes. The trash folders are made with mode
// 0700, and a link or a folder that is not the user's own is refused. Runs on
// the removal thread.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DriveFinder.h"

namespace pellowin {

// The mount points of `table` as paths of this system (under the system root
// in tests); `volumeTop` picks the deepest one that holds `path`.
std::vector<std::filesystem::path> mountTops(const std::vector<platform::MountEntry>& table);
std::optional<std::filesystem::path> volumeTop(const std::filesystem::path& path,
                                               const std::vector<std::filesystem::path>& tops);

// The top-directory trash's info text for a file at `path` below `top`
// (its path stored relative to the top, percent-encoded).
std::string trashInfoText(const std::filesystem::path& path, const std::filesystem::path& top);

// Moves the entry `name` of the open folder `fromDir` (the file at `path`)
// into the trash at the top of its volume, under its own name or, when
// taken, "name 2.ext", "name 3.ext", ... Answers 0 or the errno of the
// failure; nothing is left behind in the trash when the move fails.
int moveIntoVolumeTrash(int fromDir, const std::string& name, const std::filesystem::path& path,
                        const std::filesystem::path& top);

// "report.pdf" -> "report 2.pdf"; names starting with a dot keep it whole.
std::string numberedName(const std::string& name, int n);
// rename without replacing what is at the target (EEXIST then).
bool renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);

}  // namespace pellowin
