#pragma once
// The disk-usage scan: lists every folder below the tree's root and sizes
// each entry by its own attributes (a link is never followed and counts with
// its own size; a file with several hard links counts at every name). It
// stays on the root's file system: a folder on which something else is
// mounted (another disk, proc, sysfs and the like) is shown but not entered.
//
// Folders are read by several threads at once; each folder's listing is added
// to the tree in one step, and the tree's order rule (see ndirShownBefore)
// makes the finished tree the same as a one-thread walk's. Widget-free; runs
// on the calling thread (plus helpers) until done or aborted.
#include <atomic>
#include <functional>
#include <string>

#include "DiskUsageTree.h"

namespace ostrelle {

struct DiskUsageScanOptions {
    // Threads that read folders; 0: one per processor this process may use.
    unsigned threads = 0;
    // A name skipped in the root folder only (empty: none).
    std::string skipAtFirstLevel;
    // Called on the reading thread right after each listing is added to the
    // tree, with the folder listed (empty: nothing is called). A caller may
    // set the abort flag from it and so stop the scan at a known folder.
    std::function<void(const NDir*)> afterListing;
};

// Scans below tree.root() (its name is the folder's path, links in that path
// are followed). When `abort` becomes set every listing stops at its next
// entry, keeping what it found, and the folders still waiting are marked
// listed without being read.
void scanDiskUsage(DiskUsageTree& tree, const std::atomic<bool>& abort, const DiskUsageScanOptions& options = {});

}  // namespace ostrelle
