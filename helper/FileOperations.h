#pragma once
// What the helper tool does to files on the application's behalf, with root
// rights: remove and securely erase. Nothing here ever follows a symbolic
// link, not even in the folders leading to the path: every component is
// opened relative to the one before it with O_NOFOLLOW, so a folder swapped
// for a link cannot redirect us to a file the user may not touch.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "AccountHome.h"
#include "AttributeErasure.h"
#include "ErasePatterns.h"
#include "EraseWriter.h"

namespace helper {

// Why a request's path is not acceptable (a zero inside it included), or
// nothing when it is.
std::optional<std::string> unacceptablePath(const std::string& path);

// A request's path, with the open folder its walk starts from: the user's
// home for a path inside it, "/" for a path in a cleaned system folder.
struct ServedPath {
    std::string path;  // as the request spelled it, for the log
    std::shared_ptr<const engine::Fd> start;
    std::vector<std::string> below;  // the components below `start`
    bool inHome = false;  // `start` is the user's home: the walk keeps to its mount
};

// A served path opened up to the folder holding it, every folder on the way
// opened relative to the one before it without following a link. Below the
// user's home each of them, and the entry itself, lies on the home's own
// mount: a file system or a bind mount inside the home is somebody else's
// tree, never ours to change, wherever it is met on the way.
struct OpenedPath {
    std::string path;  // as the request spelled it, for the log
    std::shared_ptr<const engine::Fd> parent;
    std::string name;         // the entry's name in `parent`
    engine::WalkMount mount;  // what the removal or erasure may touch
};
// Nothing, with the reason in `refusal`, when a folder on the way cannot be
// opened, is a link, or (below the home) lies on another mount than the home.
std::optional<OpenedPath> openServedPath(const ServedPath& path, std::string* refusal);

// Where the tool acts at all. Any program of the user can pose as the
// application (the peer check cannot tell a library preloaded into it), so the
// real limit is what the tool touches: a path strictly inside the user's
// served home (as the account spells it, or at its real path), or strictly
// inside one of the system folders the application hands to deletion (or one
// of the system entries it names). Judged on the path's components: the walk
// refuses every link on the way, so the components are what gets reached.
// Nothing (and the reason in `refusal`) for any other path.
std::optional<ServedPath> servedPath(const std::string& path, const AccountHome& home, std::string* refusal);
// Those system folders, each under the system root ($OSTRELLE_ROOT when set),
// and the system entries served themselves (an update's two leftovers).
std::vector<std::string> cleanedSystemFolders();
std::vector<std::string> cleanedSystemEntries();

// Removes the path: a file, a link (as a link) or a folder with everything in
// it. Stays on the path's own mount. `abort` is checked before every
// entry; an aborted removal leaves what it has not reached. True when the
// path is gone; otherwise `why` (when not null) gets the reason.
bool removePath(const OpenedPath& path, const std::atomic<bool>& abort, std::string* why = nullptr);

// Overwrites every regular file at or under the path with every pass of
// `method`, its extended attributes first (with those of the files beside it,
// engine::AttributeEraseBatch; a file whose attributes could not all be
// erased stays), then its data 32 KiB at a
// time, each pass of each chunk forced to disk, then what was set on its
// attributes meanwhile (engine::eraseLateAttributes; a file keeping one
// stays), then removes it (with the files beside it, once their data is on
// the disk) and erases through a descriptor opened on it again what was set
// in the moment before (engine::unlinkErasedFile; one that stays is told as
// the first left); a folder is removed after its contents. Links and other
// special files are removed without being opened; a file with more than one hard link
// is removed without being overwritten (the other names keep its data). An
// abort leaves the file being overwritten in place and stops. `why` as for
// removePath: the first file left with its reason, and what the erase says
// once for all its files (engine::kAttributesJournalled), which is logged in
// any case.
// `writer` (the default's when null) takes the overwrite passes.
bool erasePath(const OpenedPath& path, int method, const engine::PatternBuffers& buffers,
               const std::atomic<bool>& abort, std::string* why = nullptr, engine::EraseWriter* writer = nullptr);

// Writes every dirty page to disk and asks the kernel to drop its clean
// caches, when it lets us.
void purgeMemory();

}  // namespace helper
