/*
 * Tests a property-list library end to end: typed reads from values, date conversion against the
 * system clock, round trips through the XML and binary encodings, rejection of malformed input,
 * and file writes that replace the target whole and clean up what killed writes left. Helpers in
 * the anonymous namespace build sample values, assemble binary plists byte by byte, list folder
 * contents in sorted order and run python3 as a second reader of written files. File tests work
 * inside the folder from testenv::scratch(), and the reading tests also use fixture files from
 * another writer.
 */
#include "PlistValue.h"
#include "PlistPrinting.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <iomanip>
#include <ostream>
#include <limits>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so posix_spawnp can hand python3 the test process's own environment, including PATH.
extern char** environ;

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Fixture folder taken from the build-time OSTRELLE_FIXTURES_DIR; the reading test expects
// foreign.xml and foreign.bplist in it.
const fs::path kFixtures = fs::path(OSTRELLE_FIXTURES_DIR) / "plist";

// Each int is cut to its low 8 bits by the uint8_t cast, so callers pass values from 0 to 0xff,
// e.g. {0, 1, 0xfe, 0xff}.
PlistData bytesOf(std::initializer_list<int> values)
{
    PlistData d;
    for (int v : values)
        d.push_back(std::uint8_t(v));
    return d;
}

// Builds `levels` arrays each holding the next, innermost empty: nested(1) is [] and nested(3) is
// [[[]]]; levels of 1 or less still give one empty array.
PlistValue nested(int levels)
{
    PlistValue v = PlistArray{};
    for (int k = 1; k < levels; ++k) {
        PlistArray outer;
        // v is moved into the new outer array before being replaced by it, so each round adds
        // exactly one level without copying the whole tree.
        outer.push_back(std::move(v));
        v = std::move(outer);
    }
    return v;
}

// Every kind of value, with dates in whole seconds (XML keeps no fraction).
PlistValue sample()
{
    // Every byte value 0 to 255 appears once, so the data encoding in both formats is checked for
    // all bytes.
    PlistData all;
    for (int k = 0; k < 256; ++k)
        all.push_back(std::uint8_t(k));
    // Keys pick edges: int32Min minus one needs more than 32 bits, uint64Max lies past the signed
    // 64-bit range, wholeReal must stay a real rather than become an integer, and dates sit on
    // both sides of the reference date.
    return PlistDict{
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"minusOne", -1},
        {"int32Min", std::int64_t(std::numeric_limits<std::int32_t>::min()) - 1},
        {"big", std::int64_t(1) << 40},
        {"int64Max", std::numeric_limits<std::int64_t>::max()},
        {"int64Min", std::numeric_limits<std::int64_t>::min()},
        {"uint64Max", std::numeric_limits<std::uint64_t>::max()},
        {"tenth", 0.1},
        {"huge", 1e300},
        {"tiny", -2.5e-300},
        {"wholeReal", 3.0},
        {"ascii", "plain"},
        {"unicode", "Gr\u00fc\u00dfe \u6771\u4eac \U0001F389"},
        {"markup", "a<b & c>d \"q\" 'r'"},
        {"emptyString", ""},
        {"date", PlistDate{700000000}},
        {"before1970", PlistDate{-978393600}},
        {"late", PlistDate{2000000000}},
        {"data", all},
        {"emptyData", PlistData{}},
        {"emptyArray", PlistArray{}},
        {"emptyDict", PlistDict{}},
        {"\u00fcnicode key", 1},
        {"list", PlistArray{1, "two", 3.5, PlistArray{PlistDict{{"deep", PlistArray{true}}}}}},
        {"dict", PlistDict{{"inner", PlistDict{{"x", -5}, {"y", PlistArray{}}}}}},
    };
}

// --- python3 as an independent reader ---------------------------------------

