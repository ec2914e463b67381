#pragma once
// A program finds its bundle from its own executable path:
// <X>.app/Contents/MacOS/<exe>  ->  bundle <X>.app
#include <filesystem>
#include <optional>
#include <string>

#include "PlistValue.h"

namespace platform {

class Bundle {
public:
    // Bundle at a "*.app" folder; the Info.plist is read once.
    explicit Bundle(std::filesystem::path bundlePath);

    // The running program's bundle (from /proc/self/exe).
    static const Bundle& mainBundle();
    // The bundle that holds an executable, when it lies at Contents/MacOS/<name>.
    static std::optional<Bundle> forExecutable(const std::filesystem::path& executable);

    const std::filesystem::path& bundlePath() const { return path_; }
    std::filesystem::path contentsPath() const { return path_ / "Contents"; }
    std::filesystem::path executablePath() const;  // Contents/MacOS/<CFBundleExecutable>
    std::filesystem::path resourcesPath() const { return path_ / "Contents" / "Resources"; }
    bool isValid() const { return info_.isDict(); }

    const PlistValue& infoDictionary() const { return info_; }
    std::string infoString(const std::string& key) const;
    std::string bundleIdentifier() const { return infoString("CFBundleIdentifier"); }
    std::string shortVersion() const { return infoString("CFBundleShortVersionString"); }

    // Contents/Resources/<name>[.<ext>] when it exists.
    std::optional<std::filesystem::path> resource(const std::string& name, const std::string& ext = {}) const;
    // A bundle nested in Contents/MacOS ("Dravelin" -> Contents/MacOS/Dravelin.app).
    std::optional<Bundle> nestedProgram(const std::string& name) const;

private:
    std::filesystem::path path_;
    PlistValue info_;
};

}  // namespace platform
