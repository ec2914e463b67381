/*
 * Tests the keyed archiver, which turns a PlistValue tree into an NSKeyedArchiver-style property
 * list of objects linked by UID references, and reads such archives back. Small helpers build
 * archives by hand: archiveTop wraps an $objects list with a $top root, and classObject and
 * arrayObject build the objects inside it. With these, the tests check the exact layout the
 * archiver writes, cross-check a written file with python3's plistlib, and read archives from
 * other writers. They also require malformed or damaged input to be refused with a message,
 * exercise the LeaveOut mode that drops unreadable members, and check that files are written
 * whole.
 */
#include "KeyedArchive.h"
#include "PlistPrinting.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <iomanip>
#include <limits>
#include <ostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed on to python3 so it runs with the test's PATH.
extern char** environ;

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Folder holding archives written by other tools, read by ReadsArchivesFromOtherWriters.
const fs::path kFixtures = fs::path(OSTRELLE_FIXTURES_DIR) / "plist";

// A UID is an archive reference: an index into $objects, where index 0 holds "$null".
PlistValue uid(std::uint64_t n) { return PlistValue::makeUid(n); }

// Builds a class description: $classname plus $classes, the chain from the class itself up to
// NSObject.
PlistValue classObject(const char* name, std::initializer_list<const char*> chain)
{
    PlistArray classes;
    for (const char* c : chain)
        classes.emplace_back(c);
    return PlistDict{{"$classname", name}, {"$classes", std::move(classes)}};
}

// Class objects as the archiver writes them, compared by value in the expected layouts.
const PlistValue kDictClass = classObject("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"});
const PlistValue kArrayClass = classObject("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"});
const PlistValue kDateClass = classObject("NSDate", {"NSDate", "NSObject"});

// Top-level archive dictionary; the root defaults to uid(1), the first object after "$null".
PlistValue archiveTop(PlistArray objects, PlistValue root = uid(1))
{
    return PlistDict{{"$archiver", "NSKeyedArchiver"},
                     {"$version", 100000},
                     {"$top", PlistDict{{"root", std::move(root)}}},
                     {"$objects", std::move(objects)}};
}

// An array object: member references under NS.objects and its class by index.
PlistValue arrayObject(PlistArray refs, std::uint64_t classUid)
{
    return PlistDict{{"NS.objects", std::move(refs)}, {"$class", uid(classUid)}};
}

// One value of every kind, with edge cases: the int64 limits, a whole-number real that must stay a
// real, empty string, data and collections, negative dates, a non-ASCII key, and a value "same"
// equal to a key, which lets equal strings share an entry.
PlistValue everything()
{
    return PlistDict{
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"negative", -42},
        {"int64Min", std::numeric_limits<std::int64_t>::min()},
        {"int64Max", std::numeric_limits<std::int64_t>::max()},
        {"big", std::int64_t(1) << 40},
        {"real", 0.1},
        {"wholeReal", 2.0},
        {"unicode", "Gr\u00fc\u00dfe \u6771\u4eac \U0001F389"},
        {"emptyString", ""},
        {"data", PlistData{0, 1, 0xfe, 0xff}},
        {"emptyData", PlistData{}},
        {"date", PlistDate{700000000.125}},
        {"distantFuture", PlistDate{63113904000.0}},
        {"beforeReference", PlistDate{-0.75}},
        {"emptyArray", PlistArray{}},
        {"emptyDict", PlistDict{}},
        {"\u00fcnicode key", "same"},
        {"same", "same"},
        {"nested", PlistArray{PlistDict{{"inner", PlistArray{1, PlistArray{}, PlistDict{{"x", "y"}}}}}}},
    };
}

