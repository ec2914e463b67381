// What a removal stands on: when the folder it worked in is taken to have
// lost its volume (and named), and when it was only removed or never known.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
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

// A folder held by its descriptor: whether its path still leads to it, and
// why not, for each way it can stop doing so; and whether a folder kept by a
// count before is the one held now.
TEST(HeldFolder, TellsWhyItsPathNoLongerLeadsToIt) {
    const fs::path top = testenv::scratch() / "held";
    const fs::path folder = top / "Trash", away = top / "Trash.away";
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string why;
    };
    const std::string replaced = "the folder was moved or replaced during the clean";
    const Case cases[] = {
        {"nothing changed", [] {}, ""},
        {"renamed away, another made in its place",
         [&] {
             fs::rename(folder, away);
             fs::create_directory(folder);
         },
         replaced},
        {"renamed away, nothing in its place", [&] { fs::rename(folder, away); }, replaced},
        {"renamed away, a link to it in its place",
         [&] {
             fs::rename(folder, away);
             fs::create_directory_symlink(away, folder);
         },
         replaced},
        {"a folder on its way swapped for a link to where it was",
         [&] {
             fs::rename(top, top.string() + ".moved");
             fs::create_directory_symlink(top.string() + ".moved", top);
         },
         replaced},
        {"removed with all it held", [&] { fs::remove_all(folder); }, replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {top, fs::path(top.string() + ".moved")}) fs::remove_all(p);
        testenv::writeFile(folder / "kept", "kept");
        const std::optional<engine::KeptGround> scanned = engine::keepGround(folder.string());
        ASSERT_TRUE(scanned);
        engine::HeldFolder held(folder.string(), "the clean");
        ASSERT_TRUE(held.valid());
        EXPECT_EQ(held.notThe(*scanned, "since the scan"), "") << "the folder the scan counted";
        c.change();
        EXPECT_EQ(held.lookAgain(), c.why);
        EXPECT_EQ(held.holds(true), c.why.empty());
        // What it holds is still read through it, wherever it went.
        if (fs::exists(away)) {
            EXPECT_TRUE(engine::Fd(::openat(held.fd(), "kept", O_RDONLY | O_CLOEXEC)).valid());
        }
        // Held afresh now: it is not the folder the scan counted.
        if (!c.why.empty()) {
            EXPECT_EQ(engine::HeldFolder(folder.string(), "the clean").notThe(*scanned, "since the scan"),
                      "the folder was moved or replaced since the scan");
        }
    }
    fs::remove_all(top);

    // Its volume unmounted (the ground seam): named as such, with the volume.
    Grounds grounds;
    const std::string mountPoint = top.string();
    fs::create_directories(folder);
    grounds.now[folder.string()] = ground(0x811, 40, mountPoint);
    engine::HeldFolder held(folder.string(), "the clean");
    ASSERT_TRUE(held.valid());
    EXPECT_EQ(held.lookAgain(), "");
    grounds.now[folder.string()] = ground(0x801, 1, "/");
    grounds.now[mountPoint] = ground(0x801, 1, "/");
    EXPECT_EQ(held.lookAgain(), "its volume was unmounted during the clean (\u201cheld\u201d)");
    grounds.now[folder.string()] = ground(0x811, 40, mountPoint);
    EXPECT_FALSE(held.holds(true)) << "once lost, never held again";
}
