#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "Paths.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct SystemPathCase {
    const char* argument;
    const char* expected;  // relative to the root: "" is the root itself
};

const SystemPathCase kSystemPathCases[] = {
    {"/Library/X", "Library/X"},
    {"/Applications/Suite.app", "Applications/Suite.app"},
    {"/dev/null", "dev/null"},
    {"Library/X", "Library/X"},        // relative: taken as under "/"
    {"/Library/", "Library"},          // trailing separator dropped
    {"/Library/./Caches", "Library/Caches"},
    {"/Library/Caches/../Logs", "Library/Logs"},
    {"/../etc/passwd", "etc/passwd"},  // ".." cannot climb above the root
    {"/a/../../b", "b"},
    {"/", ""},
    {"", ""},
};

}  // namespace

TEST(Paths, SystemPathWithoutRootIsTheAbsolutePath) {
    for (const char* unsetForm : {"unset", "empty"}) {
        if (std::string(unsetForm) == "unset") unsetenv("OSTRELLE_ROOT");
        else setenv("OSTRELLE_ROOT", "", 1);
        EXPECT_EQ(systemRoot(), fs::path("/")) << unsetForm;
        for (const auto& c : kSystemPathCases) {
            EXPECT_EQ(systemPath(c.argument), fs::path("/") / c.expected)
                << unsetForm << " argument '" << c.argument << "'";
        }
    }
}

TEST(Paths, SystemPathWithRootPutsTheRootInFront) {
    const fs::path root = testenv::root();
    for (const std::string& spelling : {root.string(), root.string() + "/", root.string() + "/."}) {
        setenv("OSTRELLE_ROOT", spelling.c_str(), 1);
        EXPECT_EQ(systemRoot(), root) << spelling;
        for (const auto& c : kSystemPathCases) {
            fs::path expected = *c.expected ? root / c.expected : root;
            EXPECT_EQ(systemPath(c.argument), expected) << spelling << " argument '" << c.argument << "'";
            EXPECT_TRUE(isPathInside(systemPath(c.argument), root)) << c.argument;
        }
    }
}

TEST(Paths, RootAndHomeAreReadOnEveryCall) {
    const fs::path other = testenv::scratch() / "other";
    EXPECT_EQ(systemPath("/Library"), testenv::root() / "Library");
    EXPECT_EQ(homeDirectory(), testenv::home());
    setenv("OSTRELLE_ROOT", other.c_str(), 1);
    setenv("HOME", other.c_str(), 1);
    EXPECT_EQ(systemPath("/Library"), other / "Library");
    EXPECT_EQ(homeDirectory(), other);
    EXPECT_EQ(trashDirectory(), other / ".Trash");
}

// The sample home's layout root must not hide this computer: /proc, /sys,
// /dev and mount points follow only the machine's own (test-only) root.
TEST(Paths, MachinePathsFollowOnlyTheirOwnRoot) {
    const fs::path layout = testenv::scratch() / "layout";
    const fs::path machine = testenv::scratch() / "machine";
    struct Case {
        bool layoutSet;
        bool machineSet;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        if (c.layoutSet) setenv("OSTRELLE_ROOT", layout.c_str(), 1);
        else unsetenv("OSTRELLE_ROOT");
        if (c.machineSet) setenv("OSTRELLE_SYSTEM_ROOT", machine.c_str(), 1);
        else unsetenv("OSTRELLE_SYSTEM_ROOT");
        const std::string what = std::string(c.layoutSet ? "layout root" : "no layout root") +
                                 (c.machineSet ? ", machine root" : ", no machine root");
        EXPECT_EQ(machineIsFixture(), c.machineSet) << what;
        EXPECT_EQ(machineRoot(), c.machineSet ? machine : fs::path("/")) << what;
        EXPECT_EQ(machinePath("/proc/meminfo"), (c.machineSet ? machine : fs::path("/")) / "proc/meminfo") << what;
        EXPECT_EQ(machinePath("/../sys/block"), (c.machineSet ? machine : fs::path("/")) / "sys/block") << what;
        EXPECT_EQ(systemPath("/Applications"), (c.layoutSet ? layout : fs::path("/")) / "Applications") << what;
    }
}

