// The digest tree: its shape after ordered inserts, case-blind look-ups and
// re-inserts that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DigestBTree.h"

using pellowin::BTreeTableClass;
using pellowin::ItemType;
using pellowin::NodeType;

namespace {

using pellowin::FileDigest;

// A short name for a key in these tests: "c" stands for the digest
// 000...0063 (its letters' codes at the end), so names sort as their keys do.
// A 32-digit text is that digest.
FileDigest::Md5 key(const std::string& name) {
    if (const auto digest = BTreeTableClass::keyOfText(name)) return *digest;
    FileDigest::Md5 bytes{};
    for (std::size_t i = 0; i < name.size(); ++i)
        bytes[bytes.size() - name.size() + i] = static_cast<unsigned char>(name[i]);
    return bytes;
}

// The name a key stands for: its letters, or its digest text.
std::string name(const FileDigest::Md5& bytes) {
    std::size_t first = 0;
    while (first < bytes.size() && bytes[first] == 0) ++first;
    if (bytes.size() - first <= 2) return std::string(bytes.begin() + std::ptrdiff_t(first), bytes.end());
    return FileDigest::hexText(bytes);
}

std::unique_ptr<ItemType> item(const std::string& keyName, std::uint32_t file = 0) {
    auto made = std::make_unique<ItemType>();
    made->setKeyField(key(keyName));
    made->setDir({file});
    return made;
}

// "[c [e d] [b a]]": each node's keys, then its branches when it has any.
std::string shape(const NodeType* node) {
    if (node == BTreeTableClass::nilPtr()) return std::string(1, '-');
    std::string text(1, '[');
    for (int i = 0; i < node->count(); ++i) {
        if (i) text += ' ';
        text += name(node->key(i)->keyField());
    }
    if (node->branch(0) != BTreeTableClass::nilPtr())
        for (int i = 0; i <= node->count(); ++i) {
            text += ' ';
            text += shape(node->branch(i));
        }
    text += ']';
    return text;
}

// Each key's file is its place in `keys`.
void insertAll(BTreeTableClass& tree, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(tree.insert(item(keys[i], std::uint32_t(i))));
}

// Every node but the root holds 2 to 4 keys in descending order, every leaf
// lies at one depth, and each branch's keys lie between its neighbours.
void checkInvariants(const NodeType* node, bool isRoot, int depth, int* leafDepth, const std::string* above,
                     const std::string* below, std::vector<std::string>* inOrder) {
    ASSERT_GE(node->count(), isRoot ? 1 : NodeType::minKeys);
    ASSERT_LE(node->count(), NodeType::maxKeys);
    for (int i = 0; i < node->count(); ++i) {
        const std::string key = FileDigest::hexText(node->key(i)->keyField());
        if (i > 0) {
            EXPECT_GT(FileDigest::hexText(node->key(i - 1)->keyField()), key);
        }
        if (above) {
            EXPECT_LT(key, *above);
        }
        if (below) {
            EXPECT_GT(key, *below);
        }
    }
    if (node->branch(0) == BTreeTableClass::nilPtr()) {
        if (*leafDepth < 0) *leafDepth = depth;
        EXPECT_EQ(*leafDepth, depth);
        for (int i = 0; i < node->count(); ++i) inOrder->push_back(FileDigest::hexText(node->key(i)->keyField()));
        return;
    }
    for (int i = 0; i <= node->count(); ++i) {
        const std::string upperText = i == 0 ? "" : FileDigest::hexText(node->key(i - 1)->keyField());
        const std::string lowerText = i == node->count() ? "" : FileDigest::hexText(node->key(i)->keyField());
        const std::string* upper = i == 0 ? above : &upperText;
        const std::string* lower = i == node->count() ? below : &lowerText;
        checkInvariants(node->branch(i), false, depth + 1, leafDepth, upper, lower, inOrder);
        if (i < node->count()) inOrder->push_back(lowerText);
    }
}

}  // namespace

TEST(DigestBTree, EmptyTreeFindsNothing) {
    BTreeTableClass tree;
    EXPECT_EQ(tree.root(), BTreeTableClass::nilPtr());
    EXPECT_NE(BTreeTableClass::nilPtr(), nullptr);
    EXPECT_EQ(tree.retrieveKeyField("d41d8cd98f00b204e9800998ecf8427e"), nullptr);
    EXPECT_EQ(tree.retrieveKeyField(""), nullptr);
}

