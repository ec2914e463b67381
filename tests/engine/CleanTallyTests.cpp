// What a category's clean fixed and left, from the scan's count, the recount
// after its removal and the paths it reported left; and the reasons shown.
#include <gtest/gtest.h>

#include "CleanTally.h"

namespace {

using engine::CountResult;

// Each case gives the scan's count, the recount (none if it was not made), the number of paths the
// removal reported left, then the expected fixed and left. Left is the recount with its first
// field raised to at least the reported number, so {0, 0} with 1 reported gives {1, 0}. Fixed is
// the scan minus left, floored at zero, so a recount of {5, 50} over a scan of {2, 20} fixes {0,
// 0}. Without a recount, any report leaves the whole scan in place, and no report fixes all of it.
TEST(CleanTally, WhatIsLeftIsWhatStayedNeverLessThanWhatWasReported) {
    struct Case {
        const char* name;
        CountResult scanned;
        std::optional<CountResult> recount;
        std::uint64_t reported;
        CountResult fixed, left;
    };
    const Case cases[] = {
        {"all gone", {15, 1500}, CountResult{0, 0}, 0, {15, 1500}, {0, 0}},
        {"three stayed", {15, 1500}, CountResult{3, 300}, 2, {12, 1200}, {3, 300}},
        {"a removal that reported nothing but left files", {6, 60}, CountResult{3, 30}, 0, {3, 30}, {3, 30}},
        {"left what the count cannot see", {4, 40}, CountResult{0, 0}, 1, {3, 40}, {1, 0}},
        {"more there than the scan found", {2, 20}, CountResult{5, 50}, 0, {0, 0}, {5, 50}},
        {"no recount, nothing reported", {7, 70}, std::nullopt, 0, {7, 70}, {0, 0}},
        {"no recount, something reported", {7, 70}, std::nullopt, 1, {0, 0}, {7, 70}},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with the case's name.
        SCOPED_TRACE(c.name);
        const engine::CleanTally tally = engine::tallyClean(c.scanned, c.recount, c.reported);
        EXPECT_EQ(tally.fixed, c.fixed);
        EXPECT_EQ(tally.left, c.left);
    }
}

// Reasons are kept as given, not lowered, and duplicates collapse. Of the three distinct reasons
// in the last call, only the first two are named, in the order they first appear.
TEST(CleanTally, TheTextNamesEachReasonOnceAndTheFirstOnesOnly) {
    EXPECT_EQ(engine::leftInPlaceText({}), "");
    EXPECT_EQ(engine::leftInPlaceText({{"/a", "Permission denied"}, {"/b", "Permission denied"}}),
              "left in place: Permission denied");
    EXPECT_EQ(engine::leftInPlaceText({{"/a", "one"}, {"/b", "two"}, {"/c", "one"}, {"/d", "three"}}),
              "left in place: one; two");
}

// The capitalised message is lowered when it stands alone or inside parentheses, but not when a
// letter runs into it. Other capitals, such as a name after a colon, stay as they are.
TEST(CleanTally, SystemErrorMessagesReadInLowerCaseAndNothingElseChanges) {
    const std::pair<const char*, const char*> cases[] = {
        {"Permission denied", "permission denied"},
        {"its removal failed (Permission denied) and the helper tool did not remove it",
         "its removal failed (permission denied) and the helper tool did not remove it"},
        {"its folder could not be reached without following a link (Too many levels of symbolic links)",
         "its folder could not be reached without following a link (too many levels of symbolic links)"},
        {"permission denied; the helper tool could not be installed",
         "permission denied; the helper tool could not be installed"},
        {"~/Library is not the folder the scan looked at: Safari", "~/Library is not the folder the scan looked at: Safari"},
        {"XPermission denied", "XPermission denied"},
    };
    for (const auto& [given, read] : cases) EXPECT_EQ(engine::inOneCase(given), read) << given;
}

// Paths still there keep their order and take the reason reported for themselves, for a folder
// above them or for a path inside them, lowered in case. Those with no reason get kStillThere.
// Reported paths not in the still-there list follow at the end.
TEST(CleanTally, EachEntryStillThereTakesTheReasonOfItsNearestReport) {
    const std::vector<std::string> still = {"/L/held", "/L/held/a", "/L/held/b", "/L/other", "/L/box", "/L/box/c"};
    const std::vector<std::pair<std::string, std::string>> reported = {
        {"/L/held", "Permission denied"}, {"/L/box/c", "busy"}, {"/L/mount", "another mount"}};
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/L/held", "permission denied"}, {"/L/held/a", "permission denied"}, {"/L/held/b", "permission denied"},
        {"/L/other", engine::kStillThere}, {"/L/box", "busy"}, {"/L/box/c", "busy"}, {"/L/mount", "another mount"}};
    EXPECT_EQ(engine::leftEntries(still, reported, false), expected);
    // Reasons lost to the deletions' cap are told as such; the list stops
    // at its limit.
    const auto capped = engine::leftEntries({"/L/x", "/L/y", "/L/z"}, {}, true, 2);
    ASSERT_EQ(capped.size(), 2u);
    EXPECT_EQ(capped[0].second, engine::kReasonNotKept);
    // A sibling whose name starts like a reported folder is not inside it.
    EXPECT_EQ(engine::leftEntries({"/L/held2"}, {{"/L/held", "why"}}, false).front().second, engine::kStillThere);
}

}  // namespace