// Looks for an executable python3 in each PATH entry, falling back to "/usr/bin:/bin" when PATH is
// unset.
bool havePython()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= also tries the empty entry after a trailing colon; for example "/a:" tries
    // "/a/python3", then "python3" relative to the working folder.
    while (start <= dirs.size()) {
        // The last entry has no colon, so find returns npos, which min clamps to the string's end.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "python3";
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs python3 -c `script` args... and answers its exit status and output.
std::pair<int, std::string> runPython(const std::string& script, const std::vector<std::string>& args)
{
    // Both ends are close-on-exec, so the child keeps only the stdout copy made by dup2. EOF then
    // arrives as soon as python3 exits.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {-1, {}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end; stderr is left as inherited.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<std::string> argv{"python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    // argv for posix_spawnp must be mutable char pointers ending in nullptr; they point into
    // argv's strings, which outlive the call.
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
        // Reads until EOF or an error, retrying only when a signal interrupts the read. The output
        // is drained before waitpid, so a full pipe cannot block the child.
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out.append(buffer, std::size_t(n));
    }
    ::close(fds[0]);
    // Spawning failed, so there is no child to wait for.
    if (rc != 0)
        return {-1, {}};
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1, just as a failed spawn does.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace

// Each value must archive to a binary plist (magic bplist00) and read back equal. Plain scalars
// work as roots too, as does uint64 max beyond the int64 range.
TEST(KeyedArchive, RoundTripsEveryType)
{
    const PlistValue values[] = {
        everything(),
        PlistValue("just a string"),
        PlistValue(-1),
        PlistValue(std::numeric_limits<std::uint64_t>::max()),
        PlistValue(PlistDate{-978307200.5}),
        PlistValue(PlistData{9, 8, 7}),
        PlistValue(PlistArray{}),
        PlistValue(PlistDict{}),
        PlistValue(PlistArray{"a", "a", PlistArray{"a"}}),
    };
    // Each archived value is read back; ASSERT stops at the first undecodable one, showing the
    // reader's message.
    for (const auto& value : values) {
        const std::string bytes = archiveToBytes(value);
        ASSERT_TRUE(bytes.starts_with("bplist00"));
        PlistError error;
        const auto back = unarchiveFromBytes(bytes, &error);
        ASSERT_TRUE(back) << error.message;
        EXPECT_EQ(*back, value);
    }
}

// Parses the archive as a plain plist and compares it to a hand-built one. {"k": "v"} gives $null
// at 0, the dictionary at 1, "k" at 2, "v" at 3 and its class at 4.
TEST(KeyedArchive, LayoutIsTheArchiversOwn)
{
    // A dictionary with one string.
    auto simple = plistFromBytes(archiveToBytes(PlistDict{{"k", "v"}}));
    ASSERT_TRUE(simple);
    EXPECT_EQ(*simple, archiveTop({
                           "$null",
                           PlistDict{{"NS.keys", PlistArray{uid(2)}}, {"NS.objects", PlistArray{uid(3)}}, {"$class", uid(4)}},
                           "k",
                           "v",
                           kDictClass,
                       }));
    // The root must be stored as a UID, not as a plain integer.
    ASSERT_TRUE(simple->find("$top")->find("root")->uidValue());

    // Objects take their place before their contents, each class object
    // follows the first object of its class and is shared after that, and
    // equal strings share one entry.
    const PlistValue value = PlistDict{{"a", PlistArray{1, "a", PlistDate{12.5}}}, {"b", PlistDict{{"c", "a"}}}};
    auto layout = plistFromBytes(archiveToBytes(value));
    ASSERT_TRUE(layout);
    // Traced: root dict 1, keys "a" at 2 and "b" at 3, the array at 4 with 1 at 5 and "a" reusing
    // 2, the date at 6 with its class at 7, the array class at 8 after the array's members, the
    // inner dict at 9 with "c" at 10 and value "a" reusing 2, and the dictionary class at 11,
    // shared by both dicts.
    EXPECT_EQ(*layout,
              archiveTop({
                  "$null",
                  PlistDict{{"NS.keys", PlistArray{uid(2), uid(3)}},
                            {"NS.objects", PlistArray{uid(4), uid(9)}},
                            {"$class", uid(11)}},
                  "a",
                  "b",
                  arrayObject({uid(5), uid(2), uid(6)}, 8),
                  1,
                  PlistDict{{"NS.time", 12.5}, {"$class", uid(7)}},
                  kDateClass,
                  kArrayClass,
                  PlistDict{{"NS.keys", PlistArray{uid(10)}}, {"NS.objects", PlistArray{uid(2)}}, {"$class", uid(11)}},
                  "c",
                  kDictClass,
              }));
}

// Writes an archive file and decodes it with python3 as an outside check, skipping when python3 is
// absent. The script asserts that each class name appears once, then rebuilds the graph and prints
// sorted JSON. sort_keys fixes the key order, and ensure_ascii=False keeps the emoji as UTF-8.
TEST(KeyedArchive, PythonReadsTheArchiveFile)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    const fs::path file = testenv::scratch() / "archive.data";
    const PlistValue value = PlistDict{
        {"name", "Ostrelle \U0001F389"},
        {"count", -3},
        {"big", std::int64_t(1) << 40},
        {"ratio", 0.5},
        {"on", true},
        {"blob", PlistData{1, 2}},
        {"when", PlistDate{12.5}},
        {"list", PlistArray{1, "two", PlistArray{}}},
        {"empty", PlistDict{}},
    };
    PlistError error;
    ASSERT_TRUE(archiveToFile(value, file, &error)) << error.message;

    // An independent decoder: plistlib for the binary plist and its UIDs,
    // a few lines for the archive's object graph.
    const std::string script = R"(
import json, plistlib, sys
p = plistlib.load(open(sys.argv[1], 'rb'))
assert p['$archiver'] == 'NSKeyedArchiver', p['$archiver']
assert p['$version'] == 100000
objs = p['$objects']
assert objs[0] == '$null'
root = p['$top']['root']
assert isinstance(root, plistlib.UID)
names = [o['$classname'] for o in objs if isinstance(o, dict) and '$classname' in o]
assert len(names) == len(set(names)), names
def dec(u):
    o = objs[u.data]
    if isinstance(o, bytes):
        return o.hex()
    if not isinstance(o, dict):
        return o
    cls = objs[o['$class'].data]
    if cls['$classname'] == 'NSMutableDictionary':
        assert cls['$classes'] == ['NSMutableDictionary', 'NSDictionary', 'NSObject']
        return {dec(k): dec(v) for k, v in zip(o['NS.keys'], o['NS.objects'])}
    if cls['$classname'] == 'NSMutableArray':
        assert cls['$classes'] == ['NSMutableArray', 'NSArray', 'NSObject']
        return [dec(v) for v in o['NS.objects']]
    if cls['$classname'] == 'NSDate':
        assert cls['$classes'] == ['NSDate', 'NSObject']
        return {'NS.time': o['NS.time']}
    raise SystemExit('unknown class ' + cls['$classname'])
print(json.dumps(dec(root), sort_keys=True, ensure_ascii=False))
)";
    // The file path becomes sys.argv[1] for the script.
    const auto [status, out] = runPython(script, {file.string()});
    ASSERT_EQ(status, 0);
    // Data prints as hex and a date as its NS.time; print adds the final newline.
    EXPECT_EQ(out,
              "{\"big\": 1099511627776, \"blob\": \"0102\", \"count\": -3, \"empty\": {}, "
              "\"list\": [1, \"two\", []], \"name\": \"Ostrelle \U0001F389\", \"on\": true, \"ratio\": 0.5, "
              "\"when\": {\"NS.time\": 12.5}}\n");
}