bool plistHavePython()
{
    // When PATH is unset, the common binary folders are searched instead.
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= lets an empty last entry (PATH ending in ':') be checked too; an empty entry gives
    // the bare name python3, looked up in the current folder.
    while (start <= dirs.size()) {
        // find gives npos when no colon remains, and min clamps that to the string end; for
        // "/a:/b" the first round takes "/a", start becomes 3, the second takes "/b", and start
        // becomes 6, ending the loop.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "python3";
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs python3 -c `script` args... and answers its exit status and output.
std::pair<int, std::string> plistRunPython(const std::string& script, const std::vector<std::string>& args)
{
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action below still gives the child
    // its stdout, since the duplicated descriptor does not inherit the flag.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {-1, {}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout is captured; python3's stderr goes wherever the test's own stderr goes.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<std::string> argv{"python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    // posix_spawnp needs a null-terminated array of mutable char pointers; they point into argv's
    // strings, which stay alive until the call returns.
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, "python3", &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        // Reads until end of file, retrying reads interrupted by a signal; any other read error
        // ends the loop with what was gathered so far.
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out.append(buffer, std::size_t(n));
    }
    ::close(fds[0]);
    // A failed spawn started no child, so there is nothing to wait for and -1 reports the failure.
    if (rc != 0)
        return {-1, {}};
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code, so -1 is reported for it as well.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Sorting makes the result comparable with expected lists regardless of directory order; hidden
// entries are included, which the cleanup tests depend on.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// --- hand-made binary plists ------------------------------------------------

std::string bigEndian(std::uint64_t v, int width)
{
    // Writes the low `width` bytes of v, most significant first: bigEndian(0x0102, 4) gives 00 00
    // 01 02.
    std::string out;
    for (int k = width - 1; k >= 0; --k)
        out.push_back(char((v >> (8 * k)) & 0xFF));
    return out;
}

// A count under 15 fits in the low bits of the marker byte; larger counts go after a two-byte
// prefix as an 8-byte big-endian count, then each reference follows in refSize bytes.
std::string plistArrayObject(const std::vector<std::uint64_t>& refs, int refSize)
{
    std::string o;
    if (refs.size() < 15)
        o.push_back(char(0xA0 | refs.size()));
    else
        o += "\xAF\x13" + bigEndian(refs.size(), 8);
    for (auto r : refs)
        o += bigEndian(r, refSize);
    return o;
}

// Lays out a binary plist: magic, the objects back to back, a table of 4-byte offsets, then a
// 32-byte trailer of six zero bytes, offset width, reference width, object count, top object index
// and table position. top defaults to the first object.
std::string bplist(const std::vector<std::string>& objects, int refSize, std::uint64_t top = 0)
{
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    const std::uint64_t table = out.size();
    for (auto off : offsets)
        out += bigEndian(off, 4);
    out += std::string(6, '\0');
    out.push_back(char(4));
    out.push_back(char(refSize));
    out += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(PlistValue, TypedReadsFollowNumberRules)
{
    // Each case gives a value and what toBool(true), toInt(99), toReal(9.5) and toString("fb")
    // must return, the arguments being the fallbacks.
    struct Case {
        PlistValue value;
        bool b;
        std::int64_t i;
        double r;
        std::string s;
    };
    // Reals truncate toward zero (-2.75 gives -2), reals beyond the int64 range clamp to its
    // maximum, and strings, null and arrays give the fallbacks for every numeric read, even a
    // string holding digits.
    const Case cases[] = {
        {true, true, 1, 1.0, "fb"},
        {false, false, 0, 0.0, "fb"},
        {PlistValue(7), true, 7, 7.0, "fb"},
        {PlistValue(0), false, 0, 0.0, "fb"},
        {PlistValue(-2.75), true, -2, -2.75, "fb"},
        {PlistValue(1e30), true, std::numeric_limits<std::int64_t>::max(), 1e30, "fb"},
        {PlistValue("12"), true, 99, 9.5, "12"},  // a string is not a number: fallbacks
        {PlistValue(), true, 99, 9.5, "fb"},
        {PlistValue(PlistArray{}), true, 99, 9.5, "fb"},
    };
    for (const auto& c : cases) {
        // The type number tags any failure with the case it came from.
        SCOPED_TRACE(int(c.value.type()));
        EXPECT_EQ(c.value.toBool(true), c.b);
        EXPECT_EQ(c.value.toInt(99), c.i);
        EXPECT_DOUBLE_EQ(c.value.toReal(9.5), c.r);
        EXPECT_EQ(c.value.toString("fb"), c.s);
    }
    EXPECT_FALSE(PlistValue(0.0).toBool(true));
    // An unsigned 2^63 reads back as the same 64 bits taken as signed, not clamped to the int64
    // maximum.
    EXPECT_EQ(PlistValue(std::uint64_t(1) << 63).toInt(), std::numeric_limits<std::int64_t>::min());
}

// find gives a pointer into the dictionary, so writing through it changes the stored value; on
// arrays and strings it gives null instead of searching.
TEST(PlistValue, FindAndContainsOnlyOnDictionaries)
{
    PlistValue v = PlistDict{{"a", 1}, {"b", PlistDict{{"c", "x"}}}};
    ASSERT_NE(v.find("b"), nullptr);
    EXPECT_EQ(v.find("b")->find("c")->toString(), "x");
    EXPECT_FALSE(v.contains("z"));
    *v.find("a") = 5;
    EXPECT_EQ(v.find("a")->toInt(), 5);
    EXPECT_EQ(PlistValue(PlistArray{1}).find("a"), nullptr);
    EXPECT_EQ(PlistValue("a").find("a"), nullptr);
}

TEST(PlistDate, ConvertsToAndFromSystemClock)
{
    using namespace std::chrono;
    // The Unix epoch is 978307200 seconds before the reference date, so converting it gives the
    // negative of that count.
    EXPECT_DOUBLE_EQ(PlistDate::fromSystemTime(system_clock::time_point{}).secondsSinceReferenceDate, -978307200.0);
    const PlistDate reference{0};
    EXPECT_EQ(duration_cast<seconds>(reference.toSystemTime().time_since_epoch()).count(), 978307200);
    const auto now = time_point_cast<microseconds>(system_clock::now());
    const auto back = PlistDate::fromSystemTime(now).toSystemTime();
    // A clock time at microsecond precision must come back within one microsecond after a round
    // trip through the date's seconds.
    EXPECT_LT(std::abs(duration_cast<microseconds>(back - now).count()), 2);
    // Far outside the clock's range: clamped, never undefined.
    EXPECT_GT(PlistDate{1e300}.toSystemTime(), system_clock::time_point{});
    EXPECT_LT(PlistDate{-1e300}.toSystemTime(), system_clock::time_point{});
}

// Both encodings must return a value equal to the sample; the binary one begins with its magic and
// the XML one must not.
TEST(PlistRoundTrip, EveryTypeThroughXmlAndBinary)
{
    const PlistValue value = sample();
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        SCOPED_TRACE(format == PlistFormat::Xml ? "xml" : "binary");
        const std::string bytes = plistToBytes(value, format);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.starts_with("bplist00"), format == PlistFormat::Binary);
        PlistError error;
        const auto back = plistFromBytes(bytes, &error);
        ASSERT_TRUE(back) << error.message;
        EXPECT_EQ(*back, value);
        EXPECT_TRUE(back->find("wholeReal")->isReal());
        // uint64Max comes back as the same bits, which toInt reads as -1.
        EXPECT_EQ(back->find("uint64Max")->toInt(), -1);
    }
}

TEST(PlistRoundTrip, TopLevelScalars)
{
    const PlistValue scalars[] = {PlistValue(-42), PlistValue("solo \u00e9"), PlistValue(2.5), PlistValue(true),
                                  PlistValue(PlistDate{86400}), PlistValue(bytesOf({0, 1, 2}))};
    for (const auto& v : scalars)
        for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
            const auto back = plistFromBytes(plistToBytes(v, format));
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, v);
        }
}

