#pragma once
// The user's Trash (~/.Trash, the one Trash of every program) as the shredder
// sees it: its direct items, hidden ones included, in name order. A Trash
// that cannot be listed holds nothing. Any thread.
#include <filesystem>
#include <string>
#include <vector>

namespace morventa {

std::filesystem::path trashFolder();
// Absolute paths of the Trash's items.
std::vector<std::string> trashItems();
// Removes every item in order, a folder with everything in it, without
// overwriting anything; links go as links. Failures are skipped.
void removeTrashItems();

}  // namespace morventa
