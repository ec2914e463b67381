// Universal files made here, slice by slice: what cutting them frees, the cut
// itself, and the files that must be left exactly as they are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FatBinary.h"
#include "FatFixtures.h"
#include "FileAccess.h"
#include "PrivateMounts.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using engine::FatBinary;
using namespace fatfixture;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct FreedCase {
    const char* name;
    std::vector<Slice> slices;
    bool swapped;
    int kept;  // index of the slice kept, -1 none
};

TEST(FatBinary, KeepsTheSliceItsOwnBytesNameByTheFallbackOrder) {
    const Magic unknown{0x7f, 'E', 'L', 'F'};
    const FreedCase cases[] = {
        {"x86_64 slice second", {i386(5000), x86_64(7000)}, false, 1},
        {"x86_64 slice first", {x86_64(7000), i386(5000), ppc(3000)}, false, 0},
        {"header in the other byte order", {i386(5000), x86_64(7000)}, true, 1},
        {"two x86_64 slices: the first", {x86_64(6000), x86_64(7000)}, false, 0},
        // No 64-bit little-endian slice: the fallback order.
        {"i386 and ppc: i386", {ppc(3000), i386(5000)}, false, 1},
        {"ppc64 and ppc: ppc64", {ppc64(4000), ppc(3000)}, false, 0},
        {"only ppc: the last of them", {ppc(3000), ppc(4000)}, false, 1},
        {"two i386: the last", {i386(5000), ppc64(4000), i386(6000)}, false, 2},
        // The records' CPU types say one thing, the slices another.
        {"record says x86_64, bytes say ppc", {i386(5000), Slice{kCpuTypeX86_64, kPpcMagic, 7000}}, false, 0},
        {"record says ppc, bytes say x86_64", {i386(5000), Slice{kCpuTypePowerPC, kX86_64Magic, 7000}}, false, 1},
        {"no slice of a known kind", {Slice{kCpuTypeX86_64, unknown, 7000}}, false, -1},
    };
    for (const FreedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = testenv::scratch() / "bin" / c.name;
        const Built built = writeFat(file, c.slices, c.swapped);
        const std::uint64_t expected = c.kept < 0 ? 0 : built.bytes.size() - c.slices[std::size_t(c.kept)].size;
        EXPECT_EQ(FatBinary::removableBytes(file), expected);
        EXPECT_EQ(FatBinary::truncateFile(file), c.kept >= 0);
        EXPECT_EQ(testenv::readFile(file), c.kept < 0 ? built.bytes : built.slice(std::size_t(c.kept)));
    }
}

TEST(FatBinary, ThreeHundredThousandByteFileWithA120000ByteSliceFrees180000) {
    const fs::path file = testenv::scratch() / "App";
    const Built built = writeFat(file, {i386(100000), x86_64(120000)}, false, 300000);
    ASSERT_EQ(built.bytes.size(), 300000u);
    EXPECT_EQ(FatBinary::removableBytes(file), 180000u);
    ASSERT_TRUE(FatBinary::truncateFile(file));
    EXPECT_EQ(testenv::readFile(file), built.slice(1));
    EXPECT_EQ(fs::file_size(file), 120000u);
}

TEST(FatBinary, CutKeepsTheSliceByteForByteWithOwnerGroupAndMode) {
    const fs::path folder = testenv::scratch() / "MacOS";
    const fs::path file = folder / "Tool";
    for (const bool swapped : {false, true}) {
        const Built built = writeFat(file, {ppc(3000), x86_64(9000), i386(4000)}, swapped);
        ASSERT_EQ(::chmod(file.c_str(), 06751), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);

        ASSERT_TRUE(FatBinary::truncateFile(file));
        EXPECT_EQ(testenv::readFile(file), built.slice(1));
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"Tool"});
        // Cut once, nothing left to cut.
        EXPECT_EQ(FatBinary::removableBytes(file), 0u);
        EXPECT_FALSE(FatBinary::truncateFile(file));
    }
}

// Header bytes written by hand: every number big-endian.
std::string header(std::uint32_t count, const std::vector<std::array<std::uint32_t, 3>>& records) {
    std::string bytes = "\xca\xfe\xba\xbe";
    appendWord(bytes, count);
    for (const auto& r : records) {
        appendWord(bytes, r[0]);
        appendWord(bytes, 3);
        appendWord(bytes, r[1]);
        appendWord(bytes, r[2]);
        appendWord(bytes, 12);
    }
    return bytes;
}

std::string padTo(std::string bytes, std::size_t size, const std::string& at4096 = {}) {
    bytes.resize(size, '\0');
    if (!at4096.empty()) bytes.replace(4096, at4096.size(), at4096);
    return bytes;
}

