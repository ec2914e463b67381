// The digest scan over small fixture trees: which files group, in which
// order, and that reader threads never change either.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DigestScan.h"
#include "DuplicateList.h"
#include "SizeCases.h"
#include "FileDigest.h"
#include "FileWalk.h"
#include "PseudoFileSystems.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using pellowin::DigestScan;
using pellowin::DuplicateFound;
using pellowin::DuplicateList;

namespace {

const std::string kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

std::string numbered(char prefix, int n) {
    std::string name(1, prefix);
    name += std::to_string(n);
    return name;
}

struct ScanOutcome {
    std::vector<DuplicateFound> found;
    DuplicateList list;
    std::uint32_t filesScanned = 0;
    std::uint64_t sizeScanned = 0;
    std::uint64_t total = 0;
    std::uint32_t unread = 0;
};

ScanOutcome scan(const fs::path& folder, unsigned threads, bool duplicatesSelected = false,
                 std::function<void()> afterWalk = nullptr, DigestScan::WholeDigest wholeDigest = nullptr) {
    std::atomic<bool> abort{false};
    DigestScan digestScan(abort, threads);
    if (wholeDigest) digestScan.setWholeDigest(std::move(wholeDigest));
    ScanOutcome outcome;
    digestScan.setDuplicateHandler([&](const DuplicateFound& found) {
        outcome.found.push_back(found);
        outcome.list.add(found, duplicatesSelected);
        outcome.list.sortArrayAccordingToSize();
    });
    if (afterWalk) digestScan.setTotalKnownHandler([&](std::uint64_t) { afterWalk(); });
    digestScan.scanFolderAtPath(folder.string());
    outcome.filesScanned = digestScan.filesScanned();
    outcome.sizeScanned = digestScan.sizeScanned();
    outcome.total = digestScan.totalSizeToScan();
    outcome.unread = digestScan.filesUnread();
    return outcome;
}

// Groups as "description|path|size|member,member,...", largest first.
std::vector<std::string> describe(const DuplicateList& list, const fs::path& base) {
    std::vector<std::string> lines;
    const std::string prefix = base.string() + "/";
    auto rel = [&](const std::string& path) {
        return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : "!" + path;
    };
    for (const auto& group : list.groups()) {
        std::string line = group.description + "|" + rel(group.path) + "|" + group.sizeString + "|";
        for (std::size_t i = 0; i < group.children.size(); ++i) {
            if (i) line += ',';
            line += rel(group.children[i].path);
        }
        lines.push_back(line);
    }
    return lines;
}

std::string randomBytes(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

std::string fixtureBytes(const std::string& name) {
    return testenv::readFile(fs::path(OSTRELLE_FIXTURES_DIR) / "md5-collision" / name);
}

// Copies, empty files, a unique file, a hard link and a symbolic link to a
// copy, a hidden file, a package's contents and the collision pair.
fs::path makeMixedTree() {
    const fs::path tree = testenv::scratch() / "tree";
    const std::string copy(1000, 'x');
    testenv::writeFile(tree / "a/copy1.txt", copy);
    fs::create_hard_link(tree / "a/copy1.txt", tree / "a/hard.txt");
    testenv::writeFile(tree / "b/copy2.txt", copy);
    fs::create_symlink("../a/copy1.txt", tree / "b/link.txt");
    fs::create_directory_symlink("../a", tree / "b/folder-link");
    testenv::writeFile(tree / "c/copy3.txt", copy);
    testenv::writeFile(tree / "e1.empty", "");
    testenv::writeFile(tree / "f/e2.empty", "");
    testenv::writeFile(tree / "unique.bin", "only one of these");
    testenv::writeFile(tree / ".hid", std::string(50, 'y'));
    testenv::writeFile(tree / "App.app/Contents/y.txt", std::string(50, 'y'));
    testenv::writeFile(tree / "col/first.bin", fixtureBytes("first.bin"));
    testenv::writeFile(tree / "col/second.bin", fixtureBytes("second.bin"));
    return tree;
}

}  // namespace

TEST(FileDigest, KnownDigests) {
    EXPECT_EQ(pellowin::FileDigest::md5ForBytes(""), kEmptyMd5);
    EXPECT_EQ(pellowin::FileDigest::md5ForBytes("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    // The public collision pair: two different blocks, one digest.
    const std::string first = fixtureBytes("first.bin");
    const std::string second = fixtureBytes("second.bin");
    ASSERT_EQ(first.size(), 128u);
    EXPECT_NE(first, second);
    EXPECT_EQ(pellowin::FileDigest::md5ForBytes(first), "79054025255fb1a26e4bc422aef54eb4");
    EXPECT_EQ(pellowin::FileDigest::md5ForBytes(second), "79054025255fb1a26e4bc422aef54eb4");
}

TEST(FileDigest, LargeFileIsReadWholeAcrossManyReads) {
    std::string big(pellowin::FileDigest::kReadSize * 3 + 123, '\0');
    std::mt19937 random(7);
    for (char& c : big) c = static_cast<char>(random());
    const fs::path path = testenv::scratch() / "big.bin";
    testenv::writeFile(path, big);
    const auto walk = pellowin::walkRegularFiles(testenv::scratch().string(), std::atomic<bool>{false});
    ASSERT_EQ(walk.files.size(), 1u);
    pellowin::ScannedFile file = walk.files[0];
    std::atomic<std::uint64_t> bytes{0};
    const auto digest = pellowin::FileDigest::md5ForFile(file, std::atomic<bool>{false}, bytes);
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest, pellowin::FileDigest::md5ForBytes(big));
    EXPECT_EQ(bytes.load(), big.size());
    EXPECT_EQ(file.identity.size, big.size());

    // The fast hash reads every byte too: a copy hashes alike, a change in
    // the last read does not.
    const auto fast = pellowin::FileDigest::fastHashForFile(file, std::atomic<bool>{false});
    ASSERT_TRUE(fast);
    std::string late = big;
    late[late.size() - 2] = static_cast<char>(late[late.size() - 2] ^ 1);
    for (const auto& [contents, same] : {std::pair{big, true}, std::pair{late, false}}) {
        testenv::writeFile(path, contents);
        const auto again = pellowin::walkRegularFiles(testenv::scratch().string(), std::atomic<bool>{false});
        const auto hash = pellowin::FileDigest::fastHashForFile(again.files[0], std::atomic<bool>{false});
        ASSERT_TRUE(hash);
        EXPECT_EQ(*hash == *fast, same);
    }
}

TEST(DigestScan, GroupsCopiesEmptiesAndTheCollisionPairButNeverLinks) {
    const fs::path tree = makeMixedTree();
    const ScanOutcome outcome = scan(tree, 0);
    EXPECT_EQ(describe(outcome.list, tree), (std::vector<std::string>{
                                                "copy1.txt|b/copy2.txt|2.93 KB|a/copy1.txt,b/copy2.txt,c/copy3.txt",
                                                "first.bin|col/second.bin|0.25 KB|col/first.bin,col/second.bin",
                                                ".hid|App.app/Contents/y.txt|0.10 KB|.hid,App.app/Contents/y.txt",
                                                "e1.empty|f/e2.empty|0.00 KB|e1.empty,f/e2.empty",
                                            }));
    ASSERT_EQ(outcome.list.size(), 4u);
    EXPECT_EQ(outcome.list.group(0).size, 3000u);
    EXPECT_EQ(outcome.list.group(3).md5, kEmptyMd5);
    EXPECT_EQ(outcome.list.group(1).md5, "79054025255fb1a26e4bc422aef54eb4");
    // The hard link is the same file as copy1.txt: read once, counted once.
    EXPECT_EQ(outcome.total, 3000u + 100 + 256 + 17);
    EXPECT_EQ(outcome.sizeScanned, outcome.total);
    // Files only, each once: no folder, link or second name of a hard link.
    EXPECT_EQ(outcome.filesScanned, 10u);
    EXPECT_EQ(outcome.unread, 0u);
}

// The figures of a group count each copy no more than it holds on disk; the
// whole length is still read and digested.
TEST(DigestScan, GroupFiguresCountWhatEachCopyHoldsOnDisk) {
    for (const testenv::SizeCase& c : testenv::sizeCases(8u << 20)) {
        SCOPED_TRACE(c.name);
        const fs::path tree = testenv::scratch() / c.name;
        if (!testenv::makeSizeCase(tree / "a", c) || !testenv::makeSizeCase(tree / "b", c))
            GTEST_SKIP() << "this file system keeps no hole";
        const ScanOutcome outcome = scan(tree, 0);
        ASSERT_EQ(outcome.list.size(), 1u);
        const auto& group = outcome.list.group(0);
        EXPECT_EQ(group.size, 2 * c.counted);
        EXPECT_EQ(group.sizeString, pellowin::sizeText(2 * c.counted));
        ASSERT_EQ(group.children.size(), 2u);
        EXPECT_EQ(group.children[1].size, c.counted);
        EXPECT_EQ(outcome.sizeScanned, 2 * c.length);
    }
}

TEST(DigestScan, DuplicatesSelectedMarksAllButTheFirstOfNewGroups) {
    const fs::path tree = makeMixedTree();
    const ScanOutcome outcome = scan(tree, 0, true);
    for (const auto& group : outcome.list.groups()) {
        EXPECT_EQ(group.mark, -1);
        for (std::size_t i = 0; i < group.children.size(); ++i) EXPECT_EQ(group.children[i].mark, i == 0 ? 0 : 1);
    }
    EXPECT_EQ(outcome.list.reflectToTopCheckBox().title, "Duplicates Selected");
}

TEST(DigestScan, ReaderThreadsGiveTheResultsAndOrderOfOneThread) {
    const fs::path tree = testenv::scratch() / "many";
    std::mt19937 random(2024);
    for (int i = 0; i < 400; ++i) {
        // Sizes from 0 to a few reads, contents from 60 patterns: many groups.
        const int pattern = static_cast<int>(random() % 60);
        const std::size_t size = static_cast<std::size_t>(pattern) * 9000;
        std::string contents(size, static_cast<char>('A' + pattern % 26));
        if (!contents.empty()) contents[0] = static_cast<char>(pattern);
        testenv::writeFile(tree / numbered('d', i % 7) / numbered('f', i), contents);
    }
    const ScanOutcome one = scan(tree, 0);
    ASSERT_GT(one.found.size(), 300u);
    for (unsigned threads : {1u, 3u, 8u}) {
        const ScanOutcome many = scan(tree, threads);
        ASSERT_EQ(many.found.size(), one.found.size()) << threads;
        for (std::size_t i = 0; i < one.found.size(); ++i) {
            EXPECT_EQ(many.found[i].md5, one.found[i].md5);
            EXPECT_EQ(many.found[i].first.path, one.found[i].first.path);
            EXPECT_EQ(many.found[i].file.path, one.found[i].file.path);
        }
        EXPECT_EQ(describe(many.list, tree), describe(one.list, tree));
        EXPECT_EQ(many.sizeScanned, one.sizeScanned);
    }
}

// What a scan that digests every file reports: each file of the walk read in
// walk order, the first of a digest remembered, every later one reported.
std::vector<DuplicateFound> everyFileDigested(const fs::path& folder) {
    std::atomic<bool> abort{false};
    std::atomic<std::uint64_t> bytes{0};
    auto walk = pellowin::walkRegularFiles(folder.string(), abort);
    std::map<std::string, pellowin::ScannedFile> firsts;
    std::vector<DuplicateFound> found;
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        pellowin::ScannedFile file = walk.files[i];
        const auto digest = pellowin::FileDigest::md5ForFile(file, abort, bytes);
        if (!digest) continue;
        const auto [known, fresh] = firsts.emplace(*digest, file);
        if (!fresh) found.push_back({*digest, known->second, file});
    }
    return found;
}

TEST(DigestScan, SkippingSizesOfTheirOwnKeepsTheGroupsAndOrderOfDigestingEveryFile) {
    const fs::path tree = testenv::scratch() / "sizes";
    std::mt19937 random(99);
    for (int i = 0; i < 300; ++i) {
        std::string contents;
        switch (i % 3) {
            case 0:  // a size no other file has
                contents.assign(100000 + static_cast<std::size_t>(i), 'u');
                break;
            case 1:  // one of few sizes, contents mostly different
                contents.assign(4096 * (1 + random() % 3), 'e');
                contents[random() % contents.size()] = static_cast<char>(random());
                break;
            default:  // copies of a few patterns, some of them empty
                contents.assign(static_cast<std::size_t>(random() % 5) * 700, static_cast<char>('a' + i % 4));
        }
        testenv::writeFile(tree / numbered('d', i % 9) / numbered('f', i), contents);
    }
    const std::vector<DuplicateFound> expected = everyFileDigested(tree);
    ASSERT_GT(expected.size(), 60u);
    for (unsigned threads : {0u, 3u}) {
        const ScanOutcome outcome = scan(tree, threads);
        ASSERT_EQ(outcome.found.size(), expected.size()) << threads;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outcome.found[i].md5, expected[i].md5) << i;
            EXPECT_EQ(outcome.found[i].first.path, expected[i].first.path) << i;
            EXPECT_EQ(outcome.found[i].file.path, expected[i].file.path) << i;
        }
        // Skipped files count as done: the progress ends at the total.
        EXPECT_EQ(outcome.sizeScanned, outcome.total) << threads;
        EXPECT_EQ(outcome.filesScanned, 300u) << threads;
        EXPECT_EQ(outcome.unread, 0u);
    }
}

