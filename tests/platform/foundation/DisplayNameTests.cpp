#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "DisplayName.h"

using platform::displayName;

namespace {

struct DisplayCase {
    std::string name;
    std::string shown;
};

const DisplayCase kDisplayCases[] = {
    {"/Users/ann/report.txt", "/Users/ann/report.txt"},
    {"", ""},
    {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x81", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x81"},
    // Bytes that are no UTF-8 read apart, one escape per byte.
    {"/dups/\xFF\xFE", "/dups/\\xFF\\xFE"},
    {"/dups/\xFE\xFF", "/dups/\\xFE\\xFF"},
    {"a\xC3", "a\\xC3"},                      // a sequence cut short at the end
    {"\xC3(", "\\xC3("},                      // a lead byte without its follower
    {"\xC0\xAF", "\\xC0\\xAF"},               // overlong "/"
    {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},      // overlong, three bytes
    {"\xED\xA0\x80", "\\xED\\xA0\\x80"},      // a surrogate
    {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
    {"\x80x", "\\x80x"},                      // a lone follower
    // Control characters, on one line.
    {"/dups/one\ntwo", "/dups/one\\ntwo"},
    {"tab\there\r", "tab\\there\\r"},
    {"esc\x1B" "bell\x07", "esc\\x1Bbell\\x07"},
    {"del\x7F", "del\\x7F"},
    {"c1\xC2\x85" "end", "c1\\u0085end"},
    {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},
    // A backslash stands alone unless it would start an escape.
    {"C:\\Data\\ok", "C:\\Data\\ok"},
    {"trailing\\", "trailing\\"},
    {"\\xFF", "\\\\xFF"},
    {"a\\nb", "a\\\\nb"},
    {"a\\\\b", "a\\\\\\b"},  // only the first stands before a backslash
    {"\\u0085", "\\\\u0085"},
    {"\\\n", "\\\\\\n"},
    {"\\\xFF", "\\\\\\xFF"},
};

// Reads a shown name back by the rules DisplayName.h gives: what a reader
// would make of the text.
std::string readBack(const std::string& shown) {
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\' || i + 1 == shown.size()) {
            bytes += shown[i];
            continue;
        }
        const char next = shown[i + 1];
        if (next == '\\') bytes += '\\', ++i;
        else if (next == 'n') bytes += '\n', ++i;
        else if (next == 't') bytes += '\t', ++i;
        else if (next == 'r') bytes += '\r', ++i;
        else if (next == 'x') bytes += char(std::stoi(shown.substr(i + 2, 2), nullptr, 16)), i += 3;
        else if (next == 'u') {
            const char32_t c = char32_t(std::stoi(shown.substr(i + 2, 4), nullptr, 16));
            i += 5;
            if (c < 0x800) bytes += char(0xC0 | (c >> 6)), bytes += char(0x80 | (c & 0x3F));
            else bytes += char(0xE0 | (c >> 12)), bytes += char(0x80 | ((c >> 6) & 0x3F)), bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += '\\';
        }
    }
    return bytes;
}

bool isValidUtf8WithoutBreaks(const QString& text) {
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029) ||
            c == QChar::ReplacementCharacter)
            return false;
    return true;
}

}  // namespace

TEST(DisplayName, ShowsEachNameReadablyOnOneLineAndReadsBackToItsBytes) {
    std::set<std::string> shown;
    for (const DisplayCase& c : kDisplayCases) {
        SCOPED_TRACE(c.shown);
        const std::string text = displayName(c.name);
        EXPECT_EQ(text, c.shown);
        EXPECT_EQ(platform::displayNameText(c.name), QString::fromUtf8(c.shown));
        EXPECT_TRUE(isValidUtf8WithoutBreaks(QString::fromStdString(text)));
        EXPECT_EQ(readBack(text), c.name);
        shown.insert(text);
    }
    EXPECT_EQ(shown.size(), std::size(kDisplayCases));
}

TEST(DisplayName, NoTwoNamesReadAlike) {
    // Short names over the bytes that matter most: every one reads back to
    // itself, so none reads as another.
    std::mt19937 random(20240611);
    static const char kAlphabet[] = "\\xnturA/ \n\t\r\x1B\x7F\xC2\x85\xE2\x80\xA8\xC3\xA9\xFF\xFE\xF0";
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 8);
    for (int n = 0; n < 20000; ++n) {
        std::string name;
        for (std::size_t i = length(random); i > 0; --i) name += alphabet[pick(random)];
        const std::string text = displayName(name);
        ASSERT_EQ(readBack(text), name) << text;
        ASSERT_EQ(text.find('\n'), std::string::npos) << text;
        ASSERT_TRUE(isValidUtf8WithoutBreaks(QString::fromStdString(text))) << text;
    }
}
