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
// The ground of every category now, the mount table read once; and of one.
std::array<CategoryGround, drivers::kCategoryRowCount> keepCategoryGrounds();
CategoryGround keepCategoryGround(int row);

struct ScanReach {
    // Each category's ground as its count began; none for a category the
    // scan did not come to.
    std::array<std::optional<CategoryGround>, drivers::kCategoryRowCount> grounds;
    // The bundle identifiers of the applications Application Junk counted.
    std::vector<std::string> applications;
};

}  // namespace ostrelle