// Binary dates must come back bit for bit, since EXPECT_EQ on doubles allows no rounding.
TEST(PlistRoundTrip, BinaryKeepsDatesExactly)
{
    // Fractions on both sides of the reference date, sub-microseconds, and
    // dates far past what 32-bit seconds hold (the platform's distant past
    // and future among them).
    const double seconds[] = {-0.75, -4.75, 12.125, 0.1234567891, 700000000.000001, -2147483649.5,
                              63113904000.0, -63113904000.0, 252423993599.5};
    for (double s : seconds) {
        SCOPED_TRACE(s);
        const auto back = plistFromBytes(plistToBytes(PlistArray{PlistDate{s}}, PlistFormat::Binary));
        ASSERT_TRUE(back && back->array() && back->array()->at(0).date());
        EXPECT_EQ(back->array()->at(0).date()->secondsSinceReferenceDate, s);
    }
}

// XML keeps whole seconds only, so every date here is whole, including ones before the reference
// date and far past it.
TEST(PlistRoundTrip, XmlKeepsDatesToTheSecond)
{
    const double seconds[] = {0, -1, 3000000000.0, 63113904000.0, -31622400.0};
    for (double s : seconds) {
        SCOPED_TRACE(s);
        const auto back = plistFromBytes(plistToBytes(PlistArray{PlistDate{s}}, PlistFormat::Xml));
        ASSERT_TRUE(back && back->array() && back->array()->at(0).date());
        EXPECT_EQ(back->array()->at(0).date()->secondsSinceReferenceDate, s);
    }
    // 63113904000 seconds after the reference date must print as the start of year 4001.
    EXPECT_NE(plistToBytes(PlistDate{63113904000.0}, PlistFormat::Xml).find("<date>4001-01-01T00:00:00Z</date>"),
              std::string::npos);
}

