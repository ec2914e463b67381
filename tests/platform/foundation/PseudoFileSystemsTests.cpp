#include <gtest/gtest.h>

#include "PseudoFileSystems.h"

// One list answers both questions: is a mounted type a volume, and does a walk
// enter a file system it meets by its statfs number.
TEST(PseudoFileSystems, VolumeListsAndWalksAgree) {
    struct Case {
        const char* name;
        long magic;
        bool volume;   // listed as a user volume
        bool entered;  // entered by a walk that meets it
    };
    const Case cases[] = {
        {"proc", 0x9fa0, false, false},      {"sysfs", 0x62656572, false, false},
        {"cgroup2", 0x63677270, false, false}, {"nsfs", 0x6e736673, false, false},
        {"tmpfs", 0x01021994, false, true},  {"overlay", 0x794c7630, false, true},
        {"ramfs", 0x858458f6, false, true},  {"ext4", 0xef53, true, true},
        {"btrfs", 0x9123683e, true, true},   {"xfs", 0x58465342, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::isPseudoFileSystem(c.name), !c.volume) << c.name;
        EXPECT_EQ(platform::isPseudoFileSystemType(c.magic), !c.entered) << c.name;
    }
    // A number the table leaves unknown is never taken for a kernel view.
    EXPECT_FALSE(platform::isPseudoFileSystemType(0));
}
