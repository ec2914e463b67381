#pragma once
// The user's Trash (~/.Trash, the one Trash of every program) as the shredder
// sees it: its direct items, hidden ones included, in name order.
//
// The home folder is resolved once: a link of the user's own on its way
// (/home -> /var/home, a home on a linked disk) is no attack, and the walks
// that remove and erase never follow a link, so they are handed the home's
// real path. Below the home nothing is followed: a Trash that is a link, or
// that cannot be listed, holds nothing, and the listing says why. A home
// without a Trash simply has an empty one. Any thread.
#include <filesystem>
#include <string>
#include <vector>

namespace morventa {

// The Trash in the home folder's real path (the path as given when the home
// cannot be resolved).
std::filesystem::path trashFolder();

struct TrashListing {
    std::filesystem::path folder;    // trashFolder()
    std::vector<std::string> items;  // absolute paths, in name order
    // Items on another mount than the Trash's (another file system, or a bind
    // mount of the same one): never shredded nor removed, and not in `items`.
    std::vector<std::string> otherMounts;
    std::string problem;             // why the Trash could not be listed; empty when it could
};
TrashListing listTrash();

// Absolute paths of the Trash's items.
std::vector<std::string> trashItems();

}  // namespace morventa
