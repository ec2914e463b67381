// What a removal stands on: when the folder it worked in is taken to have
// lost its volume (and named), and when it was only removed or never known.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "MountTable.h"
#include "TestEnvironment.h"
#include "VolumeGround.h"

namespace {

namespace fs = std::filesystem;
using engine::VolumeGround;

VolumeGround ground(dev_t device, std::uint64_t id, const std::string& mountPoint = {}, bool idKnown = true) {
    VolumeGround g;
    g.mount = {device, id, idKnown};
    g.mountPoint = mountPoint;
    g.source = mountPoint.empty() ? "" : "/dev/sdz1";
    return g;
}

// Answers the grounds it is given, path by path; nothing for any other path.
struct Grounds {
    std::map<std::string, VolumeGround> now;
    Grounds() {
        engine::setGroundProbe([this](const std::string& path) -> std::optional<VolumeGround> {
            const auto at = now.find(path);
            if (at == now.end()) return std::nullopt;
            return at->second;
        });
    }
    ~Grounds() { engine::setGroundProbe(nullptr); }
};

}  // namespace

TEST(VolumeGround, AFolderHasLostItsVolumeOnlyWhereItsPathLeadsToAnotherMount) {
    const std::string folder = "/media/u/Backup/Trash", top = "/media/u/Backup";
    const VolumeGround volume = ground(0x811, 40, top), startup = ground(0x801, 1, "/");
    const std::string gone = "its volume was unmounted during the clean (\u201cBackup\u201d)";
    struct Case {
        const char* what;
        std::optional<VolumeGround> folderNow;
        std::optional<VolumeGround> topNow;
        std::string why;
    };
    const Case cases[] = {
        {"the folder is where it was", volume, volume, ""},
        {"the folder leads to the mount point below", startup, startup, gone},
        {"another mount of the same file system is there", ground(0x811, 41, top), volume, gone},
        {"a mount id not told on one side", ground(0x811, 0, top, false), volume, ""},
        {"the folder was removed from a volume still there", std::nullopt, volume, ""},
        {"the folder is gone and the mount point lies below", std::nullopt, startup, gone},
        {"the folder and its mount point are gone", std::nullopt, std::nullopt, gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grounds grounds;
        grounds.now[folder] = volume;
        const std::optional<engine::KeptGround> kept = engine::keepGround(folder);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->volumeName, "Backup");
        grounds.now.clear();
        if (c.folderNow) grounds.now[folder] = *c.folderNow;
        if (c.topNow) grounds.now[top] = *c.topNow;
        EXPECT_EQ(engine::groundLost(*kept, "the clean"), c.why);
    }

    // Where the mount table did not tell the volume, a folder gone says
    // nothing, and one on another mount is lost, unnamed.
    Grounds grounds;
    grounds.now[folder] = ground(0x811, 40);
    const std::optional<engine::KeptGround> unnamed = engine::keepGround(folder);
    ASSERT_TRUE(unnamed);
    grounds.now.clear();
    EXPECT_EQ(engine::groundLost(*unnamed, "the clean"), "");
    grounds.now[folder] = startup;
    EXPECT_EQ(engine::groundLost(*unnamed, "the shred"), "its volume was unmounted during the shred");
}

// On this machine's own mount table: a folder removed from the volume it
// lay on has not lost that volume, and a folder no longer reached keeps
// nothing to lose.
TEST(VolumeGround, AFolderRemovedFromAVolumeStillMountedIsNotLost) {
    unsetenv("OSTRELLE_SYSTEM_ROOT");
    if (!platform::readMountTableIfReadable()) {
        setenv("OSTRELLE_SYSTEM_ROOT", testenv::root().c_str(), 1);
        GTEST_SKIP() << "this machine's mount table cannot be read";
    }
    const fs::path folder = testenv::scratch() / "work" / "folder";
    fs::create_directories(folder);
    const std::optional<engine::KeptGround> kept = engine::keepGround(folder.string());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->ground.mountPoint.empty()) << "the mount table tells the volume";
    EXPECT_FALSE(kept->volumeName.empty());
    fs::remove(folder);
    EXPECT_EQ(engine::groundLost(*kept, "the clean"), "");
    EXPECT_FALSE(engine::keepGround(folder.string()));
    fs::create_directory_symlink(testenv::scratch(), folder);
    EXPECT_FALSE(engine::keepGround(folder.string())) << "a link is not followed";
    setenv("OSTRELLE_SYSTEM_ROOT", testenv::root().c_str(), 1);
}
