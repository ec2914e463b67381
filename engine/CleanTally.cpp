/*
 * Derives a clean's fixed and left counts from the scan, an optional recount and the number
 * reported left, and builds the entry-by-entry list of what stayed and why. leftEntries matches
 * each path to the reported paths by folder containment. Every reason passes through inOneCase,
 * whose table of capitalised error messages is built once, on first use, and shared by later
 * calls.
 */
#include "CleanTally.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "ErrorText.h"

namespace engine {

CleanTally tallyClean(CountResult scanned, const std::optional<CountResult>& recount, std::uint64_t reportedLeft) {
    CleanTally tally;
    if (recount) {
        tally.left = *recount;
        // A recount of {3, 40} with 5 reported left gives left {5, 40}: only the first field is
        // raised, the second is kept.
        tally.left.first = std::max(tally.left.first, reportedLeft);
    } else if (reportedLeft != 0) {
        tally.left = scanned;
        tally.left.first = std::max(tally.left.first, reportedLeft);
    }
    // Subtracts without going below 0: scanned {10, 100} less left {12, 30} gives fixed {0, 70}.
    tally.fixed.first = scanned.first > tally.left.first ? scanned.first - tally.left.first : 0;
    tally.fixed.second = scanned.second > tally.left.second ? scanned.second - tally.left.second : 0;
    return tally;
}

std::string leftInPlaceText(const std::vector<std::pair<std::string, std::string>>& left) {
    std::vector<std::string> reasons;
    for (const auto& [path, why] : left) {
        // A repeated reason is skipped before the limit is checked, so repeats of a shown reason
        // never end the loop early.
        if (std::find(reasons.begin(), reasons.end(), why) != reasons.end()) continue;
        if (reasons.size() == kReasonsShown) break;
        reasons.push_back(why);
    }
    if (reasons.empty()) return {};
    std::string text = "left in place: ";
    for (std::size_t n = 0; n < reasons.size(); ++n) text += (n ? "; " : "") + reasons[n];
    return text;
}

namespace {

// The system's error messages that start with a capital, each with its form
// in lower case, longest first so that one holding another is taken whole.
const std::vector<std::pair<std::string, std::string>>& errorMessages() {
    static const std::vector<std::pair<std::string, std::string>> messages = [] {
        std::vector<std::pair<std::string, std::string>> all;
        for (int error = 1; error < 200; ++error) {
            std::string lower = errorText(error);
            // Keeps only texts that start with a lowercase letter and are not "unknown error",
            // pairing each with a copy whose first letter is capitalised.
            if (lower.empty() || !std::islower(static_cast<unsigned char>(lower[0])) ||
                lower.rfind("unknown error", 0) == 0)
                continue;
            std::string text = lower;
            text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
            all.emplace_back(std::move(text), std::move(lower));
        }
        // Longest first matters because a message followed by a space in a longer one passes the
        // word-boundary check, so the shorter one would rewrite part of it.
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return all;
    }();
    return messages;
}

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// `folder` is `path` or a folder above it.
bool isAtOrAbove(const std::string& folder, const std::string& path) {
    if (folder.empty()) return false;
    // Equal lengths need equal strings; otherwise the prefix must end at a '/', so "/a/b" is above
    // "/a/b/c" but not "/a/bc".
    if (path.size() == folder.size()) return path == folder;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

}  // namespace

std::string inOneCase(std::string reason) {
    for (const auto& [message, lower] : errorMessages()) {
        // The search resumes one past each match; the replacement has the same length, so later
        // positions stay valid.
        for (std::size_t at = reason.find(message); at != std::string::npos; at = reason.find(message, at + 1)) {
            // Only the message as a whole phrase, not a word that starts
            // like it inside another.
            if (at > 0 && isWordCharacter(reason[at - 1])) continue;
            const std::size_t end = at + message.size();
            if (end < reason.size() && isWordCharacter(reason[end])) continue;
            reason.replace(at, message.size(), lower);
        }
    }
    return reason;
}

std::vector<std::pair<std::string, std::string>> leftEntries(
    const std::vector<std::string>& still, const std::vector<std::pair<std::string, std::string>>& reported,
    bool someNotKept, std::size_t limit) {
    std::vector<std::pair<std::string, std::string>> entries;
    const auto reasonOf = [&](const std::string& path) -> std::string {
        // The report of the entry itself or of the nearest folder above it.
        const std::pair<std::string, std::string>* nearest = nullptr;
        for (const auto& report : reported)
            if (isAtOrAbove(report.first, path) && (!nearest || report.first.size() > nearest->first.size()))
                nearest = &report;
        // The longest reported path at or above the entry wins: with reports for /a and /a/b,
        // /a/b/c takes the reason of /a/b.
        if (nearest) return nearest->second;
        // A folder kept by what stayed inside it.
        for (const auto& report : reported)
            if (isAtOrAbove(path, report.first)) return report.second;
        return someNotKept ? kReasonNotKept : kStillThere;
    };
    for (const std::string& path : still) {
        if (entries.size() >= limit) break;
        entries.emplace_back(path, inOneCase(reasonOf(path)));
    }
    for (const auto& [path, why] : reported) {
        if (entries.size() >= limit) break;
        // A report that is one of the entries still there, or a folder above one, is not listed a
        // second time.
        const bool seen = std::any_of(still.begin(), still.end(),
                                      [&path](const std::string& entry) { return isAtOrAbove(path, entry); });
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&path](const auto& entry) { return entry.first == path; });
        if (!seen && !listed) entries.emplace_back(path, inOneCase(why));
    }
    return entries;
}

}  // namespace engine