// Files of one size told apart, or not, by their first page (4096 bytes):
// copies, files that differ only past the page, only in its first or last
// byte, files of exactly a page and of a page and a byte, and empty files.
fs::path makePrefixTree() {
    const fs::path tree = testenv::scratch() / "prefix";
    std::mt19937 random(4096);
    const auto changed = [](std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
        return bytes;
    };
    const std::string late = randomBytes(random, 3 * 4096 + 100);
    testenv::writeFile(tree / "late/a.bin", late);
    testenv::writeFile(tree / "late/b.bin", changed(late, late.size() - 1));  // only the last byte differs
    testenv::writeFile(tree / "late/c.bin", late);
    testenv::writeFile(tree / "late/d.bin", changed(late, 4096));  // the first byte past the page
    const std::string first = randomBytes(random, 50000);
    testenv::writeFile(tree / "first/x.bin", first);
    testenv::writeFile(tree / "first/y.bin", changed(first, 0));  // only the first byte differs
    testenv::writeFile(tree / "first/z.bin", first);
    testenv::writeFile(tree / "first/w.bin", changed(first, 4095));  // the page's last byte
    const std::string page = randomBytes(random, 4096);
    testenv::writeFile(tree / "page/p1", page);
    testenv::writeFile(tree / "page/p2", changed(page, 0));
    testenv::writeFile(tree / "page/p3", page);
    const std::string pageAndOne = randomBytes(random, 4097);
    testenv::writeFile(tree / "page/q1", pageAndOne);
    testenv::writeFile(tree / "page/q2", changed(pageAndOne, 4096));
    testenv::writeFile(tree / "page/q3", pageAndOne);
    testenv::writeFile(tree / "e1.empty", "");
    testenv::writeFile(tree / "page/e2.empty", "");
    return tree;
}

