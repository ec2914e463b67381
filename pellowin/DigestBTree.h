#pragma once
// The first file of every digest a scan has seen, in an in-memory B-tree of
// order 5: nodes hold up to four items in descending key order and five
// branches. Keys compare without regard to letter case. One tree per scan,
// used by the scan thread alone (its cursors make even a lookup change it).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ScannedFile.h"

namespace pellowin {

// The first-file record kept with a digest.
struct FirstFileRecord {
    std::string md5;
    std::string path;
    std::uint64_t size = 0;
    FileIdentity identity;  // checked again before the file is ever removed
};

class ItemType {
public:
    const std::string& keyField() const { return keyField_; }
    void setKeyField(const std::string& key) { keyField_ = key; }
    const FirstFileRecord& dir() const { return dir_; }
    void setDir(FirstFileRecord record) { dir_ = std::move(record); }

private:
    std::string keyField_;
    FirstFileRecord dir_;
};

class NodeType {
public:
    static constexpr int maxKeys = 4;
    static constexpr int maxKeysPlusOne = 5;
    static constexpr int minKeys = 2;

    int count() const { return count_; }
    void setCount(int count) { count_ = count; }
    ItemType* key(int index) const { return key_[index]; }
    void setKey(ItemType* item, int index) { key_[index] = item; }
    NodeType* branch(int index) const { return branch_[index]; }
    void setBranch(NodeType* node, int index) { branch_[index] = node; }

    // Frees the in-use items and branches of `node` and so its whole subtree.
    static void enumerateBTreeForFreeingStartNode(NodeType* node);

private:
    int count_ = 0;
    std::array<ItemType*, maxKeys> key_{};
    std::array<NodeType*, maxKeysPlusOne> branch_{};
};

class BTreeTableClass {
public:
    BTreeTableClass();
    ~BTreeTableClass();
    BTreeTableClass(const BTreeTableClass&) = delete;
    BTreeTableClass& operator=(const BTreeTableClass&) = delete;

    // The sentinel of an empty branch and of an empty tree: all bits set,
    // distinct from a null reference.
    static NodeType* nilPtr();

    // The item whose key equals `key` ignoring case, or null.
    const ItemType* retrieveKeyField(const std::string& key);
    // Takes the item; a key already present leaves the tree as it was (the
    // item is dropped). Always answers true.
    bool insert(std::unique_ptr<ItemType> item);

    NodeType* root() const { return root_; }

    // Negative, zero or positive as `a` sorts before, with or after `b`
    // ignoring ASCII letter case.
    static int compareKeys(const std::string& a, const std::string& b);

private:
    bool searchNodeForTarget(const std::string& target, int* location);
    void pushDownCurrentItem(ItemType* item, NodeType* currentRoot, bool* moveUp, ItemType** newItem);
    void addItem(ItemType* item, NodeType* newRight, NodeType* node, int location);
    void splitCurrentItem(ItemType* currentItem, NodeType* currentRight, NodeType* currentRoot, int location,
                          ItemType** newItem);

    NodeType* root_;
    NodeType* currentNode_ = nullptr;
    NodeType* rightNode_;
    NodeType* newRight_;
    bool keyWasPresent_ = false;
};

}  // namespace pellowin
