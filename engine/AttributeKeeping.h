#pragma once
// How a file's file system keeps the values of its extended attributes, as
// the erasure of the attributes (AttributeErasure.h) must know it: read from
// the system on the calling thread, any thread.
#include <cstdint>

namespace engine {

// What a file system does with the values of a file's extended attributes
// that an erase through the open file cannot reach.
struct AttributeKeeping {
    // Which values are kept where a new value set in their place does not
    // write over them (the old one stays on the disk, freed or unchanged).
    enum class Apart {
        None,         // every value is written over where it lies
        LargeValues,  // ext4: a value too large for the attribute block, or one
                      // beside others that fill it, may have an inode of its
                      // own (ea_inode); a new value gets a new one
        Every,        // XFS (only its log gets the new value before the file
                      // goes) and btrfs (every change written to a new place)
    };
    Apart apart = Apart::None;
    std::uint64_t blockSize = 0;  // the file system's block size, for LargeValues
    // The values as they were set stay in the file system's journal until
    // it is reused (ext4 with a journal, XFS's log).
    bool journalled = false;
    // XFS: a value whose entry (3 bytes, its name without the namespace and
    // the value, rounded up to 4) takes this many bytes or more is written
    // straight to blocks of its own, not through the log; a value
    // set in its place gets new blocks and the old ones are freed, so it is
    // reached only where a later pass is given them (attributeBlocks tells).
    // 0: no value is.
    std::uint64_t ownBlocksFrom = 0;
};

// The file system of the open file `fd`, as the erase of its attributes sees
// it (statfs; for ext4 whether it has a journal, from /sys/fs/ext4).
AttributeKeeping attributeKeepingOf(int fd);

}  // namespace engine