TEST(DigestScan, FirstPagesDecideWhatIsReadWholeButNeverTheGroups) {
    const fs::path tree = makePrefixTree();
    const std::vector<DuplicateFound> expected = everyFileDigested(tree);
    for (unsigned threads : {0u, 3u}) {
        const ScanOutcome outcome = scan(tree, threads);
        ASSERT_EQ(outcome.found.size(), expected.size()) << threads;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outcome.found[i].md5, expected[i].md5) << i;
            EXPECT_EQ(outcome.found[i].first.path, expected[i].first.path) << i;
            EXPECT_EQ(outcome.found[i].file.path, expected[i].file.path) << i;
        }
        EXPECT_EQ(describe(outcome.list, tree), (std::vector<std::string>{
                                                    "x.bin|first/z.bin|97.66 KB|first/x.bin,first/z.bin",
                                                    "a.bin|late/c.bin|24.20 KB|late/a.bin,late/c.bin",
                                                    "q1|page/q3|8.00 KB|page/q1,page/q3",
                                                    "p1|page/p3|8.00 KB|page/p1,page/p3",
                                                    "e1.empty|page/e2.empty|0.00 KB|e1.empty,page/e2.empty",
                                                }))
            << threads;
        EXPECT_EQ(outcome.sizeScanned, outcome.total) << threads;
        EXPECT_EQ(outcome.unread, 0u) << threads;
    }

    // Files that vanish once the first pages are compared: only those still to
    // be read whole are missed. y and w differ from every file of their size
    // in the first page; b and d share theirs with a and c, but the four of
    // them are sampled again at their end, where b and d differ from a and c
    // (d's one changed byte lies in the rest of the file, which that sample
    // covers). c, a's copy, is read whole.
    for (unsigned threads : {0u, 3u}) {
        const std::vector<std::string> gone = {"first/y.bin", "first/w.bin", "late/b.bin", "late/d.bin",
                                               "late/c.bin"};
        const ScanOutcome outcome = scan(tree, threads, false, [&] {
            for (const std::string& name : gone)
                fs::rename(tree / name, testenv::scratch() / fs::path(name).filename());
        });
        EXPECT_EQ(outcome.unread, 1u) << threads;
        EXPECT_EQ(outcome.total - outcome.sizeScanned, 1u * (3 * 4096 + 100)) << threads;
        EXPECT_EQ(outcome.list.size(), 4u) << threads;
        for (const std::string& name : gone) fs::rename(testenv::scratch() / fs::path(name).filename(), tree / name);
    }
}