// A UID is a dictionary whose only key is CF$UID holding an integer; an extra key or a string
// value there must not read as a UID.
TEST(PlistRoundTrip, UidsSurviveBothFormats)
{
    const PlistValue value = PlistDict{{"ref", PlistValue::makeUid(7)}, {"list", PlistArray{PlistValue::makeUid(0)}}};
    EXPECT_EQ(value.find("ref")->uidValue(), 7u);
    EXPECT_FALSE(PlistValue(PlistDict{{"CF$UID", 1}, {"other", 2}}).uidValue());
    EXPECT_FALSE(PlistValue(PlistDict{{"CF$UID", "1"}}).uidValue());
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        const auto back = plistFromBytes(plistToBytes(value, format));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, value);
    }
}

// 512 levels must both write and read in each format, while one more level makes the writer return
// an empty string.
TEST(PlistRoundTrip, NestingUpTo512LevelsButNoDeeper)
{
    const PlistValue deepest = nested(512);
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        const std::string bytes = plistToBytes(deepest, format);
        ASSERT_FALSE(bytes.empty());
        const auto back = plistFromBytes(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, deepest);
        EXPECT_EQ(plistToBytes(nested(513), format), "");
    }
}

// Each value below must fail in both encodings and in plistToFile, which must also give a reason
// and leave the existing target as it was.
TEST(PlistWrite, UnwritableValuesGiveNothing)
{
    const struct {
        const char* name;
        PlistValue value;
    } cases[] = {
        {"null", PlistValue()},
        {"null in array", PlistArray{1, PlistValue()}},
        {"null in dict", PlistDict{{"a", PlistDict{{"b", PlistValue()}}}}},
        {"invalid utf-8", PlistArray{std::string("bad \xC3\x28")}},
        {"NUL in string", PlistArray{std::string("a\0b", 3)}},
        {"invalid key", PlistDict{{std::string("\xFF"), 1}}},
        {"date past the year 9999", PlistArray{PlistDate{252423993600.0}}},
        {"date before the year 1", PlistArray{PlistDate{-63113904001.0}}},
        {"date not a number", PlistArray{PlistDate{std::nan("")}}},
        {"too deep", nested(600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plistToBytes(c.value, PlistFormat::Xml), "");
        EXPECT_EQ(plistToBytes(c.value, PlistFormat::Binary), "");
        // The target is rewritten with "before" each round, so a failed write that touched it
        // would show on every case.
        const fs::path target = testenv::scratch() / "target.plist";
        testenv::writeFile(target, "before");
        PlistError error;
        EXPECT_FALSE(plistToFile(c.value, target, PlistFormat::Binary, &error));
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(testenv::readFile(target), "before");
    }
}

// The fixtures were written elsewhere, so this checks reading against a writer other than this
// library.
TEST(PlistRead, FilesFromAnotherWriter)
{
    const PlistValue expected = PlistDict{
        {"name", "Ostrelle \u2713 Gr\u00fc\u00dfe \U0001F389"},
        {"count", 42},
        {"negative", -7},
        {"big", (std::int64_t(1) << 40) + 1},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 0.1},
        {"enabled", true},
        {"disabled", false},
        {"blob", bytesOf({0, 1, 0xfe, 0xff})},
        {"empty", ""},
        {"when", PlistDate{700000000}},
        {"old", PlistDate{-978393600}},
        {"far", PlistDate{63113904000.0}},
        {"escape", "a<b & c>d \"q\""},
        {"list", PlistArray{1, "two", PlistArray{}, PlistDict{}}},
        {"nested", PlistDict{{"deeper", PlistDict{{"deepest", PlistArray{true}}}}}},
    };
    PlistError error;
    const auto xml = plistFromFile(kFixtures / "foreign.xml", &error);
    ASSERT_TRUE(xml) << error.message;
    EXPECT_EQ(*xml, expected);

    const auto binary = plistFromFile(kFixtures / "foreign.bplist", &error);
    ASSERT_TRUE(binary) << error.message;
    // The binary fixture holds two extra dates with fractions, which the XML fixture can't keep,
    // so they are added only to the binary expectation.
    PlistValue binaryExpected = expected;
    (*binaryExpected.dict())["fraction"] = PlistDate{-0.75};
    (*binaryExpected.dict())["precise"] = PlistDate{12.125};
    EXPECT_EQ(*binary, binaryExpected);
}