TEST(FatBinary, BadHeadersAndLookalikesAreSkippedAndNeverWritten) {
    const std::string x64 = std::string(reinterpret_cast<const char*>(kX86_64Magic.data()), 4);
    const std::uint32_t cpu = kCpuTypeX86_64;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A class file opens with the same four bytes, then its version (minor 0,
    // major 52) where a universal file has its record count.
    std::string javaClass = "\xca\xfe\xba\xbe";
    javaClass += std::string("\x00\x00\x00\x34\x00\x1d\x0a\x00\x06\x00\x0f\x09\x00\x10\x00\x11", 16);
    javaClass = padTo(javaClass, 6000);
    const Case cases[] = {
        {"shorter than a header", "\xca\xfe\xba\xbe\x00\x00"},
        {"record table cut off", header(2, {{cpu, 4096, 100}}).substr(0, 20)},
        {"more records than the file holds", padTo(header(3, {{cpu, 64, 10}}), 40)},
        {"count past the 4096-byte window", padTo(header(205, {}), 8192, x64)},
        {"count of four billion", padTo(header(0xffffffffu, {}), 8192, x64)},
        {"no records", padTo(header(0, {}), 8192, x64)},
        {"slice runs past the end", padTo(header(1, {{cpu, 4096, 100000}}), 8192, x64)},
        {"slice offset plus size wraps 32 bits", padTo(header(1, {{cpu, 4096, 0xfffff000u}}), 8192, x64)},
        {"slice starts inside the header", padTo(header(1, {{cpu, 8, 100}}), 8192, x64)},
        {"empty slice", padTo(header(1, {{cpu, 4096, 0}}), 8192, x64)},
        {"overlapping slices", padTo(header(2, {{7, 4096, 2000}, {cpu, 5000, 2000}}), 8192,
                                     std::string("\xce\xfa\xed\xfe") + std::string(900, 'a') + x64)},
        {"java class file", javaClass},
        {"plain executable", padTo(x64, 8192)},
    };
    const fs::path folder = testenv::scratch() / "bad";
    for (const Case& c : cases) {
        fs::remove_all(folder);
        const fs::path file = folder / "Binary";
        testenv::writeFile(file, c.bytes);
        EXPECT_EQ(FatBinary::removableBytes(file), 0u) << c.name;
        EXPECT_FALSE(FatBinary::truncateFile(file)) << c.name;
        EXPECT_EQ(testenv::readFile(file), c.bytes) << c.name;
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"Binary"}) << c.name;
    }
}

TEST(FatBinary, ALinkIsNeverReadNorCutNorFollowed) {
    const fs::path real = testenv::scratch() / "elsewhere" / "Real";
    const Built built = writeFat(real, {i386(5000), x86_64(7000)});
    const fs::path folder = testenv::scratch() / "MacOS";
    fs::create_directories(folder);
    fs::create_symlink(real, folder / "Tool");
    EXPECT_EQ(FatBinary::removableBytes(folder / "Tool"), 0u);
    EXPECT_FALSE(FatBinary::truncateFile(folder / "Tool"));
    EXPECT_EQ(testenv::readFile(real), built.bytes);
    EXPECT_TRUE(fs::is_symlink(folder / "Tool"));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"Tool"});
}

TEST(FatBinary, ABinaryInAReadOnlyFolderIsLeftAsItWas) {
    const fs::path folder = testenv::scratch() / "locked";
    const fs::path file = folder / "Tool";
    const Built built = writeFat(file, {i386(5000), x86_64(7000)});
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Root passes every permission check: play the user the folder refuses.
    platform::FileAccess::setDenial([&](const fs::path& path, platform::FileAccess::Check) {
        return path.parent_path() == folder || path == folder;
    });
    EXPECT_GT(FatBinary::removableBytes(file), 0u);
    EXPECT_FALSE(FatBinary::truncateFile(file));
    EXPECT_EQ(testenv::readFile(file), built.bytes);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"Tool"});
    ::chmod(folder.c_str(), 0755);
}

// A binary on a file system mounted read-only: nobody may replace it, root
// included, and the reason says so rather than blaming the user's rights.
// A user the folder refuses keeps that reason. The read-only row needs a
// private mount namespace and is skipped where none can be made.
TEST(FatBinary, ABinaryOnAReadOnlyFileSystemNamesIt) {
    const fs::path folder = testenv::scratch() / "mounted";
    fs::create_directories(folder);
    const std::optional<std::string> told = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        if (::mount("ostrelle-test", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return std::nullopt;
        writeFat(folder / "Tool", {i386(5000), x86_64(7000)});
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return std::nullopt;
        std::string why;
        const bool cut = FatBinary::truncateFile(folder / "Tool", &why);
        return (cut ? "cut: " : "") + why;
    });

    const fs::path locked = testenv::scratch() / "locked";
    const Built built = writeFat(locked / "Tool", {i386(5000), x86_64(7000)});
    platform::FileAccess::setDenial([&](const fs::path& path, platform::FileAccess::Check) {
        return path.parent_path() == locked || path == locked;
    });
    std::string why;
    EXPECT_FALSE(FatBinary::truncateFile(locked / "Tool", &why));
    platform::FileAccess::setDenial(nullptr);
    EXPECT_EQ(why, "the user may not replace it");
    EXPECT_EQ(testenv::readFile(locked / "Tool"), built.bytes);

    if (!told) GTEST_SKIP() << "no read-only tmpfs in a private mount namespace here";
    EXPECT_EQ(*told, "it could not be replaced (read-only file system)");
}