// Files of one size whose first 16 KiB are the same (a common header), as
// many as a format makes: the ones that differ past the header are told apart
// by a second sample at their end and never read whole; copies, and files
// that differ only between the first page and that sample, are read whole.
// Sizes where the end sample would reach back into the first page, and a
// class of three (a file and its copies: no second sample), are there too.
fs::path makeEqualHeadTree() {
    const fs::path tree = testenv::scratch() / "heads";
    std::mt19937 random(16384);
    const std::string header = randomBytes(random, 16384);
    for (std::size_t size : {std::size_t(64 * 1024), std::size_t(16384 + 3000)}) {
        const std::string folder = "s" + std::to_string(size);
        std::string kept;
        for (int i = 0; i < 12; ++i) {
            std::string contents = header + randomBytes(random, size - header.size());
            if (i == 0) kept = contents;
            testenv::writeFile(tree / folder / numbered('t', i), contents);
        }
        testenv::writeFile(tree / folder / "t0.copy", kept);
        testenv::writeFile(tree / folder / "t0.copy2", kept);
        std::string middle = kept;  // the same head and end as t0: differs only between them
        middle[5000] = static_cast<char>(middle[5000] ^ 0x33);
        testenv::writeFile(tree / folder / "t0.middle", middle);
    }
    const std::string three = header + randomBytes(random, 1000);
    testenv::writeFile(tree / "three/a", three);
    testenv::writeFile(tree / "three/b", three);
    testenv::writeFile(tree / "three/c", header + randomBytes(random, 1000));
    return tree;
}