TEST(PlistRead, BadInputGivesReasonNotCrash)
{
    const std::string good = plistToBytes(sample(), PlistFormat::Binary);
    // The last offset-table entry sits just before the 32-byte trailer; overwriting the only entry
    // there points the single object far past the file's end.
    std::string badOffset = bplist({plistArrayObject({}, 1)}, 1);
    badOffset.replace(badOffset.size() - 32 - 4, 4, bigEndian(0x7FFFFFF0, 4));
    // Each array refers to the next, giving 100001 objects nested far past the 512-level limit;
    // 4-byte references are needed since the indices exceed one byte.
    std::vector<std::string> deepChain;
    for (std::uint64_t k = 0; k < 100000; ++k)
        deepChain.push_back(plistArrayObject({k + 1}, 4));
    deepChain.push_back(plistArrayObject({}, 4));
    // 65 objects in the file, but following references naively would visit 2^64 values, so a
    // reader must not expand shared objects blindly.
    std::vector<std::string> doubling;  // each array holds the next one twice
    for (std::uint64_t k = 0; k < 64; ++k)
        doubling.push_back(plistArrayObject({k + 1, k + 1}, 1));
    doubling.push_back(plistArrayObject({}, 1));
    std::string deepXml = "<plist version=\"1.0\">";
    for (int k = 0; k < 100000; ++k)
        deepXml += "<array>";
    for (int k = 0; k < 100000; ++k)
        deepXml += "</array>";
    deepXml += "</plist>";

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", "this is not a property list at all"},
        {"random bytes", std::string("\x00\xFF\x13\x37\x80\x7F", 6)},
        {"magic only", "bplist00"},
        {"other binary version", "bplist15" + std::string(40, '\0')},
        {"truncated binary", good.substr(0, good.size() / 2)},
        {"binary without trailer end", good.substr(0, good.size() - 1)},
        {"html", "<html><body><p>hello</p></body></html>"},
        {"xml that is not a plist", "<?xml version=\"1.0\"?><catalog><book id=\"1\"/></catalog>"},
        {"unterminated xml", "<plist version=\"1.0\"><dict><key>a</key><string>x</string>"},
        {"mismatched tags", "<plist version=\"1.0\"><array><string>x</array></string></plist>"},
        {"unterminated comment", "<plist><!-- <array></plist>"},
        {"binary cycle", bplist({plistArrayObject({0}, 1)}, 1)},
        {"binary reference out of range", bplist({plistArrayObject({5}, 1)}, 1)},
        {"binary offset out of range", badOffset},
        {"binary top out of range", bplist({plistArrayObject({}, 1)}, 1, 3)},
        {"binary nested 100000 deep", bplist(deepChain, 4)},
        {"binary expanding to 2^64 values", bplist(doubling, 1)},
        {"xml nested 100000 deep", deepXml},
    };
    // Each damaged input must fail with a message, and must fail just the same when no error
    // object is passed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlistError error;
        EXPECT_FALSE(plistFromBytes(c.bytes, &error));
        EXPECT_FALSE(error.message.empty());
        EXPECT_FALSE(plistFromBytes(c.bytes));  // the error is optional
    }
}

