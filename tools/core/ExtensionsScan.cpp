// The extensions scan: kinds, folders, include tests, names and on-disk sizes.
#include "ExtensionsScan.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "LoginItems.h"
#include "Paths.h"
#include "PlistValue.h"
#include "SizeText.h"

namespace fs = std::filesystem;

namespace ostrelle {

namespace {

// The block size used when the volume cannot be asked or reports zero.
constexpr std::uint64_t kFallbackBlockSize = 4096;

// Rounds up to whole blocks. With a 4096 block, 1 gives 4096, 4096 stays 4096, 4097 gives 8192 and
// 0 stays 0.
std::uint64_t roundUpToBlocks(std::uint64_t size, std::uint64_t block) {
    if (size % block == 0) return size;
    return (size / block + 1) * block;
}

// lstat sizes a symbolic link itself rather than what it names. Nothing is returned when the entry
// cannot be examined.
std::optional<std::uint64_t> ownSize(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return std::uint64_t(st.st_size);
}

// A prefix longer than the text compares unequal, and an empty prefix matches any text.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The Info.plist of a bundle at `path`, read as a dictionary.
std::optional<platform::PlistValue> infoPlist(const fs::path& path, bool mustBeRegularFile) {
    // Only the bundle layout's Contents/Info.plist is read. With mustBeRegularFile a folder or
    // special file of that name is refused; otherwise anything existing goes to the plist reader.
    const fs::path file = path / "Contents" / "Info.plist";
    std::error_code ec;
    if (mustBeRegularFile ? !fs::is_regular_file(file, ec) : !fs::exists(file, ec)) return std::nullopt;
    std::optional<platform::PlistValue> info = platform::plistFromFile(file);
    // A plist whose top level is not a dictionary counts as none, so callers look keys up
    // directly.
    if (!info || !info->isDict()) return std::nullopt;
    return info;
}

// A key holding a non-string value is treated like a missing key.
std::optional<std::string> stringFor(const platform::PlistValue& dict, const char* key) {
    const platform::PlistValue* value = dict.find(key);
    if (!value || !value->isString()) return std::nullopt;
    return value->toString();
}

// A plug-in reached through a symbolic link is judged by what the link names.
// A relative destination is taken from the link's own folder, where the file
// system would look for it.
fs::path pluginPath(const fs::path& path) {
    std::error_code ec;
    // With the error code, a missing path is simply not a link and comes back unchanged. Only one
    // level of link is followed.
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path destination = fs::read_symlink(path, ec);
    if (ec) return path;
    // Example: a link in F naming "../Shared/X.plugin" becomes F/../Shared/X.plugin, left
    // unnormalised.
    return destination.is_absolute() ? destination : path.parent_path() / destination;
}

// True when any CFBundleDocumentTypes entry is a dictionary whose CFBundleTypeRole equals `role`
// exactly. A missing, non-array or empty list gives false.
bool declaresRole(const fs::path& path, const char* role) {
    const std::optional<platform::PlistValue> info = infoPlist(pluginPath(path), true);
    if (!info) return false;
    const platform::PlistValue* types = info->find("CFBundleDocumentTypes");
    if (!types || !types->isArray() || types->array()->empty()) return false;
    return std::any_of(types->array()->begin(), types->array()->end(), [role](const platform::PlistValue& type) {
        // A missing role is nullopt and never equals the wanted role.
        return type.isDict() && stringFor(type, "CFBundleTypeRole") == std::optional<std::string>(role);
    });
}

// Reads the bundle at `path` itself. Callers that must judge a link by its destination pass
// pluginPath's result.
std::optional<std::string> bundleName(const fs::path& path) {
    const std::optional<platform::PlistValue> info = infoPlist(path, false);
    if (!info) return std::nullopt;
    return stringFor(*info, "CFBundleName");
}

// A folder's entries by name; nothing when it cannot be listed or holds
// nothing but ".DS_Store".
std::optional<std::vector<std::string>> folderEntries(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The error-code form makes an unreadable folder give nothing instead of throwing.
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error part way through drops the entries already read rather than returning part of
        // the folder.
        if (ec) return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    // Sorting fixes the order, so add-on places follow name order rather than the directory's
    // order.
    std::sort(names.begin(), names.end());
    // all_of is true on an empty list, so an empty folder also gives nothing.
    if (std::all_of(names.begin(), names.end(), [](const std::string& n) { return n == ".DS_Store"; }))
        return std::nullopt;
    return names;
}

// One kind's recipe. A kind is scanned only when its application, if any, exists. Its folders are
// searched in order, and `take` gives each entry's shown name or nothing to skip it.
struct KindSpec {
    const char* description;
    std::optional<fs::path> application;  // listed only when it exists
    std::vector<fs::path> folders;
    const char* iconName;  // when the kind has no application picture
    // The add-on's name when the entry is taken.
    std::function<std::optional<std::string>(const fs::path& path, const std::string& name)> take;
};

// "Foo.safariextz" gives "Foo". "Foo.wdgt.zip" gives nothing, because only the last extension is
// compared, case-sensitively.
std::optional<std::string> withExtension(const std::string& name, const char* extension) {
    const fs::path file(name);
    if (file.extension() != std::string(".") + extension) return std::nullopt;
    return file.stem().string();
}

// The scan and its default kind places follow this order. User folders hang off
// userLibraryDirectory, and fixed ones go through systemPath.
std::vector<KindSpec> kindSpecs() {
    const fs::path library = platform::userLibraryDirectory();
    auto app = [](const char* name) { return platform::systemPath(std::string("/Applications/") + name + ".app"); };
    // An entry is taken only when the include test passes and the name reader then finds a name.
    // The entry's file name itself is ignored.
    auto tested = [](bool (*test)(const fs::path&), std::optional<std::string> (*name)(const fs::path&)) {
        return [test, name](const fs::path& path, const std::string&) -> std::optional<std::string> {
            if (!test(path)) return std::nullopt;
            return name(path);
        };
    };
    // Every entry but .DS_Store is taken under its own file name.
    auto notDSStore = [](const fs::path&, const std::string& name) -> std::optional<std::string> {
        if (name == ".DS_Store") return std::nullopt;
        return name;
    };
    return {
        {extkinds::kContactsPlugins, app("Contacts"), {library / "Address Book Plug-Ins"}, "", notDSStore},
        {extkinds::kDictionaries, app("Dictionary"), {platform::systemPath("/Library/Dictionaries")}, "",
         tested(dictionaryCanBeIncludedAtPath, dictionaryNameAtPath)},
        {extkinds::kInternetPlugins, std::nullopt,
         {library / "Internet Plug-Ins", platform::systemPath("/Library/Internet Plug-Ins")}, "Internet Plugins.png",
         tested(internetPluginCanBeIncludedAtPath, internetPluginNameAtPath)},
        {extkinds::kQuickLookPlugins, std::nullopt, {platform::systemPath("/Library/QuickLook")},
         "Quick Look Plugins.png", tested(quickLookPluginCanBeIncludedAtPath, quickLookPluginNameAtPath)},
        {extkinds::kSpotlightPlugins, std::nullopt, {platform::systemPath("/Library/Spotlight")},
         "Spotlight Plugins.png", tested(spotlightPluginCanBeIncludedAtPath, spotlightPluginNameAtPath)},
        {extkinds::kSafariExtensions, app("Safari"), {library / "Safari" / "Extensions"}, "",
         [](const fs::path&, const std::string& name) { return withExtension(name, "safariextz"); }},
        {extkinds::kWidgets, std::nullopt, {library / "Widgets"}, "Binary Cutter 16.png",
         [](const fs::path&, const std::string& name) { return withExtension(name, "wdgt"); }},
        {extkinds::kLoginItems, std::nullopt, {platform::systemPath("/Library/StartupItems")}, "Login Items.png",
         [](const fs::path&, const std::string& name) -> std::optional<std::string> {
             // A StartupItems entry "Foo" shows as "Foo Startup Item".
             if (name == ".DS_Store") return std::nullopt;
             return name + " Startup Item";
         }},
    };
}

// `place` is the 1-based position that default sort restores.
ExtListItem makeEntry(const std::string& description, int place) {
    ExtListItem item;
    item.description = description;
    item.valueForDefaultSort = place;
    return item;
}

// The number and its text are always set together so they cannot disagree.
void setSize(ExtListItem& item, std::uint64_t size) {
    item.sizeNum = size;
    item.sizeString = engine::getFormattedStringForSize(size);
}

// A kind already listed under the same description is overwritten, not added again. This lets a
// second folder or the login items refresh the one entry with everything gathered so far.
void listKind(ExtList& kinds, const ExtListItem& kind) {
    for (ExtListItem& listed : kinds) {
        if (listed.description == kind.description) {
            listed = kind;
            return;
        }
    }
    kinds.push_back(kind);
}

}  // namespace

std::uint64_t blockSizeForPath(const fs::path& path) {
    // A path whose length plus terminator exceeds 512 bytes gets the fallback without asking the
    // file system.
    if (path.native().size() + 1 > 512) return kFallbackBlockSize;
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) {
        std::perror("statfs failed");
        return kFallbackBlockSize;
    }
    // The fragment size comes first, then f_bsize when that is zero, then the fallback when both
    // are zero.
    const std::uint64_t block = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    return block ? block : kFallbackBlockSize;
}

