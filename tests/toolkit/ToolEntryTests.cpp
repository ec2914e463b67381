/*
 * Checks how a tool takes its interface language from the LANG tag. It checks which codes count as
 * plain, that the chosen code becomes the only AppleLanguages entry in the tool's defaults plist
 * under the home's Library/Preferences, and that English is used whenever the tag is missing or
 * not plain. A defaults file that cannot be read is left untouched. Identifiers that are not plain
 * names map to no file.
 */
#include <gtest/gtest.h>

#include "Authentication.h"
#include "Paths.h"
#include "PlistValue.h"
#include "TestEnvironment.h"
#include "ToolEntry.h"

namespace {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

constexpr const char* kIdentifier = "com.ZelvaneSoftware.Dravelin";

// An empty PlistValue stands for a missing file or one that cannot be parsed.
PlistValue storedDefaults() {
    auto value = platform::plistFromFile(toolkit::userDefaultsFile(kIdentifier));
    return value ? *value : PlistValue();
}

// The cases pin the form down: two or three ASCII letters in either case, then at most one subtag
// of two to four letters or digits after a hyphen or an underscore. Path pieces, dots, spaces,
// digits alone, non-ASCII letters, a one-letter subtag and a second subtag all fail.
TEST(ToolEntry, OnlyPlainLanguageCodesCount) {
    for (const char* code : {"en", "fr", "deu", "pt-BR", "zh-Hans", "es_419", "EN"})
        EXPECT_TRUE(toolkit::isPlainLanguageCode(code)) << code;
    for (const char* code : {"", "e", "engl", "en-", "en-US-x", "../en", "en/..", "fr.lproj", "en US", "é", "zh-Hans-CN",
                             "12", "en-a"})
        EXPECT_FALSE(toolkit::isPlainLanguageCode(code)) << code;
    // A missing tag or one that is not plain falls back to "en".
    EXPECT_EQ(toolkit::interfaceLanguageFromTag(std::nullopt), "en");
    EXPECT_EQ(toolkit::interfaceLanguageFromTag(std::string("../../etc")), "en");
    EXPECT_EQ(toolkit::interfaceLanguageFromTag(std::string("de")), "de");
}

TEST(ToolEntry, TagLanguageBecomesTheOnlyAppleLanguage) {
    ASSERT_TRUE(platform::Authentication().SetValueForTag("LANG", "fr"));
    EXPECT_EQ(toolkit::takeInterfaceLanguageFromTag(kIdentifier), "fr");
    EXPECT_EQ(toolkit::userDefaultsFile(kIdentifier),
              testenv::home() / "Library/Preferences/com.ZelvaneSoftware.Dravelin.plist");
    const PlistValue defaults = storedDefaults();
    const PlistValue* languages = defaults.find("AppleLanguages");
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(*languages, PlistValue(PlistArray{PlistValue("fr")}));
    EXPECT_EQ(toolkit::interfaceLanguage(kIdentifier), "fr");
}

// Expects no LANG tag at the start, so the "fr" set in the test before must not carry over.
TEST(ToolEntry, MissingOrForeignTagMeansEnglish) {
    EXPECT_EQ(toolkit::takeInterfaceLanguageFromTag(kIdentifier), "en");
    EXPECT_EQ(toolkit::interfaceLanguage(kIdentifier), "en");
    // A value with quotes and shell text is not a plain code, so English is used.
    ASSERT_TRUE(platform::Authentication().SetValueForTag("LANG", "en\"; rm -rf /"));
    EXPECT_EQ(toolkit::takeInterfaceLanguageFromTag(kIdentifier), "en");
    EXPECT_EQ(toolkit::interfaceLanguage(kIdentifier), "en");
}

// AppleLanguages is replaced by the tag's code rather than added to, and every other key survives
// the rewrite.
TEST(ToolEntry, OtherDefaultsAreKept) {
    const auto file = toolkit::userDefaultsFile(kIdentifier);
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(platform::plistToFile(PlistValue(PlistDict{{"NSWindow Frame", PlistValue("1 2 3 4")},
                                                           {"AppleLanguages", PlistValue(PlistArray{"de", "en"})}}),
                                      file, platform::PlistFormat::Xml));
    ASSERT_TRUE(platform::Authentication().SetValueForTag("LANG", "it"));
    toolkit::takeInterfaceLanguageFromTag(kIdentifier);
    const PlistValue defaults = storedDefaults();
    EXPECT_EQ(defaults.find("NSWindow Frame")->toString(), "1 2 3 4");
    EXPECT_EQ(*defaults.find("AppleLanguages"), PlistValue(PlistArray{PlistValue("it")}));
}

// A file that is not a property list keeps its bytes, while the language still falls back to
// English.
TEST(ToolEntry, UnreadableDefaultsAreLeftAlone) {
    const auto file = toolkit::userDefaultsFile(kIdentifier);
    testenv::writeFile(file, "not a property list");
    EXPECT_EQ(toolkit::takeInterfaceLanguageFromTag(kIdentifier), "en");
    EXPECT_EQ(testenv::readFile(file), "not a property list");
}

// Empty identifiers, parent-relative ones and ones holding a slash all give an empty path.
TEST(ToolEntry, IdentifiersThatAreNotPlainNamesHaveNoDefaultsFile) {
    EXPECT_TRUE(toolkit::userDefaultsFile("").empty());
    EXPECT_TRUE(toolkit::userDefaultsFile("../x").empty());
    EXPECT_TRUE(toolkit::userDefaultsFile("a/b").empty());
}

}  // namespace
