#pragma once
// What the counts of the five categories stand on: the folders each category
// counts and removes from, with the volume under each as it was kept
// (engine::KeptGround), and the applications whose junk a scan counted. The
// scan keeps them as it counts; the clean holds what it meets against them
// before it trusts any count, so that what a volume unmounted since the scan
// held, or what an application that runs by now keeps, never reads as
// cleaned. Any thread.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "RunValues.h"
#include "VolumeGround.h"

namespace ostrelle {

// The grounds of one category's folders (those that could be reached).
using CategoryGround = std::vector<engine::KeptGround>;

// The folders of the category on `row`, as this run resolved them: the logs,
// the Library, the Trash, the caches, preferences and /Applications.
std::vector<std::string> categoryFolders(int row);
// The folders of the category on `row` now, each opened and held (one that
// cannot be opened is held invalid), in categoryFolders' order; `run` names
// the work in their reasons. And those of every category.
std::vector<engine::HeldFolder> holdCategoryFolder(int row, const std::string& run);
std::array<std::vector<engine::HeldFolder>, drivers::kCategoryRowCount> holdCategoryFolders(const std::string& run);

struct ScanReach {
    // Each category's ground as its count began; none for a category the
    // scan did not come to.
    std::array<std::optional<CategoryGround>, drivers::kCategoryRowCount> grounds;
    // The bundle identifiers of the applications Application Junk counted.
    std::vector<std::string> applications;
};

}  // namespace ostrelle