// A missing path gives 0. One block size, taken from the top path, rounds every file. A folder
// holding files of 1 and 5000 bytes on 4096-byte blocks gives 4096 + 8192 = 12288.
std::uint64_t onDiskSizeForPath(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return 0;
    const std::uint64_t block = blockSizeForPath(path);
    const fs::file_status own = fs::symlink_status(path, ec);
    if (fs::is_directory(own)) {
        std::uint64_t total = 0;
        // Unreadable subfolders are skipped. Any other error stops the walk and keeps the total so
        // far.
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code typeError;
            // Judged without following links, so folders add nothing themselves and a link to a
            // folder counts as the link's own size.
            if (fs::is_directory(it->symlink_status(typeError))) continue;
            // An entry that vanishes during the walk adds zero.
            total += roundUpToBlocks(ownSize(it->path()).value_or(0), block);
        }
        return total;
    }
    // A file, or a top-level link even to a folder, is sized alone.
    return roundUpToBlocks(ownSize(path).value_or(0), block);
}

// Listed only with a CFBundleName other than "Apple" and a primary language present and not
// beginning with "en".
bool dictionaryCanBeIncludedAtPath(const fs::path& path) {
    const std::optional<platform::PlistValue> info = infoPlist(path, false);
    if (!info) return false;
    const std::optional<std::string> name = stringFor(*info, "CFBundleName");
    const std::optional<std::string> language = stringFor(*info, "DCSDictionaryPrimaryLanguage");
    return name && *name != "Apple" && language && !startsWith(*language, "en");
}

