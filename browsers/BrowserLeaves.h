#pragma once
// The one table of browser leaves: every leaf of every browser node, in the
// result tree's order, with what the tree shows of it (name, default mark,
// information text), the cleaner method that counts it for the scan, the one
// that deletes it for the clean, and how the clean announces it. The result
// tree, the scan and the clean all read this table; adding a leaf is one row.
//
// The table is built once and never changes; any thread may read it.
#include <string>
#include <utility>
#include <vector>

#include "ScanItem.h"
#include "ScanTree.h"

namespace browsers {

class SafariCleaner;
class FirefoxCleaner;
class ChromeCleaner;
class OperaCleaner;

// The four cleaners a row's methods run on, as their owner provides them.
class BrowserCleaners {
public:
    virtual SafariCleaner& safariCleaner() = 0;
    virtual FirefoxCleaner& firefoxCleaner() = 0;
    virtual ChromeCleaner& chromeCleaner() = 0;
    virtual OperaCleaner& operaCleaner() = 0;

protected:
    ~BrowserCleaners() = default;
};

struct BrowserLeaf {
    engine::LeafShape shape;
    // Runs on the scan thread.
    engine::CountResult (*count)(BrowserCleaners&);
    // Runs on the clean thread.
    void (*erase)(BrowserCleaners&);
    // The clean's announcement before the leaf is deleted; a negative percent
    // queues the text without touching the progress.
    const char* cleanText;
    int cleanPercent;
    // The pause, in seconds, after the announcement.
    double cleanPause;
};

// What a leaf's count found, and why a store of it could not be read
// (empty when every store there was read; a missing store is no store).
struct LeafCount {
    engine::CountResult found{0, 0};
    std::string notRead;
};
// Runs the row's count on this thread, watching for stores it could not
// read (UnreadWatch.h).
LeafCount countLeaf(const BrowserLeaf& row, BrowserCleaners& cleaners);

// Runs the row's clean on this thread and answers each store it left as it
// was (a database another program kept writing to), with why, in the order
// left (UnreadWatch.h's LeftStoresWatch).
std::vector<std::pair<std::string, std::string>> eraseLeaf(const BrowserLeaf& row, BrowserCleaners& cleaners);

// Every row, in tree order.
const std::vector<BrowserLeaf>& browserLeaves();

// The tree's half of every row, in the same order.
const std::vector<engine::LeafShape>& browserLeafShapes();

// The row of a (browser node, leaf) pair, names compared exactly; nullptr for
// a pair the browser does not have.
const BrowserLeaf* browserLeaf(const std::string& browserNode, const std::string& leaf);

}  // namespace browsers