TEST(FatBinary, APlantedTemporaryNameIsNotFollowed) {
    const fs::path victim = testenv::scratch() / "victim";
    testenv::writeFile(victim, "keep me");
    const fs::path folder = testenv::scratch() / "MacOS";
    const Built built = writeFat(folder / "Tool", {i386(5000), x86_64(7000)});
    fs::create_symlink(victim, folder / "Tooltemp");
    ASSERT_TRUE(FatBinary::truncateFile(folder / "Tool"));
    EXPECT_EQ(testenv::readFile(folder / "Tool"), built.slice(1));
    EXPECT_EQ(testenv::readFile(victim), "keep me");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"Tool", "Tooltemp"}));
}

// A cut stopped midway (killed) leaves its copy beside the binary, and the
// next one used to take a new name: the next cut of that binary removes every
// such copy of ours. A look-alike by the same names stays: a link, a file with
// another name too, one holding other bytes, another user's, another name.
TEST(FatBinary, TheCopiesOfAKilledCutGoAtTheNextCut) {
    const fs::path folder = testenv::scratch() / "MacOS";
    const Built built = writeFat(folder / "Tool", {i386(5000), x86_64(7000)});
    const std::string kept = built.slice(1);
    testenv::writeFile(folder / "Tooltemp", kept.substr(0, 3000));  // killed while copying
    testenv::writeFile(folder / "Tooltemp.1", kept);                // killed before the rename
    testenv::writeFile(folder / "Tooltemp.7", "");                  // killed as it was made
    const fs::path victim = testenv::scratch() / "victim";
    testenv::writeFile(victim, kept.substr(0, 100));
    std::set<std::string> stay = {"Tool", "Tooltemp.2", "Tooltemp.3", "Tooltemp.4", "Tooltemp.05", "Tooltemp.100"};
    fs::create_symlink(victim, folder / "Tooltemp.2");
    fs::create_hard_link(victim, folder / "Tooltemp.3");
    testenv::writeFile(folder / "Tooltemp.4", "the user's own notes");
    testenv::writeFile(folder / "Tooltemp.05", kept.substr(0, 10));
    testenv::writeFile(folder / "Tooltemp.100", kept.substr(0, 10));
    if (::geteuid() == 0) {
        testenv::writeFile(folder / "Tooltemp.6", kept.substr(0, 10));
        ASSERT_EQ(::chown((folder / "Tooltemp.6").c_str(), 65534, 65534), 0);
        stay.insert("Tooltemp.6");
    }
    ASSERT_TRUE(FatBinary::truncateFile(folder / "Tool"));
    EXPECT_EQ(testenv::readFile(folder / "Tool"), kept);
    EXPECT_EQ(namesIn(folder), stay);
    EXPECT_EQ(testenv::readFile(victim), kept.substr(0, 100));
}

// A step of the cut that the file system refuses (a FUSE volume without
// chmod answers ENOSYS; a full disk; a copy that may not take the original's
// name): the binary stays whole, no copy stays beside it, and the cut says
// which step failed and why.
TEST(FatBinary, AStepTheFileSystemRefusesLeavesTheBinaryWholeAndSaysWhy) {
    const auto failWith = [](int error) {
        return [error](auto...) {
            errno = error;
            return -1;
        };
    };
    struct Case {
        const char* name;
        std::function<void(FatBinary::CutCalls&)> refuse;
        const char* why;
    };
    const Case cases[] = {
        {"no chmod", [&](FatBinary::CutCalls& c) { c.fchmod = failWith(ENOSYS); },
         "its copy could not be given its permissions (function not implemented)"},
        {"no chown", [&](FatBinary::CutCalls& c) { c.fchown = failWith(ENOSYS); },
         "its copy could not be given its owner (function not implemented)"},
        {"a full disk", [&](FatBinary::CutCalls& c) { c.write = failWith(ENOSPC); },
         "its slice could not be written to the copy (no space left on device)"},
        {"a write that takes nothing",
         [](FatBinary::CutCalls& c) { c.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
         "its slice could not be written to the copy (no space left on device)"},
        {"no flush", [&](FatBinary::CutCalls& c) { c.fsync = failWith(EIO); },
         "its copy could not be flushed to the disk (input/output error)"},
        {"no rename", [&](FatBinary::CutCalls& c) { c.renameat = failWith(EACCES); },
         "its copy could not take its place (permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = testenv::scratch() / c.name;
        const Built built = writeFat(folder / "Tool", {i386(5000), x86_64(7000)});
        FatBinary::CutCalls calls;
        c.refuse(calls);
        std::string why;
        {
            const RefusedCalls refused(calls);
            EXPECT_FALSE(FatBinary::truncateFile(folder / "Tool", &why));
        }
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(testenv::readFile(folder / "Tool"), built.bytes);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"Tool"});
        // The file system mended, the same file is cut.
        EXPECT_TRUE(FatBinary::truncateFile(folder / "Tool"));
        EXPECT_EQ(testenv::readFile(folder / "Tool"), built.slice(1));
    }
}

}  // namespace
