#include "ShredEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "DisplayName.h"
#include "ErrorText.h"
#include "FileDeletion.h"
#include "Log.h"
#include "SizeScan.h"
#include "VolumeGround.h"

namespace morventa {

namespace {

// An absolute path without "." or ".." pieces, not the root, trailing
// slashes dropped (a trailing slash would make a link resolve).
std::optional<std::string> checkedPath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    std::string clean = path;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    if (clean == "/") return std::nullopt;
    std::size_t start = 1;
    while (start <= clean.size()) {
        std::size_t end = clean.find('/', start);
        if (end == std::string::npos) end = clean.size();
        const std::string_view piece(clean.data() + start, end - start);
        if (piece == "." || piece == "..") return std::nullopt;
        start = end + 1;
    }
    return clean;
}

// Why a path could not be reached through the no-follow walk.
std::string unreachable(int error) {
    if (error == ENOTDIR || error == ELOOP) return "refused: a folder on its path is a symbolic link or no folder";
    return "not reached: " + engine::errorText(error);
}

// The items at `path` as the size scan counts them below a folder, reached
// without following a link (0 when nothing is there or the way is refused):
// a file or link 1; a folder what it holds, plus itself when `withFolder`.
struct ItemsAt {
    std::uint64_t items = 0;
    bool folder = false;
};
ItemsAt itemsAt(const std::string& path, bool withFolder) {
    const engine::ParentFolders parent = engine::openParentFolders(path);
    if (!parent.parent.valid()) return {};
    struct stat st {};
    if (fstatat(parent.parent.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return {1, false};
    static const std::atomic<bool> never{false};
    const auto below = measurePath(path, never, never);
    return {(below ? below->items : 0) + (withFolder ? 1 : 0), true};
}

// The items at `name` of the open folder `folderFd`, counted as itemsAt
// counts them; nothing when they cannot be read because the device is gone.
std::optional<ItemsAt> itemsIn(int folderFd, const std::string& name, bool withFolder) {
    struct stat st {};
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (engine::isDeviceGone(errno)) return std::nullopt;
        return ItemsAt{};
    }
    if (!S_ISDIR(st.st_mode)) return ItemsAt{1, false};
    static const std::atomic<bool> never{false};
    const auto below = measureFolderAt(folderFd, name, never, never);
    if (!below) return std::nullopt;
    return ItemsAt{below->items + (withFolder ? 1 : 0), true};
}

std::string folderOfPath(const std::string& path) { return path.substr(0, std::max<std::size_t>(path.rfind('/'), 1)); }
std::string nameOfPath(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// The folders a front-door call's items lie in, each opened and held before
// anything goes: an item is removed or erased only while its folder's path
// still leads to the folder held (its volume there, the folder not moved or
// replaced), and what went is measured through the folder held, which still
// reads a volume lazily unmounted. An item that is itself a mount point is
// never removed (its walk leaves another mount alone).
class ShredEngine::ItemFolders {
public:
    ItemFolders(const std::vector<std::string>& paths, const std::string& run) {
        std::vector<std::string> named;
        for (const std::string& given : paths) {
            const std::optional<std::string> path = checkedPath(given);
            const std::string folder = path ? folderOfPath(*path) : std::string();
            std::size_t at = SIZE_MAX;
            if (!folder.empty()) {
                const auto [it, added] = index_.emplace(folder, named.size());
                if (added) named.push_back(folder);
                at = it->second;
            }
            of_.push_back(at);
        }
        for (const std::string& folder : named) held_.emplace_back(folder, run);
    }
    // The folder held for the item `i`, or for the item at `path`; null
    // where none could be opened.
    engine::HeldFolder* of(std::size_t i) { return at(of_[i]); }
    engine::HeldFolder* of(const std::string& path) {
        const std::optional<std::string> clean = checkedPath(path);
        if (!clean) return nullptr;
        const auto it = index_.find(folderOfPath(*clean));
        return it == index_.end() ? nullptr : at(it->second);
    }

private:
    engine::HeldFolder* at(std::size_t n) { return n < held_.size() && held_[n].valid() ? &held_[n] : nullptr; }

    std::map<std::string, std::size_t> index_;  // each folder's index in held_
    std::vector<engine::HeldFolder> held_;
    std::vector<std::size_t> of_;  // each item's index in held_, SIZE_MAX: none
};

namespace {

// Whether `path` is `item` or lies below it.
bool atOrBelow(const std::string& path, const std::string& item) {
    return path.size() >= item.size() && path.compare(0, item.size(), item) == 0 &&
           (path.size() == item.size() || path[item.size()] == '/');
}

// Why a removal left something, from the first error it met.
std::string whyLeft(int error) {
    if (error == ENOTDIR || error == ELOOP) return "left in place, " + unreachable(error);
    if (error == EXDEV) return kLeftOnOtherMount;
    return "left in place: " + engine::errorText(error);
}

struct Leftover {
    std::string path;
    bool mountPoint = false;
};

// What still stands below an open folder after its removal failed, in name
// order: each file or link, each folder that is empty, cannot be read or is
// mounted from elsewhere; a folder holding such items is not named itself.
// Read only, never through a link, never into another mount.
void collectLeftovers(int folderFd, const engine::WalkMount& mount, const std::string& shown,
                      std::vector<Leftover>& out) {
    int error = 0;
    const std::vector<std::string> names = engine::sortedEntries(folderFd, &error);
    if (error != 0 || names.empty()) {
        out.push_back({shown, false});
        return;
    }
    for (const std::string& name : names) {
        struct stat st {};
        if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        const std::string child = shown + "/" + name;
        if (!engine::entryOnMount(folderFd, name, mount)) {
            out.push_back({child, true});
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            out.push_back({child, false});
            continue;
        }
        const engine::Fd sub = engine::openSeenFolder(folderFd, name, st);
        if (!sub.valid() || !engine::onMount(sub.get(), mount))
            out.push_back({child, false});
        else
            collectLeftovers(sub.get(), mount, child, out);
    }
}

}  // namespace

std::vector<std::string> folderChildren(const std::string& folder, std::vector<std::string>* otherMounts) {
    std::vector<std::string> children;
    const engine::ParentFolders folders = engine::openParentFolders(folder);
    if (!folders.parent.valid()) return children;
    const engine::Fd fd(openat(folders.parent.get(), folders.name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return children;
    engine::WalkMount mount;
    const bool mountKnown = otherMounts && engine::mountOf(fd.get(), mount);
    for (const std::string& name : engine::sortedEntries(fd.get())) {
        if (mountKnown && !engine::entryOnMount(fd.get(), name, mount))
            otherMounts->push_back(folder + "/" + name);
        else
            children.push_back(folder + "/" + name);
    }
    return children;
}

ShredEngine::ShredEngine(const std::atomic<bool>& abortCleaning, std::function<int()> deletionOption,
                         const engine::PatternBuffers& buffers)
    : abortCleaning_(abortCleaning),
      deletionOption_(std::move(deletionOption)),
      buffers_(buffers),
      writer_(&engine::PosixEraseWriter::shared()),
      remover_(stoppableRemover()) {}

ShredEngine::Remover ShredEngine::stoppableRemover() {
    // An abort reaches inside the item being removed, also one folder of
    // many entries; so does the look at its folder, which it is removed
    // from by descriptor while that folder is held.
    return [this](const std::string& path) {
        engine::HeldFolder* held = folders_ ? folders_->of(path) : nullptr;
        if (!held) return engine::removeItemNoFollow(path, &abortCleaning_);
        // One of the folder's entries: looked at with them, every so many.
        if (!held->holds(false)) return ESTALE;
        return engine::removeEntryNoFollow(held->fd(), nameOfPath(*checkedPath(path)), &abortCleaning_, held);
    };
}

bool ShredEngine::folderLost(const std::string& path) {
    engine::HeldFolder* held = folders_ ? folders_->of(path) : nullptr;
    return held && held->lost();
}

void ShredEngine::setWriter(engine::EraseWriter* writer) {
    writer_ = writer ? writer : &engine::PosixEraseWriter::shared();
}

void ShredEngine::setRemover(Remover remover) {
    remover_ = remover ? std::move(remover) : stoppableRemover();
}

void ShredEngine::deleteFiles(const std::vector<std::string>& paths, CountAs counting) {
    if (abortCleaning_.load()) return;
    handle(paths, counting, deletionOption_() == -1);
}

void ShredEngine::removeFiles(const std::vector<std::string>& paths, CountAs counting) {
    handle(paths, counting, true);
}

void ShredEngine::handle(const std::vector<std::string>& paths, CountAs counting, bool plain) {
    const bool withFolder = counting == CountAs::Items;
    ItemFolders folders(paths, plain ? "the deletion" : "the shred");
    folders_ = &folders;
    // Each item as it is now, through its folder held where there is one.
    const auto measure = [&](std::size_t i) -> std::optional<ItemsAt> {
        if (engine::HeldFolder* held = folders.of(i))
            return itemsIn(held->fd(), nameOfPath(*checkedPath(paths[i])), withFolder);
        return itemsAt(paths[i], withFolder);
    };
    std::vector<std::optional<ItemsAt>> before;
    before.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) before.push_back(measure(i));
    if (plain) {
        outcome_.plainDeletion = true;
        simpleDeleteFiles(paths);
        if (abortCleaning_.load()) noteNotReached(paths);
    } else {
        outcome_.secureDeletion = true;
        kept_.clear();
        eraseFiles(paths);
        for (std::size_t i = 0; i < paths.size(); ++i) removeAround(paths[i], folders.of(i));
    }
    // What is gone now, whether the removal, the overwrite's own removal of
    // a file, or part of a folder that could not all go. A folder counted by
    // what it held is said apart once it is gone itself.
    std::uint64_t& foldersGone =
        counting == CountAs::TrashItems ? outcome_.trashFoldersRemoved : outcome_.listedFoldersRemoved;
    std::vector<const engine::HeldFolder*> told;
    for (size_t i = 0; i < paths.size(); ++i) {
        // What went is what its folder no longer holds, read through the
        // folder held also where its path leads elsewhere now (its volume
        // unmounted, the folder moved): what went before counts, and the
        // folder is named once as left in place, while it keeps something.
        engine::HeldFolder* held = folders.of(i);
        const std::optional<ItemsAt> after = measure(i);
        const bool lost = held && !held->lookAgain().empty();
        if (lost && (!after || after->items != 0) && std::find(told.begin(), told.end(), held) == told.end()) {
            told.push_back(held);
            note(held->path(), "left in place: " + held->lostWhy());
        }
        // Nothing counts as gone where the folder can no longer be read.
        if (!before[i] || !after) continue;
        outcome_.itemsRemoved += before[i]->items - std::min(before[i]->items, after->items);
        if (!withFolder && before[i]->folder && !after->folder && after->items == 0) ++foldersGone;
    }
    folders_ = nullptr;
    guard_ = nullptr;
    if (filesHandled_) filesHandled_();
}

std::string ShredOutcome::titleText(bool aborted) const {
    // A plain deletion is not called a shred: nothing was overwritten.
    const bool shred = secureDeletion || !plainDeletion;
    if (aborted) return shred ? "Shred Aborted" : "Deletion Aborted";
    return shred ? "Shred Finished" : "Deletion Finished";
}

std::string ShredOutcome::summaryText(bool aborted) const {
    // The list counts a listed folder by what it holds, and the Trash's
    // folders likewise; the folder itself is said apart.
    auto counted = [](std::uint64_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    auto apart = [](std::uint64_t count, const char* one, const std::string& many) -> std::string {
        if (count == 0) return "";
        return count == 1 ? std::string(", and ") + one + " itself" : ", and the " + std::to_string(count) + many;
    };
    const std::string folders = apart(listedFoldersRemoved, "the listed folder", " listed folders themselves") +
                                apart(trashFoldersRemoved, "the folder in the Trash", " folders in the Trash themselves");
    std::string text;
    if (!secureDeletion && !plainDeletion)
        return notes.empty() ? "Nothing was deleted or overwritten." : "Nothing was deleted or overwritten (" +
                                                                           std::to_string(notes.size()) + "):";
    if (secureDeletion) {
        text = "Overwritten and removed: " + counted(filesOverwritten, "file", "files") + ". Items removed: " +
               std::to_string(itemsRemoved) + folders + ".";
        if (plainDeletion) text += " Some items were deleted without overwriting.";
        for (const std::string& line : onceNotes) text += " " + line;
        if (aborted) text += std::string(" ") + kStoppedBeforeDone;
        if (!notes.empty())
            text += " Not erased as asked (" + std::to_string(notes.size()) + "):";
        else if (onceNotes.empty() && !aborted)
            text += " Nothing was left behind.";
        return text;
    }
    text = "Deleted, not overwritten: " + counted(itemsRemoved, "item", "items") + folders +
           ". What they held can still be read from the disk until other data is written over it; "
           "\"Secure File Deletion (Slower)\" in Settings overwrites items before deleting them.";
    if (aborted) text += std::string(" ") + kStoppedBeforeDone;
    if (!notes.empty()) text += " Not deleted (" + std::to_string(notes.size()) + "):";
    return text;
}

std::vector<std::string> ShredOutcome::noteLines() const {
    std::vector<std::string> lines;
    lines.reserve(notes.size());
    for (const Note& n : notes) lines.push_back(platform::displayName(n.path) + " \u2014 " + n.why);
    return lines;
}

ShredOutcome ShredEngine::takeOutcome() { return std::exchange(outcome_, ShredOutcome{}); }

bool ShredEngine::noted(const std::string& path) const {
    return std::any_of(outcome_.notes.begin(), outcome_.notes.end(),
                       [&](const ShredOutcome::Note& n) { return n.path == path; });
}

void ShredEngine::note(const std::string& path, std::string why) {
    platform::NSLogf("Shredding \"%s\": %s", platform::displayName(path).c_str(), why.c_str());
    outcome_.notes.push_back({path, std::move(why)});
}

void ShredEngine::simpleDeleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    for (const std::string& given : paths) {
        if (abortCleaning_.load()) break;
        const auto path = checkedPath(given);
        if (!path) {
            note(given, "refused: not an absolute path of its own");
            continue;
        }
        const int error = remover_(*path);
        if (error == ECANCELED) {
            // Stopped inside it: what it still holds stays, named once.
            note(*path, kLeftWhenStopped);
            break;
        }
        // Its folder's path left the folder held: nothing more goes there,
        // and the folder is named once what went is counted.
        if (folderLost(*path)) continue;
        if (error != 0 && error != ENOENT) noteLeftovers(*path, error);
    }
}

void ShredEngine::noteNotReached(const std::vector<std::string>& paths) {
    auto toldOf = [this](const std::string& item) {
        return std::any_of(outcome_.notes.begin(), outcome_.notes.end(),
                           [&](const ShredOutcome::Note& n) { return atOrBelow(n.path, item); });
    };
    for (const std::string& given : paths) {
        const auto path = checkedPath(given);
        if (!path || toldOf(*path)) continue;
        const engine::ParentFolders parent = engine::openParentFolders(*path);
        struct stat st {};
        if (parent.parent.valid() && fstatat(parent.parent.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            note(*path, kNotReachedWhenStopped);
    }
}

void ShredEngine::removeAround(const std::string& given, engine::HeldFolder* held) {
    const auto path = checkedPath(given);
    auto holdsKept = [&](const std::string& item) {
        return std::any_of(kept_.begin(), kept_.end(), [&](const std::string& k) { return atOrBelow(k, item); });
    };
    if (!path || !holdsKept(*path)) {
        simpleDeleteFiles({given});
        return;
    }
    if (abortCleaning_.load() || std::find(kept_.begin(), kept_.end(), *path) != kept_.end()) return;
    // Each step below goes by path: the item's folder is looked at again
    // first, and once its path leads elsewhere nothing more goes.
    auto stillHeld = [held] { return !held || held->lookAgain().empty(); };
    if (!stillHeld()) return;
    for (const std::string& child : folderChildren(*path)) {
        if (!stillHeld()) return;
        removeAround(child, held);
    }
    // Emptied, the folder goes; one holding what was kept stays with it.
    if (!stillHeld()) return;
    const engine::ParentFolders parent = engine::openParentFolders(*path);
    if (parent.parent.valid()) unlinkat(parent.parent.get(), parent.name.c_str(), AT_REMOVEDIR);
}

void ShredEngine::noteLeftovers(const std::string& path, int error) {
    const engine::ParentFolders parent = engine::openParentFolders(path);
    struct stat item {};
    if (!parent.parent.valid() || fstatat(parent.parent.get(), parent.name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
        // Refused on the way there, or gone after all.
        if (!parent.parent.valid() || errno != ENOENT) note(path, whyLeft(error));
        return;
    }
    std::vector<Leftover> left;
    engine::WalkMount mount;
    if (!engine::mountOf(parent.parent.get(), mount)) {
        left.push_back({path, false});
    } else if (!engine::entryOnMount(parent.parent.get(), parent.name, mount)) {
        left.push_back({path, true});
    } else if (!S_ISDIR(item.st_mode)) {
        left.push_back({path, false});
    } else {
        const engine::Fd folder = engine::openSeenFolder(parent.parent.get(), parent.name, item);
        if (folder.valid() && engine::onMount(folder.get(), mount))
            collectLeftovers(folder.get(), mount, path, left);
        else
            left.push_back({path, false});
    }
    // The first error met belongs to what was left; where that was a mount
    // met on the way, the reason of anything else left is not known.
    const std::string why = error == EXDEV ? "left in place: it could not be removed" : whyLeft(error);
    // A mount is named once, however many of the walks met it.
    for (const Leftover& l : left)
        if (!l.mountPoint || !noted(l.path)) note(l.path, l.mountPoint ? whyLeft(EXDEV) : why);
}

void ShredEngine::eraseFiles(const std::vector<std::string>& paths) {
    if (eraseStarted_) eraseStarted_();
    engine::AttributeEraseBatch batch(buffers_, *writer_, abortCleaning_);
    for (const std::string& given : paths) {
        if (abortCleaning_.load()) return;
        if (const auto path = checkedPath(given)) eraseOne(*path, batch);
    }
    batch.run();
}

bool ShredEngine::settle(engine::AttributeEraseBatch& batch) {
    batch.run();
    return !abortCleaning_.load();
}

void ShredEngine::eraseOne(const std::string& path, engine::AttributeEraseBatch& batch) {
    // Only in the very folder held, while its path leads there.
    guard_ = folders_ ? folders_->of(path) : nullptr;
    // The removal that follows meets the same refusal and notes it.
    auto parent = std::make_shared<engine::ParentFolders>(engine::openParentFolders(path));
    if (!parent->parent.valid()) return;
    if (guard_ && (!guard_->holds(false) || !guard_->isHeld(parent->parent.get()))) return;
    const int dirfd = parent->parent.get();
    struct stat st {};
    if (fstatat(dirfd, parent->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // nothing there
    // A link is not written; the removal takes it away as a link.
    if (S_ISLNK(st.st_mode)) return;
    // A listed folder is walked on its own mount; a listed file must lie on
    // its folder's.
    const engine::WalkMount mount = engine::walkMount(dirfd, parent->name);
    if (S_ISDIR(st.st_mode)) {
        if (!settle(batch)) return;
        engine::Fd folder = engine::openSeenFolder(dirfd, parent->name, st);
        if (folder.valid())
            overwriteFolder(std::move(folder), path, mount, batch);
        else
            note(path, "folder not overwritten: it changed while it was opened");
        return;
    }
    // Once overwritten the file goes; a cancelled overwrite leaves it in
    // place, partly overwritten.
    overwriteWhole(dirfd, parent->name, path, mount, batch,
                   [dirfd, parent, guard = guard_] {
                       if (!guard || guard->holds(false)) unlinkat(dirfd, parent->name.c_str(), 0);
                   },
                   parent,
                   parent->grandparent.valid() ? 2 : 1);
}

// Overwrites every regular file below the open folder. False when cancelled.
bool ShredEngine::overwriteFolder(engine::Fd folder, const std::string& shownPath, const engine::WalkMount& mount,
                                  engine::AttributeEraseBatch& batch) {
    const int dirfd = folder.get();
    bool ok = true;
    if (guard_ && !guard_->holds(true)) {
        settle(batch);
        return false;
    }
    for (const std::string& name : engine::sortedEntries(dirfd)) {
        if (abortCleaning_.load()) {
            ok = false;
            break;
        }
        if (guard_ && !guard_->holds(false)) {
            ok = false;
            break;
        }
        struct stat st {};
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string childPath = shownPath + "/" + name;
        if (S_ISREG(st.st_mode)) {
            overwriteWhole(dirfd, name, childPath, mount, batch);
            if (abortCleaning_.load()) {
                ok = false;
                break;
            }
        } else if (S_ISDIR(st.st_mode)) {
            // What is told keeps the walk's order: the files before it first.
            if (!settle(batch)) {
                ok = false;
                break;
            }
            if (st.st_dev != mount.device) {
                note(childPath, kLeftOnOtherMount);
                continue;
            }
            engine::Fd sub = engine::openSeenFolder(dirfd, name, st);
            if (!sub.valid()) {
                note(childPath, "folder not overwritten: it changed while it was opened");
            } else if (!engine::onMount(sub.get(), mount)) {
                note(childPath, kLeftOnOtherMount);  // a bind mount of the same file system
            } else if (!overwriteFolder(std::move(sub), childPath, mount, batch)) {
                ok = false;
                break;
            }
        }
    }
    // Nothing of this folder waits once it is done.
    return settle(batch) && ok;
}

// Opens `name` in `dirfd` for writing without following a link, creating or
// cutting anything, when it is a regular file on the walk's mount with one
// name only; otherwise notes why not (once the files of `batch` are done,
// so that the notes keep the walk's order) and answers an invalid one.
engine::Fd ShredEngine::openToOverwrite(int dirfd, const std::string& name, const std::string& shownPath,
                                        const engine::WalkMount& mount, engine::AttributeEraseBatch* batch,
                                        struct stat& st) {
    engine::Fd fd(openat(dirfd, name.c_str(), engine::kOverwriteOpenFlags));
    const int openError = errno;
    auto settled = [&] { return !batch || settle(*batch); };
    if (!fd.valid()) {
        if (openError != ENOENT && settled())
            note(shownPath, "not overwritten: " + engine::errorText(openError));
        return engine::Fd();
    }
    const bool statted = fstat(fd.get(), &st) == 0;
    if (!statted || !S_ISREG(st.st_mode) || st.st_nlink != 1 || !engine::onMount(fd.get(), mount)) {
        if (statted && S_ISREG(st.st_mode) && st.st_nlink != 1) {
            if (settled()) note(shownPath, "not overwritten: other hard links share its data, so only this name is removed");
        } else if (statted && S_ISREG(st.st_mode)) {
            if (settled()) note(shownPath, kLeftOnOtherMount);
        }
        return engine::Fd();
    }
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags != -1) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Overwrites all the regular file `name` holds, its extended attributes
// first, erased with those of the files beside it in `batch`; the rest of
// its erasure, its removal from `dirfd` included, follows in its turn. A file
// that cannot be overwritten has `then` run at once (the files before it done
// first). A cancel runs neither.
void ShredEngine::overwriteWhole(int dirfd, const std::string& name, const std::string& shownPath,
                                 const engine::WalkMount& mount, engine::AttributeEraseBatch& batch,
                                 std::function<void()> then, std::shared_ptr<const void> keep,
                                 std::size_t keepDescriptors) {
    if (abortCleaning_.load()) return;
    struct stat st {};
    engine::Fd fd = openToOverwrite(dirfd, name, shownPath, mount, &batch, st);
    if (!fd.valid()) {
        if (then && settle(batch)) then();
        return;
    }
    const int method = deletionOption_();
    batch.add(
        std::move(fd), st.st_dev, method,
        [this, dirfd, name, shownPath, method, device = st.st_dev, inode = st.st_ino](
            int file, engine::AttributeEraseOutcome& attributes) {
            // The passes run to the file's end as it is after them, should
            // another program add to it.
            return finishOverwrite(dirfd, name, file, device, inode, shownPath, method, UINT64_MAX, attributes);
        },
        std::move(keep), keepDescriptors);
}

// Overwrites up to `sizeLimit` bytes of the regular file `name` (never more
// than it holds), its attributes untouched.
void ShredEngine::overwriteAt(int dirfd, const std::string& name, const std::string& shownPath,
                              const engine::WalkMount& mount, std::uint64_t sizeLimit) {
    if (abortCleaning_.load()) return;
    struct stat st {};
    const engine::Fd fd = openToOverwrite(dirfd, name, shownPath, mount, nullptr, st);
    if (!fd.valid()) return;
    engine::AttributeEraseOutcome attributes;
    const auto told = finishOverwrite(-1, name, fd.get(), st.st_dev, st.st_ino, shownPath, deletionOption_(),
                                      std::min<std::uint64_t>(sizeLimit, static_cast<std::uint64_t>(st.st_size)),
                                      attributes);
    if (told) told();
}

// The data passes over the open file `fd` (UINT64_MAX `length`: all of it,
// to its end as it is after the passes, then what was set on its attributes
// meanwhile); answers the rest, which runs once the files of its batch are
// overwritten: its removal from `dirfd` (a whole file), and what the outcome
// says of it. A value no overwrite reaches keeps the file where it is, named:
// removed, the value would stay on the disk with nothing left to show for it;
// so does an overwrite that failed (no room, an I/O error): removed, its data
// would stay there unerased.
engine::AttributeEraseBatch::Finish ShredEngine::finishOverwrite(int dirfd, const std::string& name, int fd,
                                                                 dev_t device, ino_t inode,
                                                                 const std::string& shownPath, int method,
                                                                 std::uint64_t length,
                                                                 engine::AttributeEraseOutcome& attributes) {
    const bool whole = length == UINT64_MAX;
    // The folder's path left the folder held: nothing more is overwritten or
    // removed there, as after a stop.
    if (whole && guard_ && !guard_->holds(false)) return {};
    // What is told of the file waits for the removals of the files before
    // it, so that the notes keep the walk's order.
    auto sayOnce = [this](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            if (std::find(outcome_.onceNotes.begin(), outcome_.onceNotes.end(), line) == outcome_.onceNotes.end())
                outcome_.onceNotes.push_back(line);
    };
    auto keep = [&](std::string why) -> engine::AttributeEraseBatch::Finish {
        return [this, sayOnce, shownPath, why = std::move(why), once = attributes.onceNotes()] {
            sayOnce(once);
            note(shownPath, why);
            kept_.push_back(shownPath);
        };
    };
    if (whole && attributes.keptOutOfReach())
        return keep("left in place, not overwritten: " + attributes.leftText());
    // Overwrite what the file holds, never extend it.
    const auto afterFailure = engine::FinalBlockAfterFailedWrite::Write;
    const auto outcome =
        whole ? engine::overwriteWholeFile(fd, method, buffers_, *writer_, abortCleaning_, afterFailure)
              : engine::overwriteOpenFile(fd, length, method, buffers_, *writer_, abortCleaning_, afterFailure);
    const std::string failed =
        outcome.writeFailed
            ? "overwriting failed: " + (outcome.error ? engine::errorText(outcome.error) : std::string("short write"))
            : std::string();
    if (whole && outcome.writeFailed) {
        std::string why = "left in place: " + failed;
        if (!attributes.left.empty() || attributes.aborted) why += "; " + attributes.leftText();
        return keep(std::move(why));
    }
    // What another program set on it meanwhile goes as well, or is named;
    // once it is gone by name, what was set in the moment before goes too.
    // A removal that fails here is met again, and told, by the removal.
    if (whole && !outcome.aborted) {
        engine::eraseLateAttributes(fd, method, buffers_, *writer_, abortCleaning_, attributes);
        if (attributes.aborted) return {};
        if (attributes.keptOutOfReach()) return keep("overwritten, but left in place: " + attributes.leftText());
    }
    const bool unlink = whole && !outcome.aborted && dirfd >= 0;
    // The removal waits at most until the folder held is looked at again;
    // once a look failed, the file stays where it is.
    return [this, sayOnce, unlink, dirfd, name, fd, device, inode, method, attributes = std::move(attributes),
            outcome, failed, shownPath, guard = guard_]() mutable {
        if (unlink && guard && guard->lost()) return;
        if (unlink)
            engine::unlinkErasedFile(dirfd, name, fd, device, inode, method, buffers_, *writer_, abortCleaning_,
                                     attributes);
        sayOnce(attributes.onceNotes());
        std::string why = failed;
        if (outcome.stillGrowing)
            why = std::string("removed, but not all overwritten: ") + engine::kStillGrowing +
                  ", and what it added last may still be read from the disk";
        if (!attributes.left.empty() || attributes.aborted) {
            const std::string attributesLeft =
                attributes.leftText() + ", and what the attribute held may still be read from the disk";
            why = why.empty() ? "removed, but not all erased: " + attributesLeft : why + "; " + attributesLeft;
        }
        if (!why.empty())
            note(shownPath, why);
        else if (!outcome.aborted)
            ++outcome_.filesOverwritten;
    };
}

void ShredEngine::fillFilePath(const std::string& givenPath, std::uint64_t size) {
    if (size == 0 || abortCleaning_.load()) return;
    const auto path = checkedPath(givenPath);
    if (!path) return;
    const engine::ParentFolders parent = engine::openParentFolders(*path);
    if (!parent.parent.valid()) {
        note(*path, "not overwritten, " + unreachable(parent.error));
        return;
    }
    overwriteAt(parent.parent.get(), parent.name, *path, engine::walkMount(parent.parent.get(), parent.name), size);
}

bool ShredEngine::shredEntries(const std::vector<ShredEntry>& entries, const std::atomic<bool>& abortShredderClean,
                               const std::function<void(const ShredEntry&)>& removeEntry) {
    for (const ShredEntry& entry : entries) {
        if (abortShredderClean.load()) return false;
        if (!entry.isMarked()) continue;
        struct stat target {};
        // Nothing there (a link whose target is gone included): the entry stays.
        if (entry.path.empty() || stat(entry.path.c_str(), &target) != 0) continue;
        struct stat own {};
        const bool isFolder = lstat(entry.path.c_str(), &own) == 0 && S_ISDIR(own.st_mode);
        if (isFolder && entry.deleteOption != 0) {
            // The folder is kept; what is mounted in it is not its content.
            std::vector<std::string> otherMounts;
            const auto children = folderChildren(entry.path, &otherMounts);
            for (const std::string& mounted : otherMounts) note(mounted, kLeftOnOtherMount);
            removeEntry(entry);
            deleteFiles(children, CountAs::Items);
        } else {
            removeEntry(entry);
            deleteFiles({entry.path}, CountAs::ListedEntries);
        }
    }
    return !abortShredderClean.load();
}

}  // namespace morventa
