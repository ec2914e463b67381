/*
 * Keeps digest keys in a B-tree whose nodes hold keys in descending order, with branch i+1 holding
 * the keys between key i and key i+1 and nilPtr() marking an empty branch. Lookup and insert both
 * descend from root_ through searchNodeForTarget, which sets currentNode_. An insert recurses to
 * an empty branch and passes the item back up: a node with room takes it, and a full one splits
 * and passes up its median and newRight_, which at the top become a new root.
 */
#include "DigestBTree.h"

#include <cstdint>
#include <cstring>

namespace pellowin {

// Frees the keys and each real child's subtree and the child itself, but not `node`, which the
// caller deletes.
void NodeType::enumerateBTreeForFreeingStartNode(NodeType* node) {
    if (node == nullptr || node == BTreeTableClass::nilPtr()) return;
    for (int i = 0; i < node->count_; ++i) delete node->key_[i];
    for (int i = 0; i <= node->count_; ++i) {
        NodeType* child = node->branch_[i];
        if (child != nullptr && child != BTreeTableClass::nilPtr()) {
            enumerateBTreeForFreeingStartNode(child);
            delete child;
        }
    }
    node->count_ = 0;
}

// All bits set is no real node address, so it tells an empty branch apart from a fresh node's null
// entries.
NodeType* BTreeTableClass::nilPtr() { return reinterpret_cast<NodeType*>(~std::uintptr_t{0}); }

BTreeTableClass::BTreeTableClass() : root_(nilPtr()), rightNode_(nilPtr()), newRight_(nilPtr()) {}

BTreeTableClass::~BTreeTableClass() {
    if (root_ != nilPtr()) {
        NodeType::enumerateBTreeForFreeingStartNode(root_);
        delete root_;
    }
    root_ = nilPtr();
}

int BTreeTableClass::compareKeys(const FileDigest::Md5& a, const FileDigest::Md5& b) {
    // Byte by byte, high digit first: the order of the two texts.
    const int order = std::memcmp(a.data(), b.data(), a.size());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::optional<FileDigest::Md5> BTreeTableClass::keyOfText(std::string_view text) {
    // Each pair of characters makes one byte, high digit first: "a3" gives 10<<4|3. Any other
    // character rejects the whole text.
    if (text.size() != 32) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    FileDigest::Md5 key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return key;
}

// The node must hold a key. A target above key 0 gives -1, so branch 0 is taken. Otherwise the
// scan from the smallest key stops at the highest index whose key is not below the target: for
// keys 9, 5, 2 and target 4 it stops at 1, no match, so branch 2 is taken.
bool BTreeTableClass::searchNodeForTarget(const FileDigest::Md5& target, int* location) {
    if (compareKeys(target, currentNode_->key(0)->keyField()) > 0) {
        *location = -1;
        return false;
    }
    int loc = currentNode_->count() - 1;
    while (compareKeys(target, currentNode_->key(loc)->keyField()) > 0 && loc > 0) --loc;
    *location = loc;
    return compareKeys(target, currentNode_->key(loc)->keyField()) == 0;
}

const ItemType* BTreeTableClass::retrieveKeyField(std::string_view text) {
    const std::optional<FileDigest::Md5> key = keyOfText(text);
    return key ? retrieveKeyField(*key) : nullptr;
}

const ItemType* BTreeTableClass::retrieveKeyField(const FileDigest::Md5& key) {
    NodeType* node = root_;
    while (node != nilPtr() && node != nullptr) {
        currentNode_ = node;
        int location = 0;
        if (searchNodeForTarget(key, &location)) return currentNode_->key(location);
        node = currentNode_->branch(location + 1);
    }
    return nullptr;
}

// A key already present deletes the item here; otherwise a node owns it.
bool BTreeTableClass::insert(std::unique_ptr<ItemType> owned) {
    ItemType* item = owned.release();
    bool moveUp = false;
    ItemType* moving = nullptr;
    // Cleared so a right node left from an earlier split cannot become a branch of the new root.
    newRight_ = nilPtr();
    keyWasPresent_ = false;
    pushDownCurrentItem(item, root_, &moveUp, &moving);
    if (keyWasPresent_) {
        // Nothing was placed: the tree keeps the item it already had.
        delete item;
        return true;
    }
    // On an empty tree both branches of the new root are nilPtr().
    if (moveUp) {
        auto* node = new NodeType;
        node->setCount(1);
        node->setKey(moving, 0);
        node->setBranch(root_, 0);
        node->setBranch(newRight_, 1);
        root_ = node;
        currentNode_ = node;
    }
    return true;
}

void BTreeTableClass::pushDownCurrentItem(ItemType* item, NodeType* currentRoot, bool* moveUp, ItemType** newItem) {
    // An empty branch: the item itself goes up to the parent, with no right subtree.
    if (currentRoot == nilPtr()) {
        *moveUp = true;
        *newItem = item;
        newRight_ = nilPtr();
        return;
    }
    currentNode_ = currentRoot;
    int location = 0;
    if (searchNodeForTarget(item->keyField(), &location)) {
        *moveUp = false;
        keyWasPresent_ = true;
        return;
    }
    pushDownCurrentItem(item, currentRoot->branch(location + 1), moveUp, newItem);
    if (!*moveUp) return;
    currentNode_ = currentRoot;
    if (currentRoot->count() < NodeType::maxKeys) {
        *moveUp = false;
        addItem(*newItem, newRight_, currentRoot, location + 1);
    } else {
        *moveUp = true;
        splitCurrentItem(*newItem, newRight_, currentRoot, location, newItem);
    }
}

void BTreeTableClass::addItem(ItemType* item, NodeType* newRight, NodeType* node, int location) {
    // Count 2, location 1: key 1 moves to 2 and branch 2 to 3, then the item is key 1 with
    // newRight as branch 2.
    for (int c = node->count(); c >= location + 1; --c) {
        node->setKey(node->key(c - 1), c);
        node->setBranch(node->branch(c), c + 1);
    }
    node->setKey(item, location);
    node->setBranch(newRight, location + 1);
    node->setCount(node->count() + 1);
}

void BTreeTableClass::splitCurrentItem(ItemType* currentItem, NodeType* currentRight, NodeType* currentRoot,
                                       int location, ItemType** newItem) {
    rightNode_ = new NodeType;
    // Four keys plus the new item make five. Location -1 gives median 2: keys 2 and 3 move right,
    // the item becomes the left's key 0, and old key 1 rises, leaving two keys a side.
    const int median = location > 1 ? NodeType::minKeys + 1 : NodeType::minKeys;
    for (int j = median; j <= NodeType::maxKeys - 1; ++j) {
        rightNode_->setKey(currentRoot->key(j), j - median);
        rightNode_->setBranch(currentRoot->branch(j + 1), j - median + 1);
    }
    rightNode_->setCount(NodeType::maxKeys - median);
    currentRoot->setCount(median);
    if (location > 1)
        addItem(currentItem, currentRight, rightNode_, location - median + 1);
    else
        addItem(currentItem, currentRight, currentRoot, location + 1);
    *newItem = currentRoot->key(currentRoot->count() - 1);
    // The branch after the rising key becomes the right node's first branch.
    rightNode_->setBranch(currentRoot->branch(currentRoot->count()), 0);
    currentRoot->setCount(currentRoot->count() - 1);
    newRight_ = rightNode_;
}

}  // namespace pellowin
