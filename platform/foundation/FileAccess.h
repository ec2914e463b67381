#pragma once
// "Is writable" and "is deletable" as the platform's file manager reports them,
// behind one seam. CI runs as root, where every access check passes, so tests
// install a denial to play a user who may not write or delete.
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace platform {

class FileAccess {
public:
    enum class Check { Writable, Deletable };
    // Answers true to deny `path` for `check`; nullptr removes the seam.
    using Denial = std::function<bool(const std::filesystem::path& path, Check check)>;

    // access(W_OK) on the path itself.
    static bool isWritable(const std::filesystem::path& path);
    // The parent folder is writable and, when it has the sticky bit, the user
    // owns the entry or the folder (or is root). Links are not followed.
    static bool isDeletable(const std::filesystem::path& path);

    // The same two answers for the entry `name` of the open folder `folderFd`,
    // for walks that must not resolve a path again (a folder on the way may
    // have been swapped, or the path may be too long for one call). `path` is
    // the entry's full path, for the seam. isDeletableAt also needs the
    // folder's own permissions only, which `folderFd` gives.
    static bool isWritableAt(int folderFd, const std::string& name, const std::filesystem::path& path);
    static bool isDeletableAt(int folderFd, const std::string& name, const std::filesystem::path& path);

    static void setDenial(Denial denial);

    // The sticky-bit rule alone: in a folder with S_ISVTX only root, the
    // entry's owner or the folder's owner may remove an entry. Any folder
    // without the bit allows it.
    static bool stickyFolderAllows(uid_t user, mode_t folderMode, uid_t folderOwner, uid_t entryOwner);
};

}  // namespace platform
