/*
 * Picks a tool's interface language and stores it in the tool's user-defaults file before the
 * application runs. The language is the LANG tag when that is a plain code, otherwise English. The
 * defaults file is the bundle identifier plus .plist in the preferences directory. The language is
 * written as a one-element AppleLanguages array in binary form, keeping the file's other keys.
 */
#include "ToolEntry.h"

#include <cctype>
#include <system_error>

#include "Authentication.h"
#include "Bundle.h"
#include "Log.h"
#include "Paths.h"
#include "PlistValue.h"

namespace toolkit {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLanguageTag = "LANG";
constexpr const char* kAppleLanguages = "AppleLanguages";
constexpr const char* kEnglish = "en";

// The cast to unsigned char keeps bytes above 127 from reaching the test as negative values.
bool allOf(std::string_view text, int (*test)(int)) {
    for (char c : text)
        if (!test(static_cast<unsigned char>(c))) return false;
    return true;
}

// Fixed ASCII ranges, so the result does not depend on the C locale.
int isAsciiAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int isAsciiAlnum(int c) { return isAsciiAlpha(c) || (c >= '0' && c <= '9'); }

}  // namespace

bool isPlainLanguageCode(std::string_view code) {
    // "en" passes; "pt-BR" splits into pt and BR and passes; "zh_Hant" passes; "e", "english" and
    // "en-" fail; "en-US-x" fails because the rest holds a dash.
    const size_t separator = code.find_first_of("-_");
    const std::string_view language = code.substr(0, separator);
    if (language.size() < 2 || language.size() > 3 || !allOf(language, isAsciiAlpha)) return false;
    if (separator == std::string_view::npos) return true;
    const std::string_view rest = code.substr(separator + 1);
    return rest.size() >= 2 && rest.size() <= 4 && allOf(rest, isAsciiAlnum);
}

std::string interfaceLanguageFromTag(const std::optional<std::string>& tag) {
    if (tag && isPlainLanguageCode(*tag)) return *tag;
    return kEnglish;
}

fs::path userDefaultsFile(const std::string& bundleIdentifier) {
    // An empty name, a slash, two dots or an embedded NUL gives an empty path, which callers treat
    // as no file, so the name stays one entry inside the preferences directory.
    if (bundleIdentifier.empty() || bundleIdentifier.find('/') != std::string::npos ||
        bundleIdentifier.find("..") != std::string::npos || bundleIdentifier.find('\0') != std::string::npos)
        return {};
    return platform::preferencesDirectory() / (bundleIdentifier + ".plist");
}

std::string takeInterfaceLanguageFromTag(const std::string& bundleIdentifier) {
    // Chosen before any file work, so the language is returned even when nothing can be stored.
    const std::string language = interfaceLanguageFromTag(platform::Authentication().GetValueForTag(kLanguageTag));
    const fs::path file = userDefaultsFile(bundleIdentifier);
    if (file.empty()) return language;

    platform::PlistValue defaults{platform::PlistDict{}};
    std::error_code ec;
    // A missing file, or an existence check that errs, starts from an empty dictionary.
    if (fs::exists(file, ec)) {
        // A defaults file we cannot read is left alone rather than replaced.
        auto existing = platform::plistFromFile(file);
        if (!existing || !existing->isDict()) {
            platform::NSLog("The defaults at " + file.string() + " cannot be read; the language is not stored");
            return language;
        }
        defaults = std::move(*existing);
    }
    (*defaults.dict())[kAppleLanguages] = platform::PlistValue(platform::PlistArray{language});
    // Its error is not checked; the write below logs any failure.
    fs::create_directories(file.parent_path(), ec);
    platform::PlistError error;
    if (!platform::plistToFile(defaults, file, platform::PlistFormat::Binary, &error))
        platform::NSLog("Cannot store the interface language in " + file.string() + ": " + error.message);
    return language;
}

std::optional<std::string> interfaceLanguage(const std::string& bundleIdentifier) {
    const fs::path file = userDefaultsFile(bundleIdentifier);
    if (file.empty()) return std::nullopt;
    const auto defaults = platform::plistFromFile(file);
    if (!defaults) return std::nullopt;
    const platform::PlistValue* languages = defaults->find(kAppleLanguages);
    if (!languages || !languages->array() || languages->array()->empty() || !languages->array()->front().isString())
        return std::nullopt;
    return languages->array()->front().toString();
}

int runTool(const std::string& programName,
            const std::function<std::unique_ptr<platform::ApplicationDelegate>()>& makeDelegate, Language language) {
    if (language == Language::FromTag) {
        std::string identifier = platform::Bundle::mainBundle().bundleIdentifier();
        // Without a bundle identifier, a fixed prefix plus the program name is used.
        if (identifier.empty()) identifier = "com.ZelvaneSoftware." + programName;
        // Called only for the stored defaults; the returned language is discarded, and this all
        // happens before the application starts.
        takeInterfaceLanguageFromTag(identifier);
    }
    return platform::runApplication(programName, makeDelegate);
}

}  // namespace toolkit