TEST(DigestScan, ASecondSampleSplitsFilesWithOneHeaderButNeverTheGroups) {
    const fs::path tree = makeEqualHeadTree();
    const std::vector<DuplicateFound> expected = everyFileDigested(tree);
    ASSERT_EQ(expected.size(), 2u * 2u + 1u);
    for (unsigned threads : {0u, 3u}) {
        const ScanOutcome outcome = scan(tree, threads);
        ASSERT_EQ(outcome.found.size(), expected.size()) << threads;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outcome.found[i].md5, expected[i].md5) << i;
            EXPECT_EQ(outcome.found[i].first.path, expected[i].first.path) << i;
            EXPECT_EQ(outcome.found[i].file.path, expected[i].file.path) << i;
        }
        EXPECT_EQ(outcome.list.size(), 3u) << threads;
        EXPECT_EQ(outcome.sizeScanned, outcome.total) << threads;
        EXPECT_EQ(outcome.unread, 0u) << threads;
    }

    // What is read whole: every file taken away once the samples are
    // compared is missed only if it was still to be read whole. Of each size
    // class that is t0 and its two copies, and in the larger size the file
    // that differs only between its first page and its end sample (in the
    // smaller the end sample reaches back to the first page and covers the
    // change); of the class of three, all three.
    for (unsigned threads : {0u, 3u}) {
        const fs::path aside = testenv::scratch() / "aside";
        std::uint64_t missedBytes = 0;
        const ScanOutcome outcome = scan(tree, threads, false, [&] {
            fs::create_directories(aside);
            for (const auto& entry : fs::recursive_directory_iterator(tree))
                if (entry.is_regular_file()) {
                    const std::string name = entry.path().filename().string();
                    const std::string folder = entry.path().parent_path().filename().string();
                    const bool middle = name == "t0.middle" && folder != "s65536";
                    if ((name.rfind("t0", 0) == 0 && !middle) || folder == "three") missedBytes += entry.file_size();
                }
            fs::rename(tree, aside / "heads");
        });
        fs::rename(aside / "heads", tree);
        EXPECT_EQ(outcome.unread, 4u + 3u + 3u) << threads;
        EXPECT_EQ(outcome.total - outcome.sizeScanned, missedBytes) << threads;
        EXPECT_EQ(outcome.list.size(), 0u) << threads;
    }
}