// Every prefix of both encodings is fed in; a prefix may parse, but one that is rejected must say
// why.
TEST(PlistRead, EveryTruncationAndByteDamageIsSurvived)
{
    const std::string binary = plistToBytes(sample(), PlistFormat::Binary);
    const std::string xml = plistToBytes(sample(), PlistFormat::Xml);
    for (const std::string* bytes : {&binary, &xml}) {
        for (std::size_t n = 0; n < bytes->size(); ++n) {
            PlistError error;
            if (!plistFromBytes(bytes->substr(0, n), &error)) {
                EXPECT_FALSE(error.message.empty());
            }
        }
    }
    // Each byte of the binary form is replaced by five values in turn; at least one damaged copy
    // must be rejected so the loop is not vacuous.
    int rejected = 0;
    for (std::size_t at = 0; at < binary.size(); ++at)
        for (unsigned char replacement : {0x00, 0x0F, 0x7F, 0xAF, 0xFF}) {
            std::string damaged = binary;
            damaged[at] = char(replacement);
            PlistError error;
            if (!plistFromBytes(damaged, &error)) {
                ++rejected;
                EXPECT_FALSE(error.message.empty());
            }
        }
    EXPECT_GT(rejected, 0);
}

TEST(PlistRead, FileErrorsAreReported)
{
    PlistError error;
    EXPECT_FALSE(plistFromFile(testenv::scratch() / "missing.plist", &error));
    // The message for a missing file must name it.
    EXPECT_NE(error.message.find("missing.plist"), std::string::npos);

    error = {};
    EXPECT_FALSE(plistFromFile(testenv::scratch(), &error));
    EXPECT_FALSE(error.message.empty());

    // A FIFO where the file should be must not block the reader.
    const fs::path fifo = testenv::scratch() / "fifo.plist";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    error = {};
    EXPECT_FALSE(plistFromFile(fifo, &error));
    EXPECT_FALSE(error.message.empty());
}

// Replacing an XML file with a binary one must keep the file's 0600 permissions and leave nothing
// else in the folder, no temporary file and no writing folder.
TEST(PlistFile, WritesWholeAndReplacesTarget)
{
    const fs::path folder = testenv::scratch() / "prefs";
    fs::create_directories(folder);
    const fs::path target = folder / "com.example.test.plist";
    PlistError error;
    ASSERT_TRUE(plistToFile(sample(), target, PlistFormat::Xml, &error)) << error.message;
    EXPECT_EQ(*plistFromFile(target), sample());

    ::chmod(target.c_str(), 0600);
    const PlistValue changed = PlistDict{{"changed", true}};
    ASSERT_TRUE(plistToFile(changed, target, PlistFormat::Binary, &error)) << error.message;
    EXPECT_EQ(*plistFromFile(target), changed);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"com.example.test.plist"});
}

