#pragma once
// The disk-usage tree: one `NDir` per file or folder found below the scanned
// folder, each folder holding the sum of the sizes of the files below it and
// its children ordered largest first.
//
// The scan threads change the tree only through `commitListing`, under the
// tree's lock; readers take the same lock for a folder's children. A node's
// name, type, parent and place in its folder's listing never change once it
// is in the tree; its size and scanned flag may be read without the lock.
// Nodes live as long as the tree: whoever keeps a node pointer keeps the tree.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ostrelle {

class DiskUsageTree;

class NDir {
public:
    enum Type : std::uint16_t { File = 0, Folder = 1 };

    NDir(std::string name, Type type, std::uint64_t size, NDir* parent, std::uint32_t listIndex);
    NDir(const NDir&) = delete;
    NDir& operator=(const NDir&) = delete;

    // The root: the scanned folder's full path; any other node: its name.
    const std::string& fileName() const { return name_; }
    std::uint64_t fileSize() const { return size_.load(std::memory_order_relaxed); }
    std::uint16_t fileType() const { return type_; }
    bool isFolder() const { return type_ == Folder; }
    NDir* parent() const { return parent_; }
    // Files at once; folders when their own listing is done.
    bool scanned() const { return scanned_.load(std::memory_order_acquire); }
    // The place in its folder's listing (name order).
    std::uint32_t listIndex() const { return listIndex_; }
    // The names from the root down joined with "/" (under "/" that gives
    // "//usr", which reads like "/usr").
    std::string path() const;

    // Under the tree's lock only.
    const std::vector<NDir*>& childrenLocked() const { return children_; }

private:
    friend class DiskUsageTree;
    std::string name_;
    std::atomic<std::uint64_t> size_;
    std::uint16_t type_;
    std::atomic<bool> scanned_;
    NDir* parent_;
    std::uint32_t listIndex_;
    // Place in the parent's children (kept by the tree).
    std::uint32_t position_ = 0;
    std::vector<NDir*> children_;
};

// True when `a` is shown before `b` in their folder: larger first; of equal
// sizes above zero, files (whose size is known from the start) before
// folders that grew to it; otherwise in listing order. This is exactly the
// order a stable sort after each folder's growth gives in a one-thread
// depth-first walk, and it does not depend on the timing of several threads.
bool ndirShownBefore(const NDir* a, const NDir* b);

// One entry of a folder listing, ready to become a node.
struct ListedEntry {
    std::string name;
    NDir::Type type = NDir::File;
    std::uint64_t size = 0;
};

class DiskUsageTree {
public:
    explicit DiskUsageTree(std::string rootPath);
    ~DiskUsageTree();
    DiskUsageTree(const DiskUsageTree&) = delete;
    DiskUsageTree& operator=(const DiskUsageTree&) = delete;

    NDir* root() { return root_; }
    const NDir* root() const { return root_; }
    std::mutex& mutex() const { return mutex_; }

    // Node storage of one scan thread; nodes made through it are owned by
    // the tree. Each thread uses its own.
    class Arena;
    Arena& newArena();

    // Adds the listed entries (in name order) as children of `folder`, sorts
    // them, adds their sizes to the folder and every ancestor (moving each
    // grown folder forward among its siblings), counts them and marks the
    // folder scanned. Returns the new subfolder nodes in listing order.
    std::vector<NDir*> commitListing(NDir* folder, std::vector<ListedEntry>&& entries, Arena& arena);
    // Marks a folder listed with nothing in it (empty, unreadable, skipped).
    void markScanned(NDir* folder);

    std::uint64_t totalFiles() const { return files_.load(std::memory_order_relaxed); }
    std::uint64_t totalFolders() const { return folders_.load(std::memory_order_relaxed); }
    // Grows with every listing that added entries: a reader that saw the same
    // value has nothing new to show.
    std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

private:
    void moveForward(NDir* node);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Arena>> arenas_;
    NDir* root_ = nullptr;
    std::atomic<std::uint64_t> files_{0};
    std::atomic<std::uint64_t> folders_{0};
    std::atomic<std::uint64_t> generation_{0};
};

class DiskUsageTree::Arena {
public:
    template <class... Args>
    NDir* make(Args&&... args) {
        return &nodes_.emplace_back(std::forward<Args>(args)...);
    }

private:
    std::deque<NDir> nodes_;
};

}  // namespace ostrelle