// Other writers use classes and keys this archiver does not write, and all must decode to the same
// plain values.
TEST(KeyedArchive, ReadsArchivesFromOtherWriters)
{
    // Written by Python: immutable collection classes, an NSMutableString
    // object, NSMutableData under NS.data and NSData under NS.bytes.
    PlistError error;
    const auto foreign = unarchiveFromFile(kFixtures / "foreign-archive.bplist", &error);
    ASSERT_TRUE(foreign) << error.message;
    // "again" decodes to the same text as "title".
    EXPECT_EQ(*foreign, (PlistValue(PlistDict{
                            {"title", "Hello"},
                            {"items", PlistArray{-3, "x", PlistDate{12.5}}},
                            {"payload", PlistData{1, 2}},
                            {"raw", PlistData{3}},
                            {"again", "Hello"},
                        })));

    // The XML form spells references as CF$UID dictionaries.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>$archiver</key><string>NSKeyedArchiver</string>
  <key>$version</key><integer>100000</integer>
  <key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
  <key>$objects</key>
  <array>
    <string>$null</string>
    <dict>
      <key>NS.objects</key>
      <array>
        <dict><key>CF$UID</key><integer>2</integer></dict>
        <dict><key>CF$UID</key><integer>3</integer></dict>
      </array>
      <key>$class</key><dict><key>CF$UID</key><integer>4</integer></dict>
    </dict>
    <string>caf&#233;</string>
    <real>-1.5</real>
    <dict>
      <key>$classname</key><string>NSArray</string>
      <key>$classes</key><array><string>NSArray</string><string>NSObject</string></array>
    </dict>
  </array>
</dict>
</plist>)";
    // XML parses too, with the entity &#233; read as é, and CF$UID dictionaries read as
    // references.
    const auto fromXml = unarchiveFromBytes(xml, &error);
    ASSERT_TRUE(fromXml) << error.message;
    EXPECT_EQ(*fromXml, PlistValue(PlistArray{"caf\u00e9", -1.5}));

    // An archived nil.
    const auto nil = unarchiveFromBytes(plistToBytes(archiveTop({"$null"}, uid(0)), PlistFormat::Binary), &error);
    ASSERT_TRUE(nil) << error.message;
    EXPECT_TRUE(nil->isNull());
}