// Judged at the link's destination. It needs a WebPluginName not beginning with "Java"; without
// CFBundleIdentifier it is included, and with one it must not begin with "com.apple".
bool internetPluginCanBeIncludedAtPath(const fs::path& path) {
    const std::optional<platform::PlistValue> info = infoPlist(pluginPath(path), true);
    if (!info) return false;
    const std::optional<std::string> name = stringFor(*info, "WebPluginName");
    if (!name || startsWith(*name, "Java")) return false;
    const std::optional<std::string> identifier = stringFor(*info, "CFBundleIdentifier");
    return !identifier || !startsWith(*identifier, "com.apple");
}

// The two kinds differ only in the document role they look for.
bool quickLookPluginCanBeIncludedAtPath(const fs::path& path) { return declaresRole(path, "QLGenerator"); }
bool spotlightPluginCanBeIncludedAtPath(const fs::path& path) { return declaresRole(path, "MDImporter"); }

std::optional<std::string> dictionaryNameAtPath(const fs::path& path) { return bundleName(path); }

std::optional<std::string> internetPluginNameAtPath(const fs::path& path) {
    // Unlike the include test, this accepts any existing Info.plist entry, not only a regular
    // file.
    const std::optional<platform::PlistValue> info = infoPlist(pluginPath(path), false);
    if (!info) return std::nullopt;
    return stringFor(*info, "WebPluginName");
}