// A few hundred files of 64 KiB whose first and last 16 KiB are the same in
// all (one format's header and trailer): the samples tell none of them apart.
// A handful are copies, one of them a copy in three; a near-copy differs from
// its original in one byte between header and trailer.
fs::path makeEqualHeadAndTailTree() {
    const fs::path tree = testenv::scratch() / "heads-and-tails";
    std::mt19937 random(65536);
    const std::string header = randomBytes(random, 16384), trailer = randomBytes(random, 16384);
    for (int i = 0; i < 240; ++i) {
        const std::string contents = header + randomBytes(random, 32768) + trailer;
        const fs::path folder = tree / numbered('d', i % 7);
        testenv::writeFile(folder / numbered('f', i), contents);
        if (i % 60 == 0) testenv::writeFile(folder / (numbered('f', i) + ".copy"), contents);
        if (i == 60) testenv::writeFile(tree / "f60.copy2", contents);
        if (i == 90) {
            std::string near = contents;
            near[30000] = static_cast<char>(near[30000] ^ 0x40);
            testenv::writeFile(folder / "f90.near", near);
        }
    }
    return tree;
}

TEST(DigestScan, OnlyFilesThatEndInAGroupAreDigested) {
    const fs::path tree = makeEqualHeadAndTailTree();
    const std::vector<DuplicateFound> expected = everyFileDigested(tree);
    ASSERT_EQ(expected.size(), 5u);
    std::set<std::string> grouped;
    for (const DuplicateFound& found : expected) grouped.insert({found.first.path, found.file.path});
    for (unsigned threads : {0u, 3u}) {
        std::mutex mutex;
        std::vector<std::string> digested;
        const ScanOutcome outcome =
            scan(tree, threads, false, nullptr,
                 [&](pellowin::ScannedFile& file, const std::atomic<bool>& abort, std::atomic<std::uint64_t>& bytes) {
                     {
                         std::lock_guard lock(mutex);
                         digested.push_back(file.path);
                     }
                     return pellowin::FileDigest::md5BytesForFile(file, abort, bytes);
                 });
        ASSERT_EQ(outcome.found.size(), expected.size()) << threads;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outcome.found[i].md5, expected[i].md5) << i;
            EXPECT_EQ(outcome.found[i].first.path, expected[i].first.path) << i;
            EXPECT_EQ(outcome.found[i].file.path, expected[i].file.path) << i;
        }
        std::sort(digested.begin(), digested.end());
        EXPECT_EQ(digested, std::vector<std::string>(grouped.begin(), grouped.end())) << threads;
        EXPECT_EQ(outcome.sizeScanned, outcome.total) << threads;
        EXPECT_EQ(outcome.unread, 0u) << threads;
    }
}