TEST(Paths, TestsReadTheMachineFromTheirOwnRoot) {
    EXPECT_EQ(machineRoot(), testenv::root());
    EXPECT_EQ(machinePath("/proc/self/mountinfo"), testenv::root() / "proc/self/mountinfo");
}

TEST(Paths, UserFoldersKeepTheMacLayoutUnderHome) {
    const fs::path home = testenv::home();
    EXPECT_EQ(userLibraryDirectory(), home / "Library");
    EXPECT_EQ(applicationSupportDirectory(), home / "Library/Application Support");
    EXPECT_EQ(cachesDirectory(), home / "Library/Caches");
    EXPECT_EQ(preferencesDirectory(), home / "Library/Preferences");
    EXPECT_EQ(logsDirectory(), home / "Library/Logs");
    EXPECT_EQ(launchAgentsDirectory(), home / "Library/LaunchAgents");
    EXPECT_EQ(cookiesDirectory(), home / "Library/Cookies");
    EXPECT_EQ(trashDirectory(), home / ".Trash");
}

// A home whose path goes through a link of the user's own (/home ->
// /var/home) is taken at its real path, so that the walks that follow no link
// and SQLite's no-follow open reach it; resolved once for a spelling of HOME,
// and afresh for another spelling.
TEST(Paths, HomeBehindALinkIsItsRealPathResolvedOnce) {
    const fs::path real = fs::canonical(testenv::home());
    const fs::path above = testenv::scratch() / "above";
    fs::create_directory_symlink(testenv::scratch(), above);
    const std::string linked = (above / "home").string() + "/";
    setenv("HOME", linked.c_str(), 1);
    EXPECT_EQ(homeDirectory(), real);
    EXPECT_EQ(cachesDirectory(), real / "Library/Caches");
    EXPECT_EQ(trashDirectory(), real / ".Trash");
    EXPECT_EQ(resolvedHomeDirectory(), real);

    // The link turned elsewhere while the program runs: the home it started
    // with stays its home.
    fs::create_directories(testenv::scratch() / "other" / "home");
    fs::remove(above);
    fs::create_directory_symlink(testenv::scratch() / "other", above);
    EXPECT_EQ(homeDirectory(), real);
    const std::string another = (above / "home").string();
    setenv("HOME", another.c_str(), 1);
    EXPECT_EQ(homeDirectory(), fs::canonical(testenv::scratch() / "other" / "home"));

    // A HOME that does not exist is taken as it stands.
    setenv("HOME", (testenv::scratch() / "missing").c_str(), 1);
    EXPECT_EQ(homeDirectory(), testenv::scratch() / "missing");
}

