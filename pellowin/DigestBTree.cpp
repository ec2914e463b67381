#include "DigestBTree.h"

#include <cstdint>

namespace pellowin {

namespace {

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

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

NodeType* BTreeTableClass::nilPtr() { return reinterpret_cast<NodeType*>(~std::uintptr_t{0}); }

BTreeTableClass::BTreeTableClass() : root_(nilPtr()), rightNode_(nilPtr()), newRight_(nilPtr()) {}

BTreeTableClass::~BTreeTableClass() {
    if (root_ != nilPtr()) {
        NodeType::enumerateBTreeForFreeingStartNode(root_);
        delete root_;
    }
    root_ = nilPtr();
}

int BTreeTableClass::compareKeys(const std::string& a, const std::string& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(lowered(a[i]));
        const unsigned char y = static_cast<unsigned char>(lowered(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool BTreeTableClass::searchNodeForTarget(const std::string& target, int* location) {
    if (compareKeys(target, currentNode_->key(0)->keyField()) > 0) {
        *location = -1;
        return false;
    }
    int loc = currentNode_->count() - 1;
    while (compareKeys(target, currentNode_->key(loc)->keyField()) > 0 && loc > 0) --loc;
    *location = loc;
    return compareKeys(target, currentNode_->key(loc)->keyField()) == 0;
}

const ItemType* BTreeTableClass::retrieveKeyField(const std::string& key) {
    NodeType* node = root_;
    while (node != nilPtr() && node != nullptr) {
        currentNode_ = node;
        int location = 0;
        if (searchNodeForTarget(key, &location)) return currentNode_->key(location);
        node = currentNode_->branch(location + 1);
    }
    return nullptr;
}

bool BTreeTableClass::insert(std::unique_ptr<ItemType> owned) {
    ItemType* item = owned.release();
    bool moveUp = false;
    ItemType* moving = nullptr;
    newRight_ = nilPtr();
    keyWasPresent_ = false;
    pushDownCurrentItem(item, root_, &moveUp, &moving);
    if (keyWasPresent_) {
        // Nothing was placed: the tree keeps the item it already had.
        delete item;
        return true;
    }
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
    rightNode_->setBranch(currentRoot->branch(currentRoot->count()), 0);
    currentRoot->setCount(currentRoot->count() - 1);
    newRight_ = rightNode_;
}

}  // namespace pellowin