TEST(DigestScan, AFileOfASizeOfItsOwnIsNeverOpened) {
    const fs::path tree = testenv::scratch() / "tree";
    testenv::writeFile(tree / "lonely.bin", std::string(3000, 'l'));
    testenv::writeFile(tree / "twin1.bin", std::string(20, 'a'));
    testenv::writeFile(tree / "twin2.bin", std::string(20, 'b'));
    testenv::writeFile(tree / "twin3.bin", std::string(20, 'a'));
    for (unsigned threads : {0u, 2u}) {
        // Both files vanish after the walk: only the one of a shared size is
        // looked for, and so missed.
        const ScanOutcome outcome = scan(tree, threads, false, [&] {
            fs::rename(tree / "lonely.bin", testenv::scratch() / "lonely.bin");
            fs::rename(tree / "twin2.bin", testenv::scratch() / "twin2.bin");
        });
        EXPECT_EQ(outcome.unread, 1u) << threads;
        EXPECT_EQ(describe(outcome.list, tree), std::vector<std::string>{"twin1.bin|twin3.bin|0.04 KB|twin1.bin,twin3.bin"});
        EXPECT_EQ(outcome.sizeScanned, 3000u + 20 + 20) << threads;
        EXPECT_EQ(outcome.total, 3000u + 60) << threads;
        fs::rename(testenv::scratch() / "lonely.bin", tree / "lonely.bin");
        fs::rename(testenv::scratch() / "twin2.bin", tree / "twin2.bin");
    }
}

TEST(DigestScan, FilesThatChangedSinceTheWalkGiveNoDigestAndNeverMatch) {
    const fs::path tree = testenv::scratch() / "tree";
    testenv::writeFile(tree / "a.txt", "same");
    testenv::writeFile(tree / "b.txt", "same");
    testenv::writeFile(tree / "c.txt", "other");
    for (unsigned threads : {0u, 2u}) {
        // Both copies are replaced by new files after the walk: neither is the
        // file the walk saw, so neither gets a digest.
        const ScanOutcome outcome = scan(tree, threads, false, [&] {
            for (const char* name : {"a.txt", "b.txt"}) {
                // Made before the old one goes, so the inode cannot be reused.
                testenv::writeFile(testenv::scratch() / "new", "same");
                fs::rename(testenv::scratch() / "new", tree / name);
            }
        });
        EXPECT_TRUE(outcome.list.empty()) << threads;
        EXPECT_EQ(outcome.unread, 2u);
    }
}

TEST(DigestScan, AbortStopsBeforeTheNextFile) {
    const fs::path tree = testenv::scratch() / "tree";
    for (int i = 0; i < 50; ++i) testenv::writeFile(tree / numbered('f', 100 + i), "x");
    for (unsigned threads : {0u, 4u}) {
        std::atomic<bool> abort{false};
        DigestScan digestScan(abort, threads);
        int reported = 0;
        digestScan.setDuplicateHandler([&](const DuplicateFound&) {
            if (++reported == 3) abort = true;
        });
        digestScan.scanFolderAtPath(tree.string());
        EXPECT_EQ(reported, 3);
        EXPECT_EQ(digestScan.phase(), DigestScan::Phase::Finished);
    }
}

TEST(DigestScan, PlacesThatAreNoFolderListNothing) {
    const fs::path tree = testenv::scratch() / "tree";
    testenv::writeFile(tree / "file", "x");
    fs::create_directory_symlink(tree, testenv::scratch() / "link");
    for (const fs::path& place : {tree / "file", testenv::scratch() / "missing", testenv::scratch() / "link"}) {
        const ScanOutcome outcome = scan(place, 2);
        EXPECT_EQ(outcome.total, 0u) << place;
        EXPECT_EQ(outcome.filesScanned, 0u) << place;
        EXPECT_TRUE(outcome.list.empty());
    }
}

