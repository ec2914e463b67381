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

// How many entries a category's list of what its clean left names; the
// rest are told as "and N more".
constexpr std::size_t kEntriesListed = 500;
// Why an entry is still there when no step of the clean reported it left.
inline constexpr const char* kStillThere = "still there after the clean";
// Why an entry is still there when the clean was stopped before it reached
// it (a removal stopped inside a folder leaves the rest of it so).
inline constexpr const char* kCleanStopped = "the clean was stopped";
// Why an entry is still there when its step reported more entries left than
// the deletions keep the reasons of, and its own was among those not kept.
inline constexpr const char* kReasonNotKept = "left by the clean (its reason was not kept)";

// `reason` with each system error message in it starting in lower case, as
// the deletions word them ("Permission denied" reads "permission denied"):
// the reasons of every cleaner read in one case.
std::string inOneCase(std::string reason);

// What a category's clean left, entry by entry, with why: `still` are the
// entries its measure after the removal found (full paths, in the order it
// met them), `reported` the paths its steps reported left with why (the
// kept ones; `someNotKept` when the steps reported more than that). Each
// entry still there takes the reason reported for it or for the nearest
// folder above it; a folder still there only because something inside it
// stayed takes that entry's reason; with none, kReasonNotKept where reasons
// were lost, else kStillThere. Reported paths the measure did not see (a
// mount, a path it does not count) follow with their reasons, unless they
// are a folder of an entry listed. At most `limit` entries, reasons in one
// case.
std::vector<std::pair<std::string, std::string>> leftEntries(
    const std::vector<std::string>& still, const std::vector<std::pair<std::string, std::string>>& reported,
    bool someNotKept, std::size_t limit = kEntriesListed);

}  // namespace engine