TEST(PlistFile, FailureLeavesTargetAndNoTemporaryFile)
{
    const fs::path folder = testenv::scratch() / "out";
    // A folder sits at the target path, so the final rename can't replace it.
    fs::create_directories(folder / "taken.plist");
    testenv::writeFile(folder / "keep.plist", "original");
    PlistError error;

    // The target is a folder: rename fails after the temporary file was written.
    EXPECT_FALSE(plistToFile(sample(), folder / "taken.plist", PlistFormat::Binary, &error));
    EXPECT_FALSE(error.message.empty());
    EXPECT_TRUE(fs::is_directory(folder / "taken.plist"));

    error = {};
    EXPECT_FALSE(plistToFile(sample(), folder / "no-such-folder" / "x.plist", PlistFormat::Xml, &error));
    EXPECT_FALSE(error.message.empty());

    // A null value inside the array makes the write fail before anything touches keep.plist.
    EXPECT_FALSE(plistToFile(PlistArray{PlistValue()}, folder / "keep.plist", PlistFormat::Xml));
    EXPECT_EQ(testenv::readFile(folder / "keep.plist"), "original");
    // Only the two entries made above remain, so no failed write left a temporary file or writing
    // folder.
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"keep.plist", "taken.plist"}));
}

// The link itself is replaced by a regular file holding the new plist, while the file it pointed
// to keeps its content.
TEST(PlistFile, ReplacesALinkNotWhatItPointsTo)
{
    const fs::path real = testenv::scratch() / "real.plist";
    const fs::path link = testenv::scratch() / "link.plist";
    testenv::writeFile(real, "untouched");
    fs::create_symlink(real, link);
    ASSERT_TRUE(plistToFile(PlistDict{{"a", 1}}, link, PlistFormat::Xml));
    EXPECT_EQ(testenv::readFile(real), "untouched");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(plistFromFile(link)->find("a")->toInt(), 1);
}

