/*
 * Builds the startup items list from a snapshot of the session's login items, keeping only those
 * that resolve to a path. Login items are removed by matching resolved paths, either against the
 * marked entries of a list or against a folder. Each removal takes a fresh snapshot, so it judges
 * the login items as they are at that moment rather than as when the list was gathered.
 */
#include "StartupItems.h"

#include <algorithm>
#include <system_error>

#include "Bundle.h"
#include "LoginItems.h"
#include "Paths.h"

namespace fs = std::filesystem;

namespace ostrelle {

namespace {

QImage iconOf(const platform::LoginItem& item, const fs::path& location) {
    // An entry's own picture when it names an image file, else the bundle's.
    if (!item.icon.empty() && fs::path(item.icon).is_absolute()) {
        QImage image(QString::fromStdString(item.icon));
        if (!image.isNull()) return image;
    }
    const platform::Bundle bundle(location);
    if (bundle.isValid()) {
        std::string name = bundle.infoString("CFBundleIconFile");
        if (!name.empty()) {
            // A name without an extension gets .png: AppIcon becomes AppIcon.png under the
            // bundle's resources.
            if (fs::path(name).extension().empty()) name += ".png";
            QImage image(QString::fromStdString((bundle.resourcesPath() / name).string()));
            if (!image.isNull()) return image;
        }
    }
    // Neither source loaded: the entry has no icon.
    return {};
}

}  // namespace

StartupItemList gatherStartupItems() {
    StartupItemList items;
    for (const platform::LoginItem& loginItem : platform::LoginItems::snapshot()) {
        const std::optional<fs::path> resolved = platform::LoginItems::resolve(loginItem);
        if (!resolved) continue;
        StartupItem item;
        // With no display name, /Applications/Foo.app is listed as Foo.
        item.name = loginItem.displayName.empty() ? resolved->stem().string() : loginItem.displayName;
        item.location = resolved->string();
        item.icon = iconOf(loginItem, *resolved);
        std::error_code ec;
        item.publisher = startupkeys::kUnknownPublisher;
        // The error_code form keeps a failing check from throwing; it counts as no Info.plist, and
        // the publisher stays Unknown.
        if (fs::exists(*resolved / "Contents" / "Info.plist", ec)) {
            const std::string identifier = platform::Bundle(*resolved).bundleIdentifier();
            if (!identifier.empty()) item.publisher = identifier;
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool itemRefShouldBeDeletedWithPath(const StartupItemList& items, const std::string& path) {
    // Exact string match on the resolved location; one marked entry among duplicates is enough.
    return std::any_of(items.begin(), items.end(),
                       [&](const StartupItem& item) { return item.location == path && item.mark != 0; });
}

bool anyStartupItemMarked(const StartupItemList& items) {
    return std::any_of(items.begin(), items.end(), [](const StartupItem& item) { return item.mark != 0; });
}

int removeMarkedStartupItems(const StartupItemList& items) {
    int removed = 0;
    for (const platform::LoginItem& loginItem : platform::LoginItems::snapshot()) {
        const std::optional<fs::path> resolved = platform::LoginItems::resolve(loginItem);
        // Several login items that resolve to one marked path are each removed.
        if (!resolved || !itemRefShouldBeDeletedWithPath(items, resolved->string())) continue;
        // Like the system's list, the count is of removals asked for.
        platform::LoginItems::remove(loginItem);
        ++removed;
    }
    return removed;
}

int removeLoginItemsOfPath(const std::string& path) {
    // An empty or relative path removes nothing. Unlike removeMarkedStartupItems, only removals
    // that report success are counted.
    if (path.empty() || fs::path(path).is_relative()) return 0;
    int removed = 0;
    for (const platform::LoginItem& loginItem : platform::LoginItems::snapshot()) {
        const std::optional<fs::path> resolved = platform::LoginItems::resolve(loginItem);
        if (!resolved || !platform::isPathInside(*resolved, path)) continue;
        if (platform::LoginItems::remove(loginItem)) ++removed;
    }
    return removed;
}

}  // namespace ostrelle
