#pragma once
// The folder that holds a program's single-instance claim for this home,
// ~/Library/Application Support/<own>/Instance, and the entries in it by
// name. Whatever stands at one of the claim's names and is not what the claim
// makes there (a link, a file or FIFO where the folder belongs; a link, FIFO
// or folder where the lock or the socket belongs) is the user's leftover or
// an attempt to run a second instance beside the first: an entry of the
// user's own is removed - never followed, relative to the folder held open -
// and one of another user's, or one that cannot be removed, refuses the
// claim. A start then ends (and says why) instead of running beside another.
//
// Part of SingleInstance; runs on the thread that claims (the main thread).
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace platform {

class ClaimFolder {
public:
    enum class State {
        Ready,     // usable as it stands (or put right)
        Unusable,  // no folder can be had (a folder above it a link, or not made): run unclaimed
        Refused,   // something stands in the claim's way that this start may not remove: end
    };

    ClaimFolder() = default;
    ~ClaimFolder();
    ClaimFolder(const ClaimFolder&) = delete;
    ClaimFolder& operator=(const ClaimFolder&) = delete;

    // Reaches the claim's folder of the program whose own folder under
    // Application Support is `own` ("Maker/Program"), made where it is missing
    // in folders of the user's own (the claim's own folder owner-only), every
    // component opened without following a link below the resolved Library.
    // One of the user's own is closed to group and others (a wider one is
    // narrowed); a link or file of the user's own in its place is replaced by
    // the folder. Another user's folder is answered as it is (ours() false)
    // in another user's home: a start as another user with this home (root
    // through a sudo that keeps HOME); in a home of the user's own it refuses
    // the claim. `why` tells what was in the way when not Ready.
    State open(const std::string& own, std::string& why);

    // Makes way at `name` for the claim's entry of type `kind` (S_IFREG for
    // the lock): an entry of the user's own of another type is removed (a
    // folder with what it holds, on this mount only), one of the right type
    // of the user's own is kept. Safe against another start doing the same at
    // once: the look and the removal are made under a lock on the folder.
    State makeWay(const char* name, mode_t kind, std::string& why);
    // Removes whatever of the user's own stands at `name` (a folder with what
    // it holds, on this mount only): for the caller that holds the claim.
    State clear(const char* name, std::string& why);

    // What an entry is ("a FIFO"), for the log and the user.
    static std::string kindOf(const struct stat& st);

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    bool ours() const { return ours_; }

private:
    // Opens the claim folder's own entry in its parent, putting a link or file
    // of the user's own there right where the parent is the user's own too.
    State openLast(int parent, bool parentOurs, bool othersHome, std::string& why);
    State remove(const char* name, std::string& why);

    int fd_ = -1;  // O_PATH
    std::filesystem::path path_;
    bool ours_ = false;
};

}  // namespace platform