// A write stopped by a kill leaves its temporary file in the program's own
// writing folder beside the target: only such files of ours go (the pattern,
// a regular file of the user's own with one name, no write still holding
// it). Everything else stays, and nothing beside the target is touched,
// whatever its name: a look-alike of a temporary file is the user's.
TEST(PlistFile, WhatAKilledWriteLeftIsRemovedAndNothingElse)
{
    // Leftovers live in the .General.plist.writing folder beside the target; Ab12Cd and the empty
    // zzzzzz must be removed, while the names in stay must survive.
    const fs::path folder = testenv::scratch() / "prefs";
    const fs::path target = folder / "General.plist";
    const fs::path writing = folder / ".General.plist.writing";
    testenv::writeFile(target, "settings");
    const fs::path victim = testenv::scratch() / "victim";
    testenv::writeFile(victim, "another file");
    testenv::writeFile(writing / ".General.plist.Ab12Cd", "half a write");
    testenv::writeFile(writing / ".General.plist.zzzzzz", "");
    // Survivors: a symlink, a hard link to another file, a locked file, suffixes too short or too
    // long, and a name built on another target.
    std::vector<std::string> stay = {".General.plist.Hl56Nk", ".General.plist.Lk78Mn", ".General.plist.Xy34Zw",
                                     ".General.plist.short",   ".General.plist.tooLong1", ".Other.plist.Ab12Cd"};
    fs::create_symlink(victim, writing / ".General.plist.Xy34Zw");
    fs::create_hard_link(victim, writing / ".General.plist.Hl56Nk");
    testenv::writeFile(writing / ".General.plist.short", "x");
    testenv::writeFile(writing / ".General.plist.tooLong1", "x");
    testenv::writeFile(writing / ".Other.plist.Ab12Cd", "x");
    // A write still going on holds its file locked.
    testenv::writeFile(writing / ".General.plist.Lk78Mn", "being written");
    // The exclusive flock stays held through the cleanup call, standing in for a write still going
    // on, and is released only after the checks.
    const int held = ::open((writing / ".General.plist.Lk78Mn").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Only root can hand a file to another user, so the test for other owners' files runs only
    // then.
    if (::geteuid() == 0) {
        testenv::writeFile(writing / ".General.plist.Ow90Pq", "someone else's");
        ASSERT_EQ(::chown((writing / ".General.plist.Ow90Pq").c_str(), 65534, 65534), 0);
        stay.push_back(".General.plist.Ow90Pq");
    }
    fs::create_directories(writing / ".General.plist.Dr12Fg");
    stay.push_back(".General.plist.Dr12Fg");
    // Sorted so it compares directly with filesIn's sorted list.
    std::sort(stay.begin(), stay.end());
    // The user's own files beside the target, named like temporary files.
    const std::vector<std::string> beside = {".General.plist.Ab12Cd", ".General.plist.Qr34St", ".General.plist.writing",
                                             "General.plist"};
    testenv::writeFile(folder / ".General.plist.Ab12Cd", "mine");
    testenv::writeFile(folder / ".General.plist.Qr34St", "");

    // Cleanup must touch nothing in the target's own folder, even files named exactly like
    // leftovers, nor the files that links point to.
    removeLeftoverTemporaryFiles(target);
    EXPECT_EQ(filesIn(writing), stay);
    EXPECT_EQ(filesIn(folder), beside);
    EXPECT_EQ(testenv::readFile(folder / ".General.plist.Ab12Cd"), "mine");
    EXPECT_EQ(testenv::readFile(victim), "another file");
    EXPECT_EQ(testenv::readFile(target), "settings");
    ::close(held);

    // Once only the killed writes' files were in it, the writing folder goes too.
    for (const std::string& name : stay) fs::remove(writing / name);
    testenv::writeFile(writing / ".General.plist.Ab12Cd", "half a write");
    removeLeftoverTemporaryFiles(target);
    EXPECT_FALSE(fs::exists(writing));
    EXPECT_EQ(testenv::readFile(folder / ".General.plist.Ab12Cd"), "mine");
}

// The writing folder is the program's: a link in its place, or a folder of
// another user's, is neither written through nor emptied.
TEST(PlistFile, AWritingFolderNotOursIsNotUsed)
{
    // A symlink stands where the writing folder would be; cleanup must not follow it, and a write
    // must fail rather than put its temporary file in the linked folder.
    const fs::path folder = testenv::scratch() / "prefs";
    const fs::path target = folder / "General.plist";
    const fs::path elsewhere = testenv::scratch() / "elsewhere";
    testenv::writeFile(elsewhere / ".General.plist.Ab12Cd", "not ours");
    fs::create_directories(folder);
    fs::create_directory_symlink(elsewhere, folder / ".General.plist.writing");

    removeLeftoverTemporaryFiles(target);
    EXPECT_EQ(testenv::readFile(elsewhere / ".General.plist.Ab12Cd"), "not ours");
    PlistError error;
    EXPECT_FALSE(writeFileAtomically(target, "new", &error));
    EXPECT_FALSE(error.message.empty());
    // No target is created and nothing new appears in the linked folder.
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(filesIn(elsewhere), std::vector<std::string>{".General.plist.Ab12Cd"});
}

// python3's plistlib reads the binary file, checking signed integers, a negative fractional date
// and a UID against another reader; the test is skipped when python3 can't be found.
TEST(PlistPython, IndependentReaderSeesSignedIntegersDatesAndUids)
{
    if (!plistHavePython())
        GTEST_SKIP() << "python3 is not installed";
    const fs::path file = testenv::scratch() / "check.plist";
    const PlistValue value = PlistDict{
        {"neg", -5},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"big", std::int64_t(1) << 40},
        {"date", PlistDate{-4.75}},
        {"text", "\u6771\u4eac \U0001F389"},
        {"uid", PlistValue::makeUid(3)},
    };
    ASSERT_TRUE(plistToFile(value, file, PlistFormat::Binary));
    // The script prints each value on one line; the date is given as seconds from the 2001-01-01
    // reference, and the UID as its type name and number.
    const std::string script = R"(
import plistlib, sys, datetime
p = plistlib.load(open(sys.argv[1], 'rb'))
ref = datetime.datetime(2001, 1, 1)
print(p['neg'], p['min'], p['big'], (p['date'] - ref).total_seconds(), p['text'],
      type(p['uid']).__name__, p['uid'].data)
)";
    const auto [status, out] = plistRunPython(script, {file.string()});
    ASSERT_EQ(status, 0);
    // The line must match exactly, including the trailing newline from print.
    EXPECT_EQ(out, "-5 -9223372036854775808 1099511627776 -4.75 \u6771\u4eac \U0001F389 UID 3\n");
}
