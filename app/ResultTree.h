#pragma once
// The scan result tree: the category roots in row order, each node a
// dictionary with the keys of engine::scanitem (mark, counts, scan-done and
// clean-done flags, children). It changes only through the verbs below: the
// scan fills it and writes what it counts, the clean what it leaves, the
// outline the user's marks. Each verb tells `changed` once; a verb whose row
// or path reaches no node changes nothing and tells nothing. Everyone else
// reads the nodes as they are.
//
// Main thread only.
#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "IssueMarks.h"
#include "PlistValue.h"
#include "ScanItem.h"

namespace ostrelle {

class ResultTree : public QObject {
    Q_OBJECT

public:
    // What a verb changed.
    enum class Change {
        Emptied,       // every node went
        Refilled,      // a scan's fresh categories came in
        ScanFigures,   // counts, flags or notes a scan wrote
        CleanFigures,  // counts, flags or notes a clean wrote
        Marks,         // the marks: set on a path, or made to follow the counts
    };
    Q_ENUM(Change)
    // Root, child and grandchild indexes of a node.
    using Path = std::vector<int>;

    ResultTree() = default;
    ResultTree(const ResultTree&) = delete;
    ResultTree& operator=(const ResultTree&) = delete;

    const platform::PlistArray& nodes() const { return nodes_; }
    // The node `path` reaches (one to three indexes), or nullptr.
    const platform::PlistValue* node(const Path& path) const;

    // ---- a scan
    // Every node goes (Emptied).
    void clear();
    // A scan's categories, in row order, take the place of what was there
    // (Refilled).
    void refill(platform::PlistArray roots);
    // The root on `row` holds `found`; with `cutShort`, a stop ended its
    // count early.
    bool setScanFigures(int row, engine::CountResult found, bool cutShort);
    // A leaf of the root on `row` (child `child`, grandchild `leaf`) holds
    // `found`, which its child and root gain as well; `notRead` is why a
    // store of it could not be read (empty: every one was).
    bool addLeafScanFigures(int row, std::size_t child, std::size_t leaf, engine::CountResult found,
                            const std::string& notRead);
    // A stop ended the count of the root on `row` early: it holds what its
    // leaves' counts reached (as setScanFigures with `cutShort` does for a
    // root without leaves).
    bool setScanCutShort(int row);
    bool setScanDone(int row);
    // Each of the category roots the scan did not mark done is flagged cut
    // short (what a clean of it removes is counted then); their rows.
    std::vector<int> flagUncountedCutShort();

    // ---- a clean
    // The root on `row` holds `left` after its clean; `cutShort`, when
    // given, says whether what it holds was counted whole.
    bool setCleanFigures(int row, engine::CountResult left, std::optional<bool> cutShort);
    // A leaf's clean left `left` (its child's and root's counts move with
    // it); `notRead` as for a scan.
    bool setLeafCleanFigures(int row, std::size_t child, std::size_t leaf, engine::CountResult left,
                             const std::string& notRead);
    bool setCleanDone(int row);

    // ---- the marks
    // The node at `path` and everything below it take `value` (non-zero
    // counts as 1); then the marks follow the counts, as reflectMarks does.
    bool mark(const Path& path, int value);
    // The stored marks follow the counts (issuemarks::reflectMarks); the
    // totals of what is marked.
    issuemarks::SelectionTotals reflectMarks();

signals:
    // Once per verb that changed the tree; `row` is the root it changed, -1
    // when it may have changed any.
    void changed(ostrelle::ResultTree::Change change, int row);

private:
    platform::PlistValue* rootAt(int row);
    platform::PlistValue* leafAt(int row, std::size_t child, std::size_t leaf, platform::PlistValue** parent);

    // Tests that set up a tree no scan of their home would leave (tests/support).
    friend class TreeProbe;

    platform::PlistArray nodes_;
};

}  // namespace ostrelle
