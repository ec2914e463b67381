// What a category's clean fixed and left, from the scan's count, the recount
// after its removal and the paths it reported left; and the reasons shown.
#include <gtest/gtest.h>

#include "CleanTally.h"

namespace {

using engine::CountResult;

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
        SCOPED_TRACE(c.name);
        const engine::CleanTally tally = engine::tallyClean(c.scanned, c.recount, c.reported);
        EXPECT_EQ(tally.fixed, c.fixed);
        EXPECT_EQ(tally.left, c.left);
    }
}

TEST(CleanTally, TheTextNamesEachReasonOnceAndTheFirstOnesOnly) {
    EXPECT_EQ(engine::leftInPlaceText({}), "");
    EXPECT_EQ(engine::leftInPlaceText({{"/a", "Permission denied"}, {"/b", "Permission denied"}}),
              "left in place: Permission denied");
    EXPECT_EQ(engine::leftInPlaceText({{"/a", "one"}, {"/b", "two"}, {"/c", "one"}, {"/d", "three"}}),
              "left in place: one; two");
}

}  // namespace
