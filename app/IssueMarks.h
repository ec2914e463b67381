#pragma once
// The marks of the scan result tree as the issue outline shows and changes
// them. Stored marks are plain 0 or 1 on every node; the outline's tri-state
// box is derived from the leaves below a node. No widget here: the result
// tree's verbs change the marks with these, the outline and the clean entry
// read them, on the main thread.
#include <cstdint>

#include "PlistValue.h"

namespace ostrelle::issuemarks {

// Check box states of the mark column.
inline constexpr int kMarkOn = 1;
inline constexpr int kMarkOff = 0;
inline constexpr int kMarkMixed = -1;

// The box shown for a node of the result tree: a leaf its own "Mark"; a node
// with an empty "Children Array" on; otherwise over the leaves below it that
// found something (a childless child counts itself): on when all of them are
// marked (also when there are none), off when none is, else mixed.
int displayedMark(const platform::PlistValue& node);

// The same for a node of the scheduled-cleaning copy: "Mark Schedule Item",
// and every leaf below counts whatever it found.
int displayedScheduleMark(const platform::PlistValue& node);

// Stores `value` (non-zero counts as 1) under `key` on the node, on each of
// its children and on each of their children.
void setMarkDown(platform::PlistValue& node, const char* key, std::int64_t value);

// What reflectMarks leaves for the totals texts.
struct SelectionTotals {
    std::uint64_t total = 0;  // counts of every marked leaf, junk included
    std::uint64_t junk = 0;   // the count of "Junk Files" when it is marked
    std::uint64_t issues() const { return total - junk; }
};

// Makes the stored marks of the tree follow its counts: a root that found
// nothing and every leaf that found nothing is unmarked, a parent is marked
// exactly when a leaf below it is marked and found something. Returns the
// sums of the marked leaves.
SelectionTotals reflectMarks(platform::PlistArray& tree);

// The sums of the marked leaves that found something (a childless root
// counts itself), as reflectMarks returns them.
SelectionTotals selectionTotals(const platform::PlistArray& tree);

// The number of roots that are marked and found something; the marks below
// "Internet Issues" are not looked at.
std::uint64_t itemsSelectedForCleaning(const platform::PlistArray& tree);

// The node that root, child and grandchild indexes reach, or nullptr.
const platform::PlistValue* nodeAtPath(const platform::PlistArray& tree, const int* path, int depth);
platform::PlistValue* nodeAtPath(platform::PlistArray& tree, const int* path, int depth);

}  // namespace ostrelle::issuemarks
