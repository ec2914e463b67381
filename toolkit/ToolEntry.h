#pragma once
// Program entry of the tools. Dravelin and Tindrel take their interface
// language from the tag store's "LANG" before the application exists and keep
// it as their "AppleLanguages" default, which their localized texts follow;
// Morventa and Pellowin start the application plainly.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Application.h"

namespace toolkit {

enum class Language { Default, FromTag };

// Runs the whole tool (see platform::runApplication) and answers its status.
int runTool(const std::string& programName,
            const std::function<std::unique_ptr<platform::ApplicationDelegate>()>& makeDelegate,
            Language language = Language::Default);

// A language code as a language list expects it: two or three letters,
// optionally with one region or script part ("en", "fr", "pt-BR", "zh-Hans").
bool isPlainLanguageCode(std::string_view code);
// The interface language for a "LANG" value: the value when it is a plain
// language code, English otherwise (also when the tag is absent). The tag is
// written by a party outside the suite, so nothing else of it is trusted.
std::string interfaceLanguageFromTag(const std::optional<std::string>& tag);

// The tool's own defaults file: ~/Library/Preferences/<identifier>.plist;
// empty for an identifier that is not a plain name.
std::filesystem::path userDefaultsFile(const std::string& bundleIdentifier);
// Reads "LANG" and stores an array of just that language under
// "AppleLanguages" in the tool's defaults, keeping the other defaults.
// Answers the language chosen.
std::string takeInterfaceLanguageFromTag(const std::string& bundleIdentifier);
// The first entry of the tool's "AppleLanguages", when there is one.
std::optional<std::string> interfaceLanguage(const std::string& bundleIdentifier);

}  // namespace toolkit