TEST(Paths, IsSameHomeComparesResolvedSpellings) {
    const fs::path home = testenv::home();
    fs::create_directory_symlink(testenv::scratch(), testenv::scratch() / "above");
    fs::create_directories(home / "sub");
    const fs::path above = testenv::scratch() / "above";
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {home.string(), home.string(), true},
        {home.string(), home.string() + "/", true},
        {home.string(), (above / "home").string(), true},
        {(above / "home").string() + "//", home.string() + "/sub/..", true},
        {home.string(), (home / "sub").string(), false},
        {home.string(), testenv::scratch().string(), false},
        {(home / "missing").string(), (home / "missing/").string(), true},  // lexically, when unresolvable
        {(home / "missing").string(), (above / "home/missing").string(), false},
        {home.string(), "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSameHome(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(Paths, HomeFallsBackToThePasswordDatabase) {
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const fs::path expected = fs::weakly_canonical(pw->pw_dir);
    unsetenv("HOME");
    EXPECT_EQ(homeDirectory(), expected);
    setenv("HOME", "", 1);
    EXPECT_EQ(homeDirectory(), expected);
}

TEST(Paths, IsPathInside) {
    struct Case {
        const char* candidate;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},
        {"/a/b/c", "/a/b", true},
        {"/a/b/c/d.txt", "/a/b", true},
        {"/a/b/", "/a/b", true},
        {"/a/b/c", "/a/b/", true},
        {"/a/b//c", "/a//b", true},
        {"/a/./b/c", "/a/b/.", true},
        {"/a/b/c/..", "/a/b", true},
        {"/a/b/../b/c", "/a/b", true},
        {"/x", "/", true},
        {"/", "/", true},
        {"/a/bc", "/a/b", false},      // a lookalike prefix is another folder
        {"/a/b.old", "/a/b", false},
        {"/a", "/a/b", false},
        {"/", "/a", false},
        {"/a/b/..", "/a/b", false},
        {"/a/b/../c", "/a/b", false},
        {"/a/b/c/../../c", "/a/b", false},
        {"/a/b/../../../a/b/x", "/a/b", true},  // ".." stops at "/"
        {"", "/a", false},
        {"/a", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPathInside(c.candidate, c.folder), c.inside)
            << "'" << c.candidate << "' in '" << c.folder << "'";
    }
}

TEST(Paths, IsPathInsideResolvesRelativePathsFromTheWorkingFolder) {
    const fs::path cwd = fs::current_path();
    EXPECT_TRUE(isPathInside("sub/file", cwd));
    EXPECT_TRUE(isPathInside(cwd / "sub", "."));
    EXPECT_FALSE(isPathInside("../elsewhere", cwd));
    EXPECT_FALSE(isPathInside("sub/../../elsewhere", "."));
}

