#include "CleanTally.h"

#include <algorithm>

namespace engine {

CleanTally tallyClean(CountResult scanned, const std::optional<CountResult>& recount, std::uint64_t reportedLeft) {
    CleanTally tally;
    if (recount) {
        tally.left = *recount;
        tally.left.first = std::max(tally.left.first, reportedLeft);
    } else if (reportedLeft != 0) {
        tally.left = scanned;
        tally.left.first = std::max(tally.left.first, reportedLeft);
    }
    tally.fixed.first = scanned.first > tally.left.first ? scanned.first - tally.left.first : 0;
    tally.fixed.second = scanned.second > tally.left.second ? scanned.second - tally.left.second : 0;
    return tally;
}

std::string leftInPlaceText(const std::vector<std::pair<std::string, std::string>>& left) {
    std::vector<std::string> reasons;
    for (const auto& [path, why] : left) {
        if (std::find(reasons.begin(), reasons.end(), why) != reasons.end()) continue;
        if (reasons.size() == kReasonsShown) break;
        reasons.push_back(why);
    }
    if (reasons.empty()) return {};
    std::string text = "left in place: ";
    for (std::size_t n = 0; n < reasons.size(); ++n) text += (n ? "; " : "") + reasons[n];
    return text;
}

}  // namespace engine
