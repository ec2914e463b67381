#pragma once
// The first file of every digest a scan has seen, in an in-memory B-tree of
// order 5: nodes hold up to four items in descending key order and five
// branches. A key is a digest's 16 bytes, in the order of its text (lower-
// or upper-case hexadecimal compare alike). One tree per scan, used by the
// scan thread alone (its cursors make even a lookup change it).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "FileDigest.h"

namespace pellowin {

// The first-file record kept with a digest: the file's number in the scan's
// file list, which holds its path, size and identity (checked again before
// the file is ever removed). Its digest is the item's key.
struct FirstFileRecord {
    std::uint32_t file = 0;
};

class ItemType {
public:
    const FileDigest::Md5& keyField() const { return keyField_; }
    void setKeyField(const FileDigest::Md5& key) { keyField_ = key; }
    const FirstFileRecord& dir() const { return dir_; }
    void setDir(FirstFileRecord record) { dir_ = record; }

private:
    FileDigest::Md5 keyField_{};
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

    // The item whose key equals `key`, or null.
    const ItemType* retrieveKeyField(const FileDigest::Md5& key);
    // The same for a digest's text in either case; null for a text that is
    // no digest.
    const ItemType* retrieveKeyField(std::string_view text);
    // Takes the item; a key already present leaves the tree as it was (the
    // item is dropped). Always answers true.
    bool insert(std::unique_ptr<ItemType> item);

    NodeType* root() const { return root_; }

    // Negative, zero or positive as `a` sorts before, with or after `b`: the
    // order of their texts.
    static int compareKeys(const FileDigest::Md5& a, const FileDigest::Md5& b);
    // The 16 bytes of 32 hexadecimal digits in either case, or nothing.
    static std::optional<FileDigest::Md5> keyOfText(std::string_view text);

private:
    bool searchNodeForTarget(const FileDigest::Md5& target, int* location);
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