// Each case breaks one rule of an archive and must be refused with a non-empty message.
TEST(KeyedArchive, MalformedArchivesAreRejectedWithAReason)
{
    // The unbroken archive must be accepted first, so each refusal below comes from its own
    // change.
    const PlistValue good = archiveTop({"$null", arrayObject({uid(2)}, 3), "x", kArrayClass});
    ASSERT_TRUE(unarchiveFromBytes(plistToBytes(good, PlistFormat::Binary)));
    // A null value removes the key; any other value replaces it.
    auto with = [&](const std::string& key, PlistValue value) {
        PlistValue top = good;
        if (value.isNull())
            top.dict()->erase(key);
        else
            (*top.dict())[key] = std::move(value);
        return top;
    };
    auto objects = [&](PlistArray objs, PlistValue root = uid(1)) { return archiveTop(std::move(objs), std::move(root)); };

    // Array k at index k holds uid(k + 1), index 1000 is an empty array, and the class sits at
    // 1001: a valid chain 1000 levels deep.
    PlistArray chain{"$null"};  // arrays nested 1000 deep
    for (std::uint64_t k = 1; k < 1000; ++k)
        chain.push_back(arrayObject({uid(k + 1)}, 1001));
    chain.push_back(arrayObject({}, 1001));
    chain.push_back(kArrayClass);
    // 65 arrays at indices 1 to 65, each holding the next twice, with the class at 66. Fully
    // expanded, the last array would appear 2^64 times.
    PlistArray doubling{"$null"};  // each array holds the next one twice
    for (std::uint64_t k = 1; k <= 64; ++k)
        doubling.push_back(arrayObject({uid(k + 1), uid(k + 1)}, 66));
    doubling.push_back(arrayObject({}, 66));
    doubling.push_back(kArrayClass);

    const std::string goodBytes = archiveToBytes(everything());
    // Raw byte cases go straight to the reader and so test the plist layer itself.
    const struct {
        const char* name;
        std::string bytes;
    } byteCases[] = {
        {"garbage", "definitely not an archive"},
        {"empty", ""},
        {"truncated binary", goodBytes.substr(0, goodBytes.size() / 2)},
        {"truncated trailer", goodBytes.substr(0, goodBytes.size() - 7)},
    };
    const struct {
        const char* name;
        PlistValue plist;
    } cases[] = {
        {"not a dictionary", PlistArray{1, 2}},
        {"wrong archiver", with("$archiver", "NSArchiver")},
        {"missing archiver", with("$archiver", {})},
        {"missing version", with("$version", {})},
        {"missing objects", with("$objects", {})},
        {"missing top", with("$top", {})},
        {"top without root", with("$top", PlistDict{{"object", uid(1)}})},
        {"root not a reference", with("$top", PlistDict{{"root", 1}})},
        {"root out of range", objects({"$null", "x"}, uid(9))},
        {"member out of range", objects({"$null", arrayObject({uid(42)}, 2), kArrayClass})},
        {"class out of range", objects({"$null", arrayObject({}, 7)})},
        {"array holding itself", objects({"$null", arrayObject({uid(1)}, 2), kArrayClass})},
        {"cycle through a dictionary",
         objects({"$null",
                  PlistDict{{"NS.keys", PlistArray{uid(3)}}, {"NS.objects", PlistArray{uid(2)}}, {"$class", uid(4)}},
                  arrayObject({uid(1)}, 5), "k", kDictClass, kArrayClass})},
        {"unknown class", objects({"$null", arrayObject({}, 2), classObject("NSSet", {"NSSet", "NSObject"})})},
        {"object without class", objects({"$null", PlistDict{{"NS.objects", PlistArray{}}}})},
        {"class without name", objects({"$null", arrayObject({}, 2), PlistDict{{"$classes", PlistArray{}}}})},
        {"keys and values differ in number",
         objects({"$null", PlistDict{{"NS.keys", PlistArray{uid(2)}}, {"NS.objects", PlistArray{}}, {"$class", uid(3)}},
                  "k", kDictClass})},
        {"key not a string",
         objects({"$null",
                  PlistDict{{"NS.keys", PlistArray{uid(2)}}, {"NS.objects", PlistArray{uid(2)}}, {"$class", uid(3)}},
                  7, kDictClass})},
        {"nil member", objects({"$null", arrayObject({uid(0)}, 2), kArrayClass})},
        {"member not a reference", objects({"$null", arrayObject({"x"}, 2), kArrayClass})},
        {"date without time", objects({"$null", PlistDict{{"$class", uid(2)}}, kDateClass})},
        {"nested 1000 deep", objects(chain)},
        {"expanding to 2^64 values", objects(doubling)},
    };
    auto check = [](const char* name, const std::string& bytes) {
        SCOPED_TRACE(name);
        PlistError error;
        EXPECT_FALSE(unarchiveFromBytes(bytes, &error));
        EXPECT_FALSE(error.message.empty());
    };
    for (const auto& c : byteCases)
        check(c.name, c.bytes);
    for (const auto& c : cases) {
        const std::string bytes = plistToBytes(c.plist, PlistFormat::Binary);
        // Encoding must succeed, so a refusal comes from unarchiving, not from plistToBytes.
        ASSERT_FALSE(bytes.empty()) << c.name;
        check(c.name, bytes);
    }
}

