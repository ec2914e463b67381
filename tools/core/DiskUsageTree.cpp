/*
 * Makes nodes in per-thread arenas and keeps each folder's children in ndirShownBefore order as
 * sizes grow. A listing is sorted before the lock is taken. Under the lock it is installed and its
 * total is added up the parent chain, with each grown folder sliding forward among its siblings.
 */
#include "DiskUsageTree.h"

#include <algorithm>

namespace ostrelle {

// Files count as scanned from the start, since their size is already known; folders wait for their
// listing.
NDir::NDir(std::string name, Type type, std::uint64_t size, NDir* parent, std::uint32_t listIndex)
    : name_(std::move(name)),
      size_(size),
      type_(type),
      scanned_(type == File),
      parent_(parent),
      listIndex_(listIndex) {}

// The root's name is a full path, so root "/home" with child "a" gives "/home/a".
std::string NDir::path() const {
    std::vector<const NDir*> chain;
    for (const NDir* node = this; node; node = node->parent_) chain.push_back(node);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) path += '/';
        path += (*it)->name_;
    }
    return path;
}

bool ndirShownBefore(const NDir* a, const NDir* b) {
    const std::uint64_t sa = a->fileSize(), sb = b->fileSize();
    if (sa != sb) return sa > sb;
    // Size zero is excluded, so empty entries keep listing order: two 500-byte entries put the
    // file first, while two 0-byte ones go by listIndex.
    if (sa != 0 && a->fileType() != b->fileType()) return a->fileType() == NDir::File;
    return a->listIndex() < b->listIndex();
}

DiskUsageTree::DiskUsageTree(std::string rootPath) {
    root_ = newArena().make(std::move(rootPath), NDir::Folder, 0, nullptr, 0);
}

DiskUsageTree::~DiskUsageTree() = default;

DiskUsageTree::Arena& DiskUsageTree::newArena() {
    std::lock_guard lock(mutex_);
    arenas_.push_back(std::make_unique<Arena>());
    return *arenas_.back();
}

// Runs one insertion pass toward the front. Sizes only grow, so a grown node can only move earlier
// and the siblings stay sorted. The caller holds the lock and has already stored the new size.
void DiskUsageTree::moveForward(NDir* node) {
    NDir* parent = node->parent_;
    if (!parent) return;
    std::vector<NDir*>& siblings = parent->children_;
    std::uint32_t at = node->position_;
    while (at > 0 && ndirShownBefore(node, siblings[at - 1])) {
        siblings[at] = siblings[at - 1];
        siblings[at]->position_ = at;
        --at;
    }
    siblings[at] = node;
    node->position_ = at;
}

std::vector<NDir*> DiskUsageTree::commitListing(NDir* folder, std::vector<ListedEntry>&& entries, Arena& arena) {
    std::vector<NDir*> made;
    made.reserve(entries.size());
    std::vector<NDir*> subfolders;
    std::uint64_t added = 0, files = 0, folders = 0;
    // Nodes are made outside the lock: nobody sees them before they are added.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ListedEntry& entry = entries[i];
        NDir* node = arena.make(std::move(entry.name), entry.type, entry.size, folder, std::uint32_t(i));
        made.push_back(node);
        added += entry.size;
        if (entry.type == NDir::Folder) {
            ++folders;
            subfolders.push_back(node);
        } else {
            ++files;
        }
    }
    std::sort(made.begin(), made.end(), ndirShownBefore);
    for (std::size_t i = 0; i < made.size(); ++i) made[i]->position_ = std::uint32_t(i);

    std::lock_guard lock(mutex_);
    folder->children_ = std::move(made);
    if (added) {
        for (NDir* node = folder; node; node = node->parent_) {
            node->size_.fetch_add(added, std::memory_order_relaxed);
            moveForward(node);
        }
    }
    files_.fetch_add(files, std::memory_order_relaxed);
    folders_.fetch_add(folders, std::memory_order_relaxed);
    folder->scanned_.store(true, std::memory_order_release);
    // scanned_ is released after children_ is set, and generation grows only when rows were added.
    if (!folder->children_.empty()) generation_.fetch_add(1, std::memory_order_release);
    return subfolders;
}

void DiskUsageTree::markScanned(NDir* folder) {
    std::lock_guard lock(mutex_);
    folder->scanned_.store(true, std::memory_order_release);
}

}  // namespace ostrelle