TEST(FileWalk, FoldersReadOnSeveralThreadsGiveTheListOfOneThread) {
    // Wide and deep: more folders at once than may wait for a thread, files
    // reached twice through hard links, links to files and folders, empty
    // folders and entries that sort before and after their folder's files.
    const fs::path tree = testenv::scratch() / "wide";
    for (int i = 0; i < 150; ++i) {
        const fs::path folder = tree / numbered('w', i);
        fs::create_directories(folder / "empty");
        testenv::writeFile(folder / "a.txt", std::string(static_cast<std::size_t>(i), 'a'));
        testenv::writeFile(folder / numbered('n', i) / "deep" / "z.txt", "z");
        if (i % 10 == 0) fs::create_hard_link(folder / "a.txt", tree / numbered('h', i));
        if (i % 15 == 0) fs::create_directory_symlink("../w0", folder / "back");
        if (i % 7 == 0) fs::create_symlink("a.txt", folder / "to-a");
    }
    const std::atomic<bool> abort{false};
    const pellowin::WalkResult one = pellowin::walkRegularFiles(tree.string(), abort);
    ASSERT_EQ(one.files.size(), 300u);
    for (unsigned threads : {2u, 4u, 8u}) {
        const pellowin::WalkResult many = pellowin::walkRegularFiles(tree.string(), abort, threads);
        EXPECT_EQ(many.entries, one.entries) << threads;
        EXPECT_EQ(many.totalSize, one.totalSize) << threads;
        ASSERT_EQ(many.files.size(), one.files.size()) << threads;
        for (std::size_t i = 0; i < one.files.size(); ++i) {
            EXPECT_EQ(many.files[i].path, one.files[i].path) << i;
            EXPECT_EQ(many.files[i].identity, one.files[i].identity) << i;
            EXPECT_EQ(many.files[i].entryNumber, one.files[i].entryNumber) << i;
        }
    }
}

// The list keeps each file's name once beside its folder: every path it
// gives back is the file's whole path as the walk met it (the folder as
// given, a slash, the path below it), in walk order, with the identity of
// that very file, also for names that share their beginnings, odd names, and
// after the later paths of hard-linked files were dropped.
TEST(FileWalk, TheListGivesBackEachFilesWholePathAndIdentity) {
    const fs::path tree = testenv::scratch() / "names";
    const std::vector<std::string> relatives = {
        "a", "a b", "ab", "d/e", "d/e f/x", "d/line\nbreak", "d/z", "d/\xc3\xa9t\xc3\xa9", "q/r/s/t/u", "zz",
    };  // in walk order: by bytes, a folder's files right after it
    for (std::size_t i = 0; i < relatives.size(); ++i)
        testenv::writeFile(tree / relatives[i], std::string(i + 1, 'x'));
    fs::create_directories(tree / "empty" / "deeper");
    // Later paths of one file are dropped; the first in walk order stays.
    fs::create_hard_link(tree / "ab", tree / "d" / "link-to-ab");
    fs::create_hard_link(tree / "a", tree / "q" / "r" / "link-to-a");
    const std::atomic<bool> abort{false};
    for (const std::string& folder : {tree.string(), tree.string() + "/"}) {
        SCOPED_TRACE(folder);
        for (unsigned threads : {0u, 3u}) {
            const pellowin::WalkResult walk = pellowin::walkRegularFiles(folder, abort, threads);
            ASSERT_EQ(walk.files.size(), relatives.size()) << threads;
            std::vector<std::string> walked;
            for (std::size_t i = 0; i < walk.files.size(); ++i) {
                const std::string path = walk.files.path(i);
                walked.push_back(path.substr(tree.string().size() + 1));
                EXPECT_EQ(walk.files[i].path, path);
                struct stat st {};
                ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
                EXPECT_EQ(walk.files.identity(i).inode, st.st_ino) << path;
                EXPECT_EQ(walk.files.identity(i).size, std::uint64_t(st.st_size)) << path;
            }
            EXPECT_EQ(walked, relatives) << threads;
        }
    }
}

TEST(FileWalk, PseudoFileSystemsAreRecognised) {
    struct Case {
        long type;
        bool pseudo;
    };
    const Case cases[] = {
        {0x9fa0, true},       {0x62656572, true},  {0x1cd1, true},       {0x63677270, true},
        {0x64626720, true},   {0x74726163, true},  {0x6e736673, true},   {0xef53, false} /* ext4 */,
        {0x01021994, false} /* tmpfs */, {0x9123683e, false} /* btrfs */, {0x58465342, false} /* xfs */,
        {0x794c7630, false} /* overlay */,
    };
    for (const Case& c : cases) EXPECT_EQ(platform::isPseudoFileSystemType(c.type), c.pseudo) << std::hex << c.type;
}

TEST(FileWalk, JoinPathNeverDoublesASlash) {
    EXPECT_EQ(pellowin::joinPath("/a/b", "c"), "/a/b/c");
    EXPECT_EQ(pellowin::joinPath("/", "etc"), "/etc");
    EXPECT_EQ(pellowin::joinPath("/a/", "c"), "/a/c");
}