// Reading that leaves out what it cannot read keeps every readable member
// beside a damaged one, and still refuses what no member can be left out for.
TEST(KeyedArchive, UnreadableMembersCanBeLeftOut)
{
    // Objects: 1 the array ["a", bad, "c"], 2 "a", 3 "c", 4 its class, then
    // what the bad member needs.
    auto arrayWith = [](PlistValue bad, PlistArray extra = {}) {
        // Objects after index 4 start at 5, which is why the damaged members refer to uid(5) and
        // their class to uid(6).
        PlistArray objects{"$null", arrayObject({uid(2), std::move(bad), uid(3)}, 4), "a", "c", kArrayClass};
        for (PlistValue& o : extra)
            objects.push_back(std::move(o));
        return archiveTop(std::move(objects));
    };
    const PlistValue set = classObject("NSSet", {"NSSet", "NSObject"});
    const struct {
        const char* name;
        PlistValue plist;
    } members[] = {
        {"nil member", arrayWith(uid(0))},
        {"member out of range", arrayWith(uid(42))},
        {"member not a reference", arrayWith("x")},
        {"unknown class", arrayWith(uid(5), {PlistDict{{"$class", uid(6)}}, set})},
        {"class out of range", arrayWith(uid(5), {PlistDict{{"$class", uid(60)}}})},
        {"object without class", arrayWith(uid(5), {PlistDict{{"NS.objects", PlistArray{}}}})},
        {"date without time", arrayWith(uid(5), {PlistDict{{"$class", uid(6)}}, kDateClass})},
        {"keys and values differ in number",
         arrayWith(uid(5), {PlistDict{{"NS.keys", PlistArray{uid(2)}}, {"NS.objects", PlistArray{}}, {"$class", uid(6)}},
                            kDictClass})},
    };
    for (const auto& c : members) {
        SCOPED_TRACE(c.name);
        const std::string bytes = plistToBytes(c.plist, PlistFormat::Binary);
        ASSERT_FALSE(bytes.empty());
        // Without LeaveOut a single bad member refuses the whole archive.
        EXPECT_FALSE(unarchiveFromBytes(bytes)) << "refused by default";
        PlistError error;
        // LeaveOut drops only the bad member and keeps "a" and "c" in order.
        const auto read = unarchiveFromBytes(bytes, &error, UnreadableMembers::LeaveOut);
        ASSERT_TRUE(read) << error.message;
        EXPECT_EQ(*read, PlistValue(PlistArray{"a", "c"}));
    }

    // A dictionary loses the member with its key: here a nil value, a key
    // that is no string, and a key out of range.
    const PlistValue dict = archiveTop(
        {"$null",
         PlistDict{{"NS.keys", PlistArray{uid(2), uid(3), uid(4), uid(99)}},
                   {"NS.objects", PlistArray{uid(5), uid(0), uid(5), uid(5)}},
                   {"$class", uid(6)}},
         "good", "nil", 7, "value", kDictClass});
    // The error pointer may be null when the reason is not wanted.
    const auto read = unarchiveFromBytes(plistToBytes(dict, PlistFormat::Binary), nullptr, UnreadableMembers::LeaveOut);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, PlistValue(PlistDict{{"good", "value"}}));

    // Still refused as a whole: cycles, bounds and an unreadable root.
    PlistArray doubling{"$null"};
    for (std::uint64_t k = 1; k <= 64; ++k)
        doubling.push_back(arrayObject({uid(k + 1), uid(k + 1)}, 66));
    doubling.push_back(arrayObject({}, 66));
    doubling.push_back(kArrayClass);
    PlistArray chain{"$null"};
    for (std::uint64_t k = 1; k < 1000; ++k)
        chain.push_back(arrayObject({uid(k + 1)}, 1001));
    chain.push_back(arrayObject({}, 1001));
    chain.push_back(kArrayClass);
    const struct {
        const char* name;
        PlistValue plist;
    } whole[] = {
        {"array holding itself", arrayWith(uid(1))},
        {"expanding to 2^64 values", archiveTop(doubling)},
        {"nested 1000 deep", archiveTop(chain)},
        {"root out of range", archiveTop({"$null", "x"}, uid(9))},
        {"root of an unknown class", archiveTop({"$null", PlistDict{{"$class", uid(2)}}, set})},
    };
    for (const auto& c : whole) {
        SCOPED_TRACE(c.name);
        PlistError error;
        EXPECT_FALSE(unarchiveFromBytes(plistToBytes(c.plist, PlistFormat::Binary), &error,
                                        UnreadableMembers::LeaveOut));
        EXPECT_FALSE(error.message.empty());
    }
}