TEST(DigestBTree, ShapeAfterOrderedInsertsFollowsTheSplitRule) {
    struct Case {
        std::vector<std::string> keys;
        std::string shape;
    };
    const std::vector<Case> cases = {
        {{"a"}, "[a]"},
        {{"a", "b", "c", "d"}, "[d c b a]"},
        // The fifth key splits the full root at median 2: c rises, e d on the left.
        {{"a", "b", "c", "d", "e"}, "[c [e d] [b a]]"},
        {{"a", "b", "c", "d", "e", "f", "g"}, "[c [g f e d] [b a]]"},
        {{"a", "b", "c", "d", "e", "f", "g", "h"}, "[f c [h g] [e d] [b a]]"},
        // Descending inserts go to the far end: a split at location 3 uses
        // median 3, and the left node's last key rises: two and two again.
        {{"e", "d", "c", "b", "a"}, "[c [e d] [b a]]"},
        {{"h", "g", "f", "e", "d", "c", "b", "a"}, "[f c [h g] [e d] [b a]]"},
        // A key landing at location 2 goes into the right node at index 0.
        {{"a", "c", "e", "g", "b"}, "[c [g e] [b a]]"},
        // A key landing in the middle (location 1) keeps median 2 and rises itself.
        {{"a", "b", "d", "e", "c"}, "[c [e d] [b a]]"},
    };
    for (const Case& c : cases) {
        BTreeTableClass tree;
        insertAll(tree, c.keys);
        EXPECT_EQ(shape(tree.root()), c.shape) << testing::PrintToString(c.keys);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const ItemType* found = tree.retrieveKeyField(key(c.keys[i]));
            ASSERT_NE(found, nullptr) << c.keys[i];
            EXPECT_EQ(found->keyField(), key(c.keys[i]));
            EXPECT_EQ(found->dir().file, i);
        }
    }
}

// A digest's text finds its key in either case; a text that is no digest
// finds nothing. Keys sort as their texts do.
TEST(DigestBTree, LookupIgnoresLetterCase) {
    BTreeTableClass tree;
    insertAll(tree, {"9e107d9d372bb6826bd81d3542a419d6", "e4d909c290d0fb1ca068ffaddf22cbd0",
                     "d41d8cd98f00b204e9800998ecf8427e", "ffffffffffffffffffffffffffffffff",
                     "00000000000000000000000000000000"});
    const ItemType* found = tree.retrieveKeyField("9E107D9D372BB6826BD81D3542A419D6");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FileDigest::hexText(found->keyField()), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(found->dir().file, 0u);
    ASSERT_NE(tree.retrieveKeyField("E4d909C290d0fb1ca068ffaddf22cbd0"), nullptr);
    for (const char* text : {"9e107d9d372bb6826bd81d3542a419d", "9e107d9d372bb6826bd81d3542a419d60",
                             "9e107d9d372bb6826bd81d3542a419dg", "", "abc", "9e107d9d372bb6826bd81d3542a419d7"})
        EXPECT_EQ(tree.retrieveKeyField(std::string_view(text)), nullptr) << text;
    // An upper-case insert of a present key is the same key: nothing changes.
    const std::string before = shape(tree.root());
    auto again = std::make_unique<ItemType>();
    again->setKeyField(*BTreeTableClass::keyOfText("D41D8CD98F00B204E9800998ECF8427E"));
    again->setDir({99});
    tree.insert(std::move(again));
    EXPECT_EQ(shape(tree.root()), before);
    EXPECT_EQ(tree.retrieveKeyField("d41d8cd98f00b204e9800998ecf8427e")->dir().file, 2u);
    // Byte order is text order.
    EXPECT_LT(BTreeTableClass::compareKeys(key("0fffffffffffffffffffffffffffffff"),
                                           key("a0000000000000000000000000000000")), 0);
    EXPECT_GT(BTreeTableClass::compareKeys(key("f0000000000000000000000000000000"),
                                           key("9fffffffffffffffffffffffffffffff")), 0);
    EXPECT_EQ(BTreeTableClass::compareKeys(key("abc"), key("abc")), 0);
}

TEST(DigestBTree, ReinsertingChangesNothing) {
    BTreeTableClass tree;
    std::vector<std::string> keys;
    for (char c = 'a'; c <= 'z'; ++c) keys.emplace_back(1, c);
    insertAll(tree, keys);
    const std::string before = shape(tree.root());
    for (const std::string& name : keys) tree.insert(item(name, 1000));
    EXPECT_EQ(shape(tree.root()), before);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(tree.retrieveKeyField(key(keys[i]))->dir().file, i);
}

TEST(DigestBTree, ManyRandomDigestsStayBalancedAndFound) {
    std::mt19937 random(29);
    std::set<std::string> keys;
    BTreeTableClass tree;
    while (keys.size() < 3000) {
        char text[33];
        for (int i = 0; i < 32; ++i) text[i] = "0123456789abcdef"[random() % 16];
        text[32] = 0;
        if (keys.insert(text).second) tree.insert(item(text));
    }
    int leafDepth = -1;
    std::vector<std::string> inOrder;
    checkInvariants(tree.root(), true, 0, &leafDepth, nullptr, nullptr, &inOrder);
    // Read from branch 0 to the last branch, the keys come out descending.
    EXPECT_TRUE(std::is_sorted(inOrder.rbegin(), inOrder.rend()));
    EXPECT_EQ(inOrder.size(), keys.size());
    for (const std::string& text : keys) ASSERT_NE(tree.retrieveKeyField(std::string_view(text)), nullptr) << text;
    EXPECT_EQ(tree.retrieveKeyField("not-a-digest"), nullptr);
}
