/*
 * Finds the user's Trash and lists its top-level entries as full paths, splitting them by whether
 * they lie on the Trash's own mount. listTrash resolves the Trash path, opens its parent folders
 * without following links, and then opens the Trash relative to that parent. Any failure other
 * than a missing folder becomes a problem text, which is also logged. trashFolder and trashItems
 * are shortcuts over the same resolution and listing.
 */
#include "TrashShredder.h"

#include <cerrno>
#include <fcntl.h>

#include "ErrorText.h"
#include "Log.h"
#include "NoFollowWalk.h"
#include "Paths.h"
#include "ShredEngine.h"

namespace morventa {

namespace {

std::string unreachable(const std::string& what, int error) {
    // Opening with O_DIRECTORY and O_NOFOLLOW fails with these codes on a link or a non-folder, so
    // such a path gets its own wording.
    if (error == ENOTDIR || error == ELOOP) return what + " is a symbolic link or no folder; it was left alone";
    return what + " could not be read: " + engine::errorText(error);
}

}  // namespace

std::filesystem::path trashFolder() {
    const std::filesystem::path trash = platform::resolvedTrashDirectory();
    // When resolution gives an empty path, the unresolved Trash location is used instead.
    return trash.empty() ? platform::trashDirectory() : trash;
}

TrashListing listTrash() {
    TrashListing listing;
    int error = 0;
    const std::filesystem::path resolved = platform::resolvedTrashDirectory(&error);
    if (resolved.empty()) {
        listing.folder = platform::trashDirectory();
        // No home folder at all holds no Trash either.
        if (error != ENOENT) listing.problem = unreachable("the home folder", error);
    } else {
        listing.folder = resolved;
        const engine::ParentFolders folders = engine::openParentFolders(listing.folder.string());
        if (!folders.parent.valid()) {
            listing.problem = unreachable("a folder on the Trash's path", folders.error);
        } else {
            const engine::Fd trash(openat(folders.parent.get(), folders.name.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!trash.valid()) {
                // A missing Trash leaves the listing empty and records no problem.
                if (errno != ENOENT) listing.problem = unreachable("the Trash", errno);
            } else {
                int listError = 0;
                engine::WalkMount mount;
                const bool mountKnown = engine::mountOf(trash.get(), mount);
                // When the Trash's mount is unknown, every entry goes to items, and none goes to
                // otherMounts.
                for (const std::string& name : engine::sortedEntries(trash.get(), &listError))
                    (mountKnown && !engine::entryOnMount(trash.get(), name, mount) ? listing.otherMounts : listing.items)
                        .push_back(listing.folder.string() + "/" + name);
                // Entries read before the error stay listed beside the problem text.
                if (listError != 0) listing.problem = unreachable("the Trash", listError);
            }
        }
    }
    if (!listing.problem.empty())
        platform::NSLogf("Trash \"%s\": %s", listing.folder.c_str(), listing.problem.c_str());
    return listing;
}

std::vector<std::string> trashItems() { return listTrash().items; }

}  // namespace morventa
