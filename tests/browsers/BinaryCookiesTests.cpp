/*
 * Checks the binary cookie store reader and writer against files built byte by byte in the test
 * itself. The file has a big-endian header with page sizes, little-endian pages of records, a
 * footer with checksum and magic, then a length-prefixed policy list. A three-cookie, two-page
 * Sample is assembled by handRecord, handPage and handFile, parsed, and written back for an exact
 * byte comparison. Other tests cut, damage or reorder those bytes, group cookies into pages
 * through the jar builder, and drive the file functions through links, permissions and whole-file
 * writes. The last test reads a sparse file in a forked child under an address-space limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BinaryCookies.h"
#include "PlistValue.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using browsers::BinaryCookie;
using browsers::BinaryCookieJar;
using browsers::parseBinaryCookies;
using browsers::serializeBinaryCookies;

namespace {

// Byte assembly written here on its own, so the reader is checked against the
// format and not only against our writer.
std::string be32(std::uint32_t v) {
    // Most significant byte first: be32(3) gives the bytes 00 00 00 03. The file header's page
    // count, the page sizes and the checksum use this order.
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}
std::string le32(std::uint32_t v) {
    // Least significant byte first, as every word inside a page and a record is stored.
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string leDouble(double d) {
    std::uint64_t bits;
    // memcpy takes the double's bit pattern without breaking aliasing rules. Shifting the integer
    // then emits the low byte first whatever the host byte order is.
    std::memcpy(&bits, &d, 8);
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(char((bits >> (8 * i)) & 0xFF));
    return s;
}

// One record with its strings laid out in the order given by `order`
// (indexes into comment, commentURL, domain, name, path, value; a field left
// out of the order gets offset 0).
std::string handRecord(const BinaryCookie& c, const std::vector<int>& order) {
    // Indexed 0 to 5 in the same order as the numbers callers put in `order`, so one loop can lay
    // out any subset in any sequence.
    const std::string* strings[] = {&c.comment, &c.commentURL, &c.domain, &c.name, &c.path, &c.value};
    std::uint32_t offsets[6] = {};
    std::string tail;
    // The fixed part is 56 bytes: size, version, flags, port flag and six string offsets (10
    // words, 40 bytes), plus two doubles (16 bytes). A port adds two bytes after that, so the
    // strings start at 56 or 58.
    std::uint32_t at = 56 + (c.port ? 2 : 0);
    for (int i : order) {
        // Offsets count from the record start. For example, with domain ".example.org" laid out
        // first it sits at 56, and the name follows its 13 bytes (12 characters plus terminator)
        // at 69.
        offsets[i] = at + std::uint32_t(tail.size());
        tail += *strings[i];
        tail.push_back('\0');
    }
    std::string r;
    // The record opens with its total size: the fixed part plus every string and its terminator.
    r += le32(at + std::uint32_t(tail.size()));
    r += le32(c.version) + le32(c.flags) + le32(c.port ? 1 : 0);
    // The offsets are stored as domain, name, path, value, then comment and comment URL, whatever
    // order the strings themselves were laid out in.
    r += le32(offsets[2]) + le32(offsets[3]) + le32(offsets[4]) + le32(offsets[5]);
    r += le32(offsets[0]) + le32(offsets[1]);
    r += leDouble(c.expires) + leDouble(c.created);
    // The port is two bytes, low byte first, placed between the dates and the strings.
    if (c.port) r += std::string{char(*c.port & 0xFF), char(*c.port >> 8)};
    return r + tail;
}

std::string handPage(const std::vector<std::string>& records) {
    std::string p("\x00\x00\x01\x00", 4);
    p += le32(std::uint32_t(records.size()));
    // The first record's offset from the page start is the header (4), the count (4), one word per
    // record and the zero word that ends the table. For two records that is 4 + 4 + 8 + 4 = 20.
    std::uint32_t at = 4 + 4 + 4 * std::uint32_t(records.size()) + 4;
    for (const auto& r : records) {
        p += le32(at);
        at += std::uint32_t(r.size());
    }
    // Zero word closing the offset table, before the records themselves.
    p += le32(0);
    for (const auto& r : records) p += r;
    return p;
}

std::uint32_t sumOfEveryFourthByte(const std::string& page) {
    std::uint32_t sum = 0;
    // Only bytes at page offsets 0, 4, 8, … are added, each taken as unsigned, so a byte above
    // 0x7F adds to the sum instead of subtracting from it.
    for (std::size_t i = 0; i < page.size(); i += 4) sum += static_cast<unsigned char>(page[i]);
    return sum;
}

// Not a real property list; the reader and writer must hand it on untouched.
const std::string kMetadata = "bplist00-accept-policy";  // carried byte for byte

std::string handFile(const std::vector<std::string>& pages, const std::string& metadata = kMetadata) {
    // The magic and page count come first, then one size word per page ahead of all the page
    // bodies.
    std::string f = "cook" + be32(std::uint32_t(pages.size()));
    std::uint32_t checksum = 0;
    for (const auto& p : pages) f += be32(std::uint32_t(p.size()));
    for (const auto& p : pages) {
        f += p;
        checksum += sumOfEveryFourthByte(p);
    }
    // The checksum is the per-page sums added together, wrapping modulo 2^32, and is written after
    // the last page and before the footer magic.
    f += be32(checksum);
    f += std::string("\x07\x17\x20\x05", 4);
    f += be32(std::uint32_t(metadata.size())) + metadata;
    return f;
}

// The fractional times are exactly representable doubles, so a round trip that changes a single
// bit fails the equality checks.
BinaryCookie cookie(std::string domain, std::string name, std::string value = "v") {
    BinaryCookie c;
    c.domain = std::move(domain);
    c.name = std::move(name);
    c.path = "/";
    c.value = std::move(value);
    c.expires = 820000000.5;   // 2026-12-27
    c.created = 787500000.25;  // 2025-12-15
    return c;
}

struct Sample {
    BinaryCookie session, tracker, portal;
    std::string bytes;
    // Measured from the file start; bytes from here on are the optional policy length and policy
    // list.
    std::size_t footerEnd = 0;  // end of the footer magic
};

Sample sample() {
    Sample s;
    s.session = cookie(".example.org", "session", "a=b; c");
    // Bit 4 is set beyond the named flags, so unknown flag bits have to survive reading and
    // writing.
    s.session.flags = BinaryCookie::kSecure | BinaryCookie::kHTTPOnly | (1u << 4);
    s.session.version = 1;
    // An empty value still gets its own offset and terminator byte.
    s.tracker = cookie("tracker.test", "id", "");
    s.tracker.path = "/ads";
    s.portal = cookie("portal.test", "lang", "fr");
    // The port makes this record's fixed part 58 bytes, and its comment strings exercise the two
    // trailing offsets.
    s.portal.port = 8443;
    s.portal.comment = "why";
    s.portal.commentURL = "https://portal.test/cookies";
    // The store's own layout: comment and comment URL (when there are any)
    // before domain, name, path and value.
    const std::string page1 = handPage({handRecord(s.session, {2, 3, 4, 5}), handRecord(s.tracker, {2, 3, 4, 5})});
    const std::string page2 = handPage({handRecord(s.portal, {0, 1, 2, 3, 4, 5})});
    s.bytes = handFile({page1, page2});
    // 8 bytes of magic and page count, two 4-byte page sizes, both pages, then 4 bytes of checksum
    // and 4 of footer magic.
    s.footerEnd = 8 + 8 + page1.size() + page2.size() + 4 + 4;
    return s;
}

TEST(BinaryCookies, ReadsHandAssembledFileAndWritesItBackByteForByte) {
    const Sample s = sample();
    std::string error;
    const auto jar = parseBinaryCookies(s.bytes, &error);
    ASSERT_TRUE(jar) << error;
    ASSERT_EQ(jar->pages.size(), 2u);
    EXPECT_THAT(jar->pages[0].cookies, testing::ElementsAre(s.session, s.tracker));
    EXPECT_THAT(jar->pages[1].cookies, testing::ElementsAre(s.portal));
    EXPECT_EQ(jar->pages[1].cookies[0].port, 8443);
    EXPECT_EQ(jar->pages[0].cookies[0].expires, 820000000.5);
    EXPECT_EQ(jar->metadata, kMetadata);
    EXPECT_TRUE(jar->checksumMatches);
    EXPECT_EQ(jar->cookieCount(), 3u);

    const auto written = serializeBinaryCookies(*jar, &error);
    ASSERT_TRUE(written) << error;
    // Equal bytes mean the writer kept the string layout order, the port, the flags, the checksum
    // and the metadata exactly as read.
    EXPECT_EQ(*written, s.bytes);
}

TEST(BinaryCookies, StringsMayLieInAnyOrderWithinTheRecord) {
    BinaryCookie c = cookie("shuffled.test", "name", "value");
    c.comment = "note";
    // The layout order is value, comment, path, name, domain. commentURL is left out, so its
    // offset is 0, and it must read back as the empty string the cookie holds.
    const auto jar = parseBinaryCookies(handFile({handPage({handRecord(c, {5, 0, 4, 3, 2})})}));
    ASSERT_TRUE(jar);
    ASSERT_EQ(jar->cookieCount(), 1u);
    EXPECT_EQ(jar->pages[0].cookies[0], c);
}

// Older stores end right after the footer magic, or after the length word
// with nothing behind it.
TEST(BinaryCookies, OlderEndingsWithoutPolicyListAreRead) {
    const Sample s = sample();
    // The first cut ends at the footer magic. The second keeps the policy length word (22) but
    // none of the 22 bytes it announces.
    for (std::size_t end : {s.footerEnd, s.footerEnd + 4}) {
        const std::string bytes = s.bytes.substr(0, end);
        const auto jar = parseBinaryCookies(bytes);
        ASSERT_TRUE(jar) << end;
        EXPECT_EQ(jar->cookieCount(), 3u);
        EXPECT_TRUE(jar->metadata.empty());
    }
}

TEST(BinaryCookies, EveryCutShortFileIsRefused) {
    const Sample s = sample();
    // Every prefix from empty up to one byte short of the whole file is tried; each refusal must
    // carry a reason.
    for (std::size_t length = 0; length < s.bytes.size(); ++length) {
        // The older endings, read above, and a stub shorter than a length word.
        if (length >= s.footerEnd && length <= s.footerEnd + 4) continue;
        std::string error;
        EXPECT_FALSE(parseBinaryCookies(s.bytes.substr(0, length), &error)) << "length " << length;
        EXPECT_FALSE(error.empty());
    }
}

TEST(BinaryCookies, DamagedSizesAndOffsetsAreRefused) {
    const Sample s = sample();
    // Pages begin after the magic, the page count and the two page-size words.
    const std::size_t page1 = 8 + 8;           // first page start
    // The page header and count take 8 bytes, the two record offsets 8, and the closing zero word
    // 4.
    const std::size_t record1 = page1 + 8 + 8 + 4;  // first record start (two offsets)
    struct Damage {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    // Record fields sit at fixed positions from record1: size at 0, version 4, flags 8, port flag
    // 12, then domain, name, path and value offsets at 16, 20, 24 and 28.
    const Damage damages[] = {
        {"magic", 0, "COOK"},
        {"page count", 4, be32(3)},
        {"page count huge", 4, be32(0xFFFFFFFF)},
        {"page size", 8, be32(0x7FFFFFFF)},
        {"page header", page1, std::string("\x00\x00\x02\x00", 4)},
        {"cookie count", page1 + 4, le32(1000)},
        {"cookie offset past the page", page1 + 8, le32(5000)},
        {"cookie offset inside the table", page1 + 8, le32(4)},
        {"record size past the page", record1, le32(100000)},
        {"record size below its fields", record1, le32(20)},
        {"domain offset past the record", record1 + 16, le32(5000)},
        {"name offset inside the fields", record1 + 20, le32(8)},
        {"value offset missing", record1 + 28, le32(0)},
        {"footer", s.footerEnd - 4, "\x07\x17\x20\x06"},
        {"policy length", s.footerEnd, be32(1000)},
    };
    for (const Damage& d : damages) {
        std::string bytes = s.bytes;
        // Each damage is applied to a fresh copy of the intact bytes, so every entry tests one
        // fault on its own.
        bytes.replace(d.at, d.bytes.size(), d.bytes);
        std::string error;
        EXPECT_FALSE(parseBinaryCookies(bytes, &error)) << d.what;
        EXPECT_FALSE(error.empty()) << d.what;
    }

    // A string whose terminator is gone runs into the end of the record.
    BinaryCookie c = cookie("a.test", "n", "v");
    std::string record = handRecord(c, {2, 3, 4, 5});
    // Overwrites the terminator of the last string laid out, the value.
    record.back() = 'x';
    EXPECT_FALSE(parseBinaryCookies(handFile({handPage({record})})));
}

TEST(BinaryCookies, WrongChecksumIsReportedNotRefused) {
    Sample s = sample();
    // footerEnd - 8 is the first byte of the checksum word; flipping one bit leaves the pages
    // readable but the sum wrong.
    s.bytes[s.footerEnd - 8] ^= 0x40;
    const auto jar = parseBinaryCookies(s.bytes);
    ASSERT_TRUE(jar);
    EXPECT_FALSE(jar->checksumMatches);
    EXPECT_EQ(jar->cookieCount(), 3u);
    // Rewriting gives the right checksum again.
    const auto again = parseBinaryCookies(*serializeBinaryCookies(*jar));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->checksumMatches);
}

TEST(BinaryCookies, WriterGroupsByDomainAndRoundTrips) {
    std::vector<BinaryCookie> cookies = {cookie("a.test", "1"), cookie("b.test", "2"), cookie("a.test", "3"),
                                         cookie(".a.test", "4")};
    // A port of 0 is present and distinct from no port; the record still carries the extra two
    // bytes.
    cookies[1].port = 0;
    cookies[2].flags = 0xFFFFFFFF;  // unknown bits are kept
    // An extreme negative expiry must come back as the same double.
    cookies[3].expires = -1.0e300;
    const BinaryCookieJar jar = browsers::binaryCookieJarFromCookies(cookies);
    // "a.test" and ".a.test" are different domains, so four cookies over three domains make three
    // pages, and page 0 holds both "a.test" cookies.
    ASSERT_EQ(jar.pages.size(), 3u);
    EXPECT_EQ(jar.pages[0].cookies.size(), 2u);

    const auto bytes = serializeBinaryCookies(jar);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 8), "cook" + be32(3));
    const auto back = parseBinaryCookies(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pages, jar.pages);
    EXPECT_TRUE(back->checksumMatches);
    // No policy list was read, so the default one is written.
    const auto policy = platform::plistFromBytes(back->metadata);
    ASSERT_TRUE(policy);
    ASSERT_TRUE(policy->find("NSHTTPCookieAcceptPolicy"));
    EXPECT_EQ(policy->find("NSHTTPCookieAcceptPolicy")->toInt(), 2);

    // An empty jar is a valid file too.
    const auto empty = parseBinaryCookies(*serializeBinaryCookies(BinaryCookieJar{}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->cookieCount(), 0u);
}

TEST(BinaryCookies, RemovingCookiesDropsPagesLeftEmpty) {
    BinaryCookieJar jar = browsers::binaryCookieJarFromCookies(
        {cookie("a.test", "1"), cookie("b.test", "2"), cookie("a.test", "3")});
    // The predicate matches the only "b.test" cookie and "a.test"'s "3"; the return value is the
    // number removed.
    EXPECT_EQ(jar.removeCookiesIf([](const BinaryCookie& c) { return c.domain == "b.test" || c.name == "3"; }), 2u);
    // The "b.test" page is left with no cookies and is dropped, so only the "a.test" page with "1"
    // remains.
    ASSERT_EQ(jar.pages.size(), 1u);
    EXPECT_EQ(jar.allCookies().size(), 1u);
    EXPECT_EQ(jar.allCookies()[0].name, "1");
}

TEST(BinaryCookies, FilesAreReadWithoutLinksAndWrittenWhole) {
    const fs::path file = testenv::home() / "Library/Cookies/Cookies.binarycookies";
    EXPECT_EQ(browsers::sharedCookieStorageFile(), file);
    fs::create_directories(file.parent_path());
    const Sample s = sample();
    testenv::writeFile(file, s.bytes);
    ::chmod(file.c_str(), 0600);

    auto jar = browsers::readBinaryCookiesFile(file);
    ASSERT_TRUE(jar);
    jar->removeCookiesIf([](const BinaryCookie& c) { return c.name == "id"; });
    ASSERT_TRUE(browsers::writeBinaryCookiesFile(file, *jar));
    const auto back = browsers::readBinaryCookiesFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cookieCount(), 2u);
    EXPECT_EQ(back->metadata, kMetadata);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    // A cookie that cannot be written leaves the file as it was.
    const std::string before = testenv::readFile(file);
    BinaryCookieJar bad = *back;
    // A NUL inside a value cannot be stored in a NUL-terminated string, so the writer refuses and
    // the file on disk keeps its previous bytes.
    bad.pages[0].cookies[0].value = std::string("a\0b", 3);
    std::string error;
    EXPECT_FALSE(browsers::writeBinaryCookiesFile(file, bad, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(testenv::readFile(file), before);

    // A link is not read through.
    const fs::path link = testenv::scratch() / "link.binarycookies";
    fs::create_symlink(file, link);
    EXPECT_FALSE(browsers::readBinaryCookiesFile(link));
    EXPECT_FALSE(browsers::readBinaryCookiesFile(testenv::scratch() / "missing.binarycookies"));
    // A link, a missing file and a folder are each refused.
    EXPECT_FALSE(browsers::readBinaryCookiesFile(testenv::scratch()));
    // Why, in the lower case every reason is told in.
    const std::pair<fs::path, std::string> reasons[] = {
        {link, "cannot open: too many levels of symbolic links"},
        {testenv::scratch() / "missing.binarycookies", "cannot open: no such file or directory"},
    };
    for (const auto& [path, reason] : reasons) {
        error.clear();
        EXPECT_FALSE(browsers::readBinaryCookiesFile(path, &error));
        EXPECT_EQ(error, reason);
    }
}

}  // namespace

// A page that claims far more cookies than its bytes could hold (a sparse
// file, a few KB on disk) is refused before anything is reserved for them.
// Read in a child under an address-space limit far below what the claim would
// take: the read ends in a refusal with a reason, never in the end of the
// program.
TEST(BinaryCookies, HugeCookieCountIsRefusedBeforeAnythingIsReserved) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under an address-space limit";
#else
    const fs::path file = testenv::scratch() / "Cookies.binarycookies";
    // A 16 MiB page, nearly all of it a hole in the file.
    const std::uint32_t pageSize = 16u << 20;
    std::string head = "cook" + be32(1) + be32(pageSize);
    // The count claims one offset word for every 4 bytes after the page's 12 bytes of header,
    // count and closing word: (16777216 - 12) / 4 = 4194301 cookies.
    head += std::string("\x00\x00\x01\x00", 4) + le32((pageSize - 12) / 4);
    // A zero checksum and the footer magic, written right after the page.
    const std::string tail = be32(0) + std::string("\x07\x17\x20\x05", 4);
    {
        const int fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Truncating to the full length makes a sparse file; only the head and tail are actually
        // written.
        ASSERT_EQ(::ftruncate(fd, off_t(12 + pageSize + tail.size())), 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), off_t(12 + pageSize)), ssize_t(tail.size()));
        ::close(fd);
    }
    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        // The first field of statm is the process's total program size in pages.
        statm >> pages;
    }
    ASSERT_GT(pages, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room to read the file, nowhere near room for millions of cookies.
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (384ull << 20);
        const rlimit cap{limit, limit};
        // Exit code 3 marks a limit that could not be set, and fails the parent's check.
        if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(3);
        std::string error;
        const auto jar = browsers::readBinaryCookiesFile(file, &error);
        ::_exit(!jar && !error.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WTERMSIG is read only for the failure message, when the child did not exit normally.
    ASSERT_TRUE(WIFEXITED(status)) << "the reader was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