// A Library moved elsewhere and linked from the home is taken at its real
// path, once per home, so that the walks that follow no link reach it; a link
// that would take the home, a folder above it, the Trash's content, nothing,
// or another user's folder in its place is not followed: the path stays the
// link, which every removal refuses.
TEST(Paths, ALibraryLinkOfTheUsersOwnIsResolvedOnceUnlessItLeadsBackIntoTheHome) {
    struct Case {
        const char* name;
        const char* target;  // relative to the case's folder; "" the home itself
        bool followed;
        bool othersLink = false;
    };
    const Case cases[] = {
        {"another disk", "disk/Library", true},
        {"the home itself", "", false},
        {"a folder above the home", ".", false},
        {"inside the Trash", "home/.Trash/Library", false},
        {"a missing folder", "gone", false},
        {"another user's link", "disk/Library", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path top = testenv::scratch() / c.name;
        const fs::path home = top / "home";
        fs::create_directories(home / ".Trash" / "Library");
        fs::create_directories(top / "disk" / "Library");
        const fs::path target = *c.target ? top / c.target : home;
        fs::create_directory_symlink(target, home / "Library");
        if (c.othersLink) {
            if (::geteuid() != 0) continue;  // only root gives a link away
            ASSERT_EQ(::lchown((home / "Library").c_str(), 65534, 65534), 0);
        }
        setenv("HOME", home.c_str(), 1);
        const fs::path expected = c.followed ? fs::canonical(target) : fs::canonical(home) / "Library";
        EXPECT_EQ(userLibraryDirectory(), expected);
        EXPECT_EQ(cachesDirectory(), expected / "Caches");
        EXPECT_EQ(logsDirectory(), expected / "Logs");
        // Turned elsewhere while the program runs: the first answer stays.
        fs::remove(home / "Library");
        fs::create_directory_symlink(top / "disk", home / "Library");
        EXPECT_EQ(userLibraryDirectory(), expected);
    }
}

namespace {

// A home of its own for one case, under the case's folder, made HOME.
fs::path caseHome(const fs::path& top) {
    const fs::path home = top / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    return home;
}

}  // namespace

// A link at ~/Library whose target lies inside a folder the program cleans
// would have that folder's clean take the Library with it: such a link is not
// followed, wherever the cleaned folder is, also when that folder is itself
// reached through a link. A folder beside a cleaned one is no part of it.
TEST(Paths, ALibraryLinkIntoAnyFolderTheProgramCleansIsNotFollowed) {
    const fs::path root = testenv::root();
    // A cleaned add-on folder that is itself a link to where the add-ons are.
    fs::create_directories(root / "AddOns");
    fs::create_directories(root / "Library");
    fs::create_directory_symlink(root / "AddOns", root / "Library" / "QuickLook");
    struct Case {
        const char* name;
        fs::path target;  // "home/..." lies in the case's home
        bool followed;
    };
    const Case cases[] = {
        {"another disk", "disk/Library", true},
        {"the Trash", "home/.Trash/Library", false},
        {"deep in the Trash", "home/.Trash/old/things/Library", false},
        {"the system's dictionaries", root / "Library/Dictionaries/Mine", false},
        {"the system's internet plug-ins", root / "Library/Internet Plug-Ins/Mine", false},
        {"the system's Spotlight plug-ins", root / "Library/Spotlight/Mine", false},
        {"the system's startup items", root / "Library/StartupItems/Mine", false},
        {"the system's launch agents", root / "Library/LaunchAgents/Mine", false},
        {"the system's launch daemons", root / "Library/LaunchDaemons/Mine", false},
        {"a cleaned folder reached through a link", root / "AddOns/Mine", false},
        {"a folder beside a cleaned one", root / "Library/LaunchAgents.old/Mine", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path top = testenv::scratch() / c.name;
        const fs::path home = caseHome(top);
        const fs::path target = c.target.is_absolute() ? c.target : top / c.target;
        fs::create_directories(target);
        fs::create_directory_symlink(target, home / "Library");
        const fs::path expected = c.followed ? fs::canonical(target) : fs::canonical(home) / "Library";
        EXPECT_EQ(userLibraryDirectory(), expected);
        EXPECT_EQ(preferencesDirectory(), expected / "Preferences");
    }
}

// The Library is resolved once; at any later moment the program can ask
// whether ~/Library still leads to that very folder (device and inode), so
// that nothing is done in a Library other than the one it looked at.
TEST(Paths, TheLibraryIsComparedWithTheFolderFirstResolved) {
    struct Case {
        const char* name;
        bool linked;  // ~/Library is a link to disk/Library (else a plain folder)
        std::function<void(const fs::path& home, const fs::path& top)> change;
        bool moved;
    };
    const auto relink = [](const fs::path& home, const fs::path& to) {
        fs::create_directories(to);
        fs::remove(home / "Library");
        fs::create_directory_symlink(to, home / "Library");
    };
    const Case cases[] = {
        {"a plain folder left alone", false, [](const fs::path&, const fs::path&) {}, false},
        {"a link left alone", true, [](const fs::path&, const fs::path&) {}, false},
        {"a file written inside", true,
         [](const fs::path& home, const fs::path&) { testenv::writeFile(home / "Library" / "Logs" / "new.log", "x"); },
         false},
        {"a link turned to another Library", true,
         [&](const fs::path& home, const fs::path& top) { relink(home, top / "other" / "Library"); }, true},
        {"a link replaced by a plain folder", true,
         [](const fs::path& home, const fs::path&) {
             fs::remove(home / "Library");
             fs::create_directory(home / "Library");
         },
         true},
        {"a plain folder replaced by a link", false,
         [&](const fs::path& home, const fs::path& top) {
             fs::rename(home / "Library", top / "moved");
             relink(home, top / "other" / "Library");
         },
         true},
        {"a plain folder renamed away and made anew", false,
         [](const fs::path& home, const fs::path& top) {
             fs::rename(home / "Library", top / "moved");
             fs::create_directory(home / "Library");
         },
         true},
        {"the link's target renamed away and made anew", true,
         [](const fs::path&, const fs::path& top) {
             fs::rename(top / "disk" / "Library", top / "disk" / "moved");
             fs::create_directory(top / "disk" / "Library");
         },
         true},
        {"the Library removed", true,
         [](const fs::path& home, const fs::path&) { fs::remove(home / "Library"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path top = testenv::scratch() / c.name;
        const fs::path home = caseHome(top);
        if (c.linked) {
            fs::create_directories(top / "disk" / "Library");
            fs::create_directory_symlink(top / "disk" / "Library", home / "Library");
        } else {
            fs::create_directory(home / "Library");
        }
        const fs::path resolved = userLibraryDirectory();
        EXPECT_EQ(libraryMovedSinceResolved(), "");
        c.change(home, top);
        const std::string moved = libraryMovedSinceResolved();
        EXPECT_EQ(!moved.empty(), c.moved) << moved;
        if (c.moved) {
            EXPECT_NE(moved.find(resolved.string()), std::string::npos) << moved;
        }
        // What was resolved stays the answer.
        EXPECT_EQ(userLibraryDirectory(), resolved);
    }

    // A link that is not followed is compared as the link it is.
    const fs::path top = testenv::scratch() / "not followed";
    const fs::path home = caseHome(top);
    fs::create_directories(home / ".Trash" / "Library");
    fs::create_directory_symlink(home / ".Trash" / "Library", home / "Library");
    EXPECT_EQ(userLibraryDirectory(), fs::canonical(home) / "Library");
    EXPECT_EQ(libraryMovedSinceResolved(), "");
    relink(home, top / "disk" / "Library");
    EXPECT_NE(libraryMovedSinceResolved(), "");

    // Nothing there yet: nothing to compare.
    caseHome(testenv::scratch() / "no Library");
    EXPECT_EQ(libraryMovedSinceResolved(), "");
}

// A move once seen holds for the rest of the run: the writers' refusal stays
// when ~/Library leads back to the folder resolved, covers what lies in the
// resolved Library or is spelled under ~/Library and nothing else, and goes
// only with another home resolved. A home whose Library is not resolved yet
// refuses nothing.
TEST(Paths, AMovedLibraryIsRefusedForTheRestOfTheRun) {
    const fs::path top = testenv::scratch() / "moved";
    const fs::path home = caseHome(top);
    fs::create_directories(top / "disk" / "Library");
    fs::create_directories(top / "other" / "Library");
    fs::create_directory_symlink(top / "disk" / "Library", home / "Library");
    const fs::path resolved = userLibraryDirectory();
    EXPECT_EQ(libraryWriteRefusal(), "");
    EXPECT_EQ(libraryWriteRefusalFor(resolved / "Preferences" / "x.plist"), "");

    fs::remove(home / "Library");
    fs::create_directory_symlink(top / "other" / "Library", home / "Library");
    const std::string moved = libraryMovedSinceResolved();
    ASSERT_NE(moved, "");
    fs::remove(home / "Library");
    fs::create_directory_symlink(top / "disk" / "Library", home / "Library");
    EXPECT_EQ(libraryMovedSinceResolved(), moved);
    const std::string refusal = libraryWriteRefusal();
    EXPECT_NE(refusal.find("is not the folder this run resolved: " + moved), std::string::npos) << refusal;
    for (const fs::path& inside : {resolved, resolved / "Preferences" / "x.plist",
                                   fs::canonical(home) / "Library" / "Caches" / "x", fs::canonical(home) / "Library"})
        EXPECT_EQ(libraryWriteRefusalFor(inside), refusal) << inside;
    for (const fs::path& outside : {fs::canonical(home) / ".Trash" / "x", fs::canonical(home) / "Library2" / "x",
                                    top / "other" / "Library" / "x", fs::canonical(home) / ".config" / "x"})
        EXPECT_EQ(libraryWriteRefusalFor(outside), "") << outside;

    // Another home is resolved afresh; one not resolved yet refuses nothing.
    const fs::path next = caseHome(testenv::scratch() / "next");
    fs::create_directories(next / "Library");
    EXPECT_EQ(libraryWriteRefusalFor(next / "Library" / "x"), "");
    EXPECT_EQ(userLibraryDirectory(), fs::canonical(next) / "Library");
    EXPECT_EQ(libraryWriteRefusal(), "");
}

// A program started by another is handed the Library its parent resolved
// and works there, wherever ~/Library leads by now; the folder handed over is
// checked first, and one refused leaves everything as it was. The variable is
// taken out of the environment, so that nothing the program starts inherits it.
TEST(Paths, AHandedLibraryIsUsedOnlyWhereTheLinkRuleWouldFollowIt) {
    fs::create_directories(testenv::root());
    const fs::path root = fs::canonical(testenv::root());
    struct Case {
        const char* name;
        std::string handed;  // "home/..." lies in the case's home; relative ones are joined to the case's folder
        bool used;
        bool othersFolder = false;
    };
    const Case cases[] = {
        {"the parent's Library", "@disk/Library", true},
        {"a relative path", "disk/Library", false},
        {"a missing folder", "@gone", false},
        {"a file", "@file", false},
        {"a link to the parent's Library", "@link", false},
        {"a path with dots", "@disk/../disk/Library", true},
        {"a path through a link", "@link/../disk/Library", false},
        {"the home", "@home", false},
        {"a folder above the home", "@", false},
        {"inside the Trash", "@home/.Trash/Library", false},
        {"inside the caches", "@home/Library/Caches/Library", false},
        {"inside the logs", "@home/Library/Logs/Library", false},
        {"inside the preferences", "@home/Library/Preferences/Library", false},
        {"inside a browser's data", "@home/Library/Application Support/Firefox/Library", false},
        {"inside the mail", "@home/Library/Mail/Library", false},
        {"inside the launch agents", "@home/Library/LaunchAgents/Library", false},
        {"inside a system add-on folder", (root / "Library/Spotlight/Library").string(), false},
        {"another user's folder", "@disk/Library", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(testenv::scratch() / c.name);
        // Spelled without a link on the way, as a parent hands it.
        const fs::path top = fs::canonical(testenv::scratch() / c.name);
        const fs::path home = caseHome(top);
        fs::create_directories(home / "Library");
        fs::create_directories(top / "disk" / "Library");
        testenv::writeFile(top / "file", "x");
        fs::create_directory_symlink(top / "disk" / "Library", top / "link");
        std::string handed = c.handed;
        if (!handed.empty() && handed.front() == '@') handed = (top / handed.substr(1)).string();
        if (fs::path(handed).is_absolute() && std::string(c.name) != "a missing folder" &&
            !fs::exists(fs::symlink_status(handed)))
            fs::create_directories(handed);
        if (c.othersFolder) {
            if (::geteuid() != 0) continue;  // only root gives a folder away
            ASSERT_EQ(::chown(handed.c_str(), 65534, 65534), 0);
        }
        setenv(kHandedLibraryVariable, handed.c_str(), 1);
        const HandedLibrary taken = takeHandedLibrary();
        EXPECT_EQ(std::getenv(kHandedLibraryVariable), nullptr);
        EXPECT_TRUE(taken.handed);
        EXPECT_EQ(taken.refusal.empty(), c.used) << taken.refusal;
        const fs::path expected = c.used ? fs::canonical(handed) : fs::canonical(home) / "Library";
        EXPECT_EQ(userLibraryDirectory(), expected);
        EXPECT_EQ(launchAgentsDirectory(), expected / "LaunchAgents");
        EXPECT_EQ(handedLibraryEnvironment(), std::string(kHandedLibraryVariable) + "=" + expected.string());
    }

    // An empty value hands nothing.
    setenv(kHandedLibraryVariable, "", 1);
    EXPECT_FALSE(takeHandedLibrary().handed);
    EXPECT_EQ(std::getenv(kHandedLibraryVariable), nullptr);
}