std::optional<std::string> quickLookPluginNameAtPath(const fs::path& path) { return bundleName(pluginPath(path)); }
std::optional<std::string> spotlightPluginNameAtPath(const fs::path& path) { return bundleName(pluginPath(path)); }

std::string extensionScanStatusText(const std::string& kind) {
    // This kind's status text is spelled without the space its description has.
    if (kind == extkinds::kQuickLookPlugins) return "Scanning QuickLook Plugins...";
    return "Scanning " + kind + "...";
}

ExtensionScanResult scanExtensionList(const std::atomic<bool>& abort,
                                      const std::function<void(const std::string& status)>& kindStarted) {
    ExtensionScanResult result;
    // An abort already set returns an empty, aborted result before any folder is read.
    if (abort) {
        result.aborted = true;
        return result;
    }
    std::vector<KindSpec> kindList = kindSpecs();
    // Presence is settled for every kind before scanning. A kind without an application is always
    // present.
    std::vector<bool> present;
    for (const KindSpec& kindInfo : kindList) {
        std::error_code ec;
        present.push_back(!kindInfo.application || fs::exists(*kindInfo.application, ec));
    }
    for (std::size_t k = 0; k < kindList.size(); ++k) {
        const KindSpec& kindInfo = kindList[k];
        if (!present[k]) continue;
        if (kindStarted) kindStarted(extensionScanStatusText(kindInfo.description));
        // The place counts the kinds listed so far, so absent or empty kinds leave no gap.
        ExtListItem kind = makeEntry(kindInfo.description, int(result.kinds.size()) + 1);
        if (kindInfo.application)
            kind.path = kindInfo.application->string();
        else
            kind.iconName = kindInfo.iconName;
        for (const fs::path& folder : kindInfo.folders) {
            const std::optional<std::vector<std::string>> names = folderEntries(folder);
            // Unreadable or empty folders are skipped. A kind whose folders all give nothing is
            // never listed, except Login Items.
            if (!names) continue;
            std::uint64_t folderTotal = 0;
            for (const std::string& name : *names) {
                // An abort drops the kind in progress and keeps the kinds finished before it.
                if (abort) {
                    result.aborted = true;
                    return result;
                }
                const fs::path path = folder / name;
                const std::optional<std::string> shown = kindInfo.take(path, name);
                if (!shown) continue;
                // Places continue across a kind's folders: after 3 entries in the first folder,
                // the second folder's first entry is place 4.
                ExtListItem addOn = makeEntry(*shown, int(kind.subList.size()) + 1);
                addOn.path = path.string();
                setSize(addOn, onDiskSizeForPath(path));
                folderTotal += addOn.sizeNum;
                kind.subList.push_back(std::move(addOn));
            }
            // Folder totals add up: 10 MB in the first folder and 2 MB in the second leave the
            // kind at 12 MB.
            setSize(kind, kind.sizeNum + folderTotal);
            listKind(result.kinds, kind);
        }
        // Session login items follow the StartupItems entries, and the kind is listed even when
        // that folder gave nothing.
        if (kindInfo.description == std::string(extkinds::kLoginItems)) {
            for (const platform::LoginItem& loginItem : platform::LoginItems::snapshot()) {
                const std::optional<fs::path> resolved = platform::LoginItems::resolve(loginItem);
                if (!resolved) continue;
                // Named by the resolved file's stem, e.g. /Applications/Foo.app shows as "Foo".
                // Its size stays 0, so the kind's size counts only folder entries.
                ExtListItem addOn = makeEntry(resolved->stem().string(), int(kind.subList.size()) + 1);
                addOn.path = resolved->string();
                addOn.hasTargetFileDeleteOption = true;
                kind.subList.push_back(std::move(addOn));
            }
            // The number is unchanged; this is only a refresh of the size text before the kind is
            // listed again.
            setSize(kind, kind.sizeNum);
            listKind(result.kinds, kind);
        }
    }
    return result;
}

}  // namespace ostrelle
