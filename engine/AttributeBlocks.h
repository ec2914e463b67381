#pragma once
// Where a file's extended attributes lie on the disk, for a file system that
// gives a large value blocks of its own and, when the value is set again,
// new blocks (XFS): the erase reads the map before its passes and after each
// one, and tells from them whether the blocks an old value was moved out of
// were given to a later pass, which wrote its pattern there. Any thread.
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

// One run of a file's attribute blocks: where it lies in the file's
// attribute space and on the disk, and how long it is, in bytes.
struct AttributeExtent {
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    std::uint64_t length = 0;
};
using AttributeBlockMap = std::vector<AttributeExtent>;

// The blocks of the open file's attributes (FIEMAP with FIEMAP_FLAG_XATTR),
// those held in the inode itself left out; nothing when the file system does
// not tell them.
std::optional<AttributeBlockMap> attributeBlocksOf(int fd);

// How many bytes of `before` (the map before the first pass) still hold what
// they held then: the blocks the first pass moved a value out of (those not
// at the same place of the attribute space and the disk in `after[0]`, the
// map after the first pass) that no map in `after` holds since. Blocks that
// stay in place (the attributes' own index, which lists the names) are not
// counted: they keep no large value.
std::uint64_t bytesNotReached(const AttributeBlockMap& before, const std::vector<AttributeBlockMap>& after);

}  // namespace engine
