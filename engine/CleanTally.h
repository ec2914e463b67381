#pragma once
// What a category's clean fixed and what it left, told from what is really
// there afterwards: the scan's count, the category counted again after its
// removal, and the paths the removal reported left. Plain values, any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ScanItem.h"

namespace engine {

struct CleanTally {
    CountResult fixed{0, 0};
    CountResult left{0, 0};
};

// `recount` is what the category counts after its removal (nothing where it
// cannot be counted again); `reportedLeft` the paths its removal left. A
// recount is what stayed, but never less than the paths reported left (an
// entry the count does not see, such as a mount); without a recount, anything
// reported left keeps the scan's whole count. Fixed is the scan's count less
// what is left, never below 0.
CleanTally tallyClean(CountResult scanned, const std::optional<CountResult>& recount, std::uint64_t reportedLeft);

// "left in place: WHY; WHY" with each distinct reason of `left` (path, why)
// once, in order, the first kReasonsShown only; empty when nothing was left.
std::string leftInPlaceText(const std::vector<std::pair<std::string, std::string>>& left);
constexpr std::size_t kReasonsShown = 2;

}  // namespace engine
