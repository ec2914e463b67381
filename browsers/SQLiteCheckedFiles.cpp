#include "SQLiteCheckedFiles.h"

#include <string>
#include <string_view>
#include <fcntl.h>

#include "CheckedFiles.h"
#include "NoFollowWalk.h"
#include "UnreadWatch.h"

namespace browsers {

namespace {

// The mount of the folder holding `path`, the database's folder.
bool folderMountOf(const char* path, engine::WalkMount& mount) {
    const std::string text = path;
    const std::size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    const engine::Fd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && engine::mountOf(fd.get(), mount);
}

// A file bound over the name from elsewhere (a bind mount, also of the same
// file system) is another file's: written, it would change that one.
platform::sqlite::Refusal onFolderMount(int fd, const char* path) {
    engine::WalkMount folder;
    if (!folderMountOf(path, folder) || !engine::onMount(fd, folder))
        return {"it is not on its folder's mount", "is not on its folder's mount"};
    return {};
}

// "it" for the database, "its -wal file" for a side file, as a note names it.
std::string fileOfNote(const char* path) {
    const std::string_view name(path);
    for (const std::string_view suffix : {"-journal", "-wal", "-shm"})
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            return "its " + std::string(suffix) + " file";
    return "it";
}

void noteRefused(const char* path, const platform::sqlite::Refusal& refusal) {
    noteUnread(fileOfNote(path) + " " + refusal.note);
}

const platform::sqlite::CheckedFilesLayer kLayer{"ostrelle-checked-files", onFolderMount, noteRefused};

}  // namespace

const char* checkedFilesVfsName() { return platform::sqlite::checkedFilesVfs(kLayer); }

}  // namespace browsers
