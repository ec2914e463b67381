#pragma once
// The issue outline of the scan result page: one row per node of the scan
// result tree, the "Issue" column drawn by OutlineViewListCell and the "Mark"
// column a check box showing the tri-state mark derived from the leaves. The
// rows are kept in step with the tree: a reload rewrites the rows that still
// exist (so expansion and selection stay) and adds or drops the rest. It
// owns the rows and the two totals under them. Once set up, it follows the
// tree's changes of marks (the totals, then the rows) and its emptying (the
// rows); the figures a run writes show when its end makes the marks follow
// them. A box the user ticks marks the tree through its verb.
//
// Main thread only.
#include <QObject>
#include <QPixmap>

#include <functional>
#include <string>
#include <vector>

#include "PlistValue.h"
#include "ResultTree.h"

namespace ostrelle {

class MainWindow;

class IssueOutline {
public:
    struct Needs {
        MainWindow* window = nullptr;
        // The scan result tree the rows show and the boxes mark.
        ResultTree& tree;
        // An image of the bundle by name (a null image when missing).
        std::function<const QPixmap&(const std::string&)> image;
    };

    explicit IssueOutline(Needs needs);
    IssueOutline(const IssueOutline&) = delete;
    IssueOutline& operator=(const IssueOutline&) = delete;

    // The outline's columns, delegates and actions, and the tree's changes
    // it follows (window set-up).
    void setUp();
    // Rebuilds the rows from the tree, keeping rows that still exist.
    void reloadRows();
    // The mark column's new value for the node at `path` (root, child,
    // grandchild indexes), marked through the tree: on the node and
    // everything below, then reflected (the totals and rows follow).
    void setMark(const std::vector<int>& path, int value);
    // The help text of the selected node, or the general text.
    void selectionDidChange();
    // Makes the stored marks follow the counts, through the tree (the
    // totals and rows follow).
    void reflectMarks();

private:
    // The two totals under the rows, of what the tree has marked.
    void showTotals();

    Needs n_;
    // True while the rows are being written from the tree (their check boxes
    // changing then is no user's choice).
    bool syncing_ = false;
    // The receiver of the outline's signals: they stop reaching this object
    // when it goes, even while the window stays.
    QObject receiver_;
};

}  // namespace ostrelle
