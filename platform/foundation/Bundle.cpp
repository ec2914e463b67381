#include "Bundle.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A single plain name: no separator and no "..", so a name taken from data
// cannot lead out of the folder it is looked up in.
bool isPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

// <X>.app when `executable` lies at <X>.app/Contents/MacOS/<name>.
std::optional<fs::path> bundleHolding(const fs::path& executable) {
    std::error_code ec;
    fs::path exe = fs::absolute(executable, ec);
    if (ec) exe = executable;
    exe = exe.lexically_normal();
    if (!exe.has_filename()) return std::nullopt;
    fs::path macos = exe.parent_path();
    if (macos.filename() != "MacOS") return std::nullopt;
    fs::path contents = macos.parent_path();
    if (contents.filename() != "Contents") return std::nullopt;
    fs::path bundle = contents.parent_path();
    if (bundle.extension() != ".app" || bundle.stem().empty()) return std::nullopt;
    return bundle;
}

Bundle makeMainBundle() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Bundle(fs::path());
    if (auto bundle = bundleHolding(exe)) return Bundle(*bundle);
    // A bare executable (a test program, a build-tree run): no Info.plist there,
    // so this bundle is invalid but still names the folder the program runs from.
    return Bundle(exe.parent_path());
}

}  // namespace

Bundle::Bundle(fs::path bundlePath) : path_(std::move(bundlePath)) {
    if (path_.empty()) return;
    auto info = plistFromFile(path_ / "Contents" / "Info.plist");
    if (info && info->isDict()) info_ = std::move(*info);
}

const Bundle& Bundle::mainBundle() {
    static const Bundle bundle = makeMainBundle();
    return bundle;
}

std::optional<Bundle> Bundle::forExecutable(const fs::path& executable) {
    if (auto bundle = bundleHolding(executable)) return Bundle(*bundle);
    return std::nullopt;
}

fs::path Bundle::executablePath() const {
    std::string name = infoString("CFBundleExecutable");
    // Without a usable CFBundleExecutable the executable carries the bundle's name.
    if (!isPlainName(name)) name = path_.stem().string();
    return path_ / "Contents" / "MacOS" / name;
}

std::string Bundle::infoString(const std::string& key) const {
    const PlistValue* value = info_.find(key);
    return value && value->isString() ? value->toString() : std::string();
}

std::optional<fs::path> Bundle::resource(const std::string& name, const std::string& ext) const {
    if (!isPlainName(name)) return std::nullopt;
    std::string file = name;
    if (!ext.empty()) {
        std::string suffix = ext.front() == '.' ? ext.substr(1) : ext;
        if (!isPlainName(suffix)) return std::nullopt;
        file += "." + suffix;
    }
    fs::path candidate = resourcesPath() / file;
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return std::nullopt;
    return candidate;
}

std::optional<Bundle> Bundle::nestedProgram(const std::string& name) const {
    if (!isPlainName(name)) return std::nullopt;
    fs::path nested = contentsPath() / "MacOS" / (name + ".app");
    std::error_code ec;
    if (!fs::is_directory(nested, ec)) return std::nullopt;
    return Bundle(nested);
}

}  // namespace platform