// Every prefix and every byte replaced by 0x00, 0x80 or 0xFF must decode or fail with a message,
// in both modes. Some changes still decode, for example inside data bytes, which is why success is
// allowed.
TEST(KeyedArchive, DamagedBytesNeverCrash)
{
    const std::string bytes = archiveToBytes(everything());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        PlistError error;
        if (!unarchiveFromBytes(bytes.substr(0, n), &error)) {
            EXPECT_FALSE(error.message.empty());
        }
    }
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (unsigned char replacement : {0x00, 0x80, 0xFF}) {
            std::string damaged = bytes;
            damaged[at] = char(replacement);
            for (UnreadableMembers members : {UnreadableMembers::Refuse, UnreadableMembers::LeaveOut}) {
                PlistError error;
                if (!unarchiveFromBytes(damaged, &error, members)) {
                    EXPECT_FALSE(error.message.empty());
                }
            }
        }
}

// A file must read back equal to what was written. Failed writes must leave the old file and no
// stray files behind.
TEST(KeyedArchive, FilesAreWrittenWholeOrNotAtAll)
{
    const fs::path file = testenv::scratch() / "state.archive";
    PlistError error;
    ASSERT_TRUE(archiveToFile(everything(), file, &error)) << error.message;
    const auto back = unarchiveFromFile(file, &error);
    ASSERT_TRUE(back) << error.message;
    EXPECT_EQ(*back, everything());

    // Nothing an archive cannot hold reaches the file, and no temporary
    // file is left behind.
    auto names = [] {
        std::vector<fs::path> all;
        for (const auto& entry : fs::directory_iterator(testenv::scratch()))
            all.push_back(entry.path());
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = names();
    // A null value has nothing to archive and gives empty bytes.
    EXPECT_EQ(archiveToBytes(PlistValue()), "");
    error = {};
    // A null nested in an array cannot be archived, so the write fails and file must keep its
    // previous content.
    EXPECT_FALSE(archiveToFile(PlistDict{{"a", PlistArray{PlistValue()}}}, file, &error));
    EXPECT_FALSE(error.message.empty());
    error = {};
    EXPECT_FALSE(archiveToFile(everything(), testenv::scratch() / "missing" / "x.archive", &error));
    EXPECT_FALSE(error.message.empty());
    // The failed writes left the earlier archive intact.
    EXPECT_EQ(*unarchiveFromFile(file), everything());
    EXPECT_EQ(names(), before);

    // A plain property list is not an archive.
    const fs::path plain = testenv::scratch() / "plain.plist";
    // A valid plist that is not an archive is refused, and the reason names the missing $archiver.
    ASSERT_TRUE(plistToFile(PlistDict{{"a", 1}}, plain, PlistFormat::Xml));
    error = {};
    EXPECT_FALSE(unarchiveFromFile(plain, &error));
    EXPECT_NE(error.message.find("$archiver"), std::string::npos);
}
