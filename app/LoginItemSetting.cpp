/*
 * Manages login items kept as autostart entries. Each entry's arguments are read for the absolute
 * program it starts, and entries whose name matches a launch agent's property list are left out as
 * not being login items. enableLoginItem writes an entry that starts a bundle's executable through
 * env with a mark variable. itemPath skips that env prefix, so the entry reads back as the
 * executable. Because the executable lies inside the bundle, disableLoginItem and loginItemExists
 * match it by the bundle's path.
 */
#include "LoginItemSetting.h"

#include <cctype>
#include <system_error>

#include "Autostart.h"
#include "Bundle.h"
#include "Paths.h"

namespace ostrelle {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDesktopSuffix = ".desktop";

// An entry that is a launch agent's start, not a login item.
bool isLaunchAgentEntry(const std::string& fileName) {
    // Drops the last suffix-length characters without checking that they are the suffix. E.g.
    // "org.sample.agent.desktop" gives "org.sample.agent", which is looked up as
    // "org.sample.agent.plist". An error while checking counts as no agent.
    const std::string label = fileName.substr(0, fileName.size() - std::string(kDesktopSuffix).size());
    std::error_code ec;
    return !label.empty() && fs::exists(platform::launchAgentsDirectory() / (label + ".plist"), ec);
}

// The login items as a snapshot taken now, each with the program it starts.
std::vector<std::pair<std::string, fs::path>> loginItems() {
    std::vector<std::pair<std::string, fs::path>> items;
    for (const platform::AutostartEntry& entry : platform::autostartEntries()) {
        if (isLaunchAgentEntry(entry.fileName)) continue;
        // An entry that names no program is skipped.
        if (std::optional<fs::path> path = LoginItems::itemPath(entry.arguments))
            items.emplace_back(entry.fileName, std::move(*path));
    }
    return items;
}

bool isEnvironmentSetting(const std::string& argument) {
    const auto equals = argument.find('=');
    // A setting has "=" past its first character and no "/" before it: "LANG=C" is one, but
    // "/opt/a=b" and "=x" are not.
    return equals != std::string::npos && equals > 0 && argument.find('/') > equals;
}

}  // namespace

std::optional<fs::path> LoginItems::itemPath(const std::vector<std::string>& arguments) {
    std::size_t i = 0;
    // A leading env (bare or /usr/bin/env) and the NAME=value settings after it are skipped. E.g.
    // {"env", "A=1", "/opt/x/bin/x"} gives "/opt/x/bin/x".
    if (i < arguments.size() && (arguments[i] == "env" || arguments[i] == "/usr/bin/env")) {
        ++i;
        while (i < arguments.size() && isEnvironmentSetting(arguments[i])) ++i;
    }
    if (i >= arguments.size()) return std::nullopt;
    const fs::path program(arguments[i]);
    // A relative program gives no path, as does having nothing left after the settings.
    if (!program.is_absolute()) return std::nullopt;
    return program.lexically_normal();
}

bool LoginItems::pathMatches(const fs::path& item, const fs::path& path) {
    std::string base = path.lexically_normal().string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty()) return false;
    const std::string candidate = item.lexically_normal().string();
    if (candidate == base) return true;
    const std::string inside = base == "/" ? base : base + "/";
    return candidate.size() > inside.size() && candidate.compare(0, inside.size(), inside) == 0;
}

std::string LoginItems::entryFileName(const fs::path& bundlePath) {
    const platform::Bundle bundle(bundlePath);
    std::string name = bundle.isValid() ? bundle.bundleIdentifier() : std::string();
    if (name.empty()) name = bundlePath.lexically_normal().filename().stem().string();
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) c = '_';
    // E.g. a bundle "My App.app" without an identifier gives "My_App.desktop"; an empty name, or
    // one starting with ".", gets a leading "_".
    if (name.empty() || name.front() == '.') name.insert(name.begin(), '_');
    return name + kDesktopSuffix;
}

void LoginItems::enableLoginItem(const fs::path& bundlePath) {
    const platform::Bundle bundle(bundlePath);
    if (!bundle.isValid()) return;
    const fs::path executable = bundle.executablePath();
    std::error_code ec;
    // A bundle that is not valid, or that has no regular executable file, writes nothing and
    // reports nothing.
    if (executable.empty() || !fs::is_regular_file(executable, ec)) return;
    const std::string name = bundle.infoString("CFBundleName").empty() ? bundlePath.stem().string()
                                                                       : bundle.infoString("CFBundleName");
    platform::writeAutostartEntry(entryFileName(bundlePath), name,
                                  {"env", std::string(kLoginItemMarkVariable) + "=1", executable.string()});
}

void LoginItems::disableLoginItem(const fs::path& path) {
    // Every matching entry is removed, whatever its file name, so entries that enableLoginItem did
    // not write are removed too.
    for (const auto& [fileName, item] : loginItems())
        if (pathMatches(item, path)) platform::removeAutostartEntry(fileName);
}

bool LoginItems::loginItemExists(const fs::path& path) {
    for (const auto& [fileName, item] : loginItems())
        if (pathMatches(item, path)) return true;
    return false;
}

}  // namespace ostrelle
