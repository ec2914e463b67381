#include "FileDeletion.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <linux/capability.h>
#include <linux/limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>

#include "CleanTally.h"
#include "Clock.h"
#include "DisplayName.h"
#include "ErrorText.h"
#include "FileAccess.h"
#include "Log.h"
#include "NoFollowWalk.h"

namespace engine {

namespace {

// How long to sleep between looks at the helper tool's "operation running" flag.
constexpr double kHelperPollSeconds = 0.5;

// An absolute path with no "." or ".." component and no NUL byte, trailing
// slashes removed (a trailing slash would make lstat resolve a link to a
// folder). The root itself is refused: it has no parent to be removed from.
std::optional<std::string> checkedPath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    std::string clean = path;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    if (clean == "/") return std::nullopt;
    size_t start = 1;
    while (start <= clean.size()) {
        size_t end = clean.find('/', start);
        if (end == std::string::npos) end = clean.size();
        const std::string_view part(clean.data() + start, end - start);
        if (part == "." || part == "..") return std::nullopt;
        start = end + 1;
    }
    return clean;
}

std::optional<std::string> acceptPath(const std::string& path) {
    auto clean = checkedPath(path);
    if (!clean)
        platform::NSLogf("Refusing to remove \"%s\": not an absolute path free of \".\" and \"..\"",
                         platform::displayName(path).c_str());
    return clean;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// Removes a file, a link (as a link) or a folder with everything under it,
// through the descriptor walk and on the path's own file system. Answers 0, or
// the first error met (the rest of the tree is still tried), or ECANCELED
// when `abort` (may be null) ended the walk before it was done. `seen` (may
// be null) gets the entry as the walk found it, when it reached it.
int removeItem(const std::string& path, const std::atomic<bool>* abort, struct stat* seen = nullptr) {
    ParentFolders folders = openParentFolders(path);
    if (!folders.parent.valid()) return folders.error != 0 ? folders.error : ENOENT;
    struct stat st {};
    if (fstatat(folders.parent.get(), folders.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (seen) *seen = st;
    int error = 0;
    const WalkMount mount = holderMount(folders.parent.get());
    if (removeTree(folders.parent.get(), folders.name, mount, abort, &error)) return 0;
    // Stopped: what the walk did not reach is not a failure of the removal.
    if (abort && abort->load()) return ECANCELED;
    return error != 0 ? error : EIO;
}

// Errors of a removal that the helper tool, root or not, meets the same way:
// it is not handed what failed with them.
bool helperWouldFailToo(int error) { return error == EROFS || error == EBUSY; }

// Why the folder holding an entry the user may not remove keeps it: its file
// system is mounted read-only (no one may remove it then), or a permission.
int notDeletableError(int folderFd) {
    struct statvfs vfs {};
    if (::fstatvfs(folderFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return EROFS;
    return EACCES;
}

int notDeletableError(const std::string& folder) {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return EROFS;
    return EACCES;
}

void logRemovalError(const std::string& path, int error) {
    const std::string description =
        "\u201c" + platform::displayName(lastComponent(path)) + "\u201d couldn\u2019t be removed.";
    const std::string reason = std::error_code(error, std::generic_category()).message() + ".";
    platform::NSLogf("Error removing item:%s, error:%s, reason:%s", platform::displayName(path).c_str(),
                     description.c_str(),
                     reason.c_str());
}

}  // namespace

ssize_t PosixEraseWriter::write(int fd, const uint8_t* data, size_t length, off_t offset) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, data + done, length - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool writesReachDisk(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_DSYNC) == O_DSYNC;
}

int PosixEraseWriter::flush(int fd) {
    if (writesReachDisk(fd)) return 0;
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : -1;
}

int removeItemNoFollow(const std::string& path, const std::atomic<bool>* abort) { return removeItem(path, abort); }

int EraseWriter::setAttribute(int fd, const char* name, const uint8_t* value, size_t size) {
    return ::fsetxattr(fd, name, value, size, XATTR_REPLACE);
}

int EraseWriter::removeAttribute(int fd, const char* name) { return ::fremovexattr(fd, name); }

int EraseWriter::flushAttributes(int fd) {
    // An fsync puts the attributes into the journal only; a block freed
    // afterwards is then never written again where it lies. syncfs writes
    // every committed block to its place as well.
    int result;
    do {
        result = ::syncfs(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : -1;
}

AttributeKeeping EraseWriter::attributeKeeping(int fd) { return attributeKeepingOf(fd); }

bool EraseWriter::listsTrustedAttributes() {
    // The kernel lists trusted.* only to a process with CAP_SYS_ADMIN.
    static const bool listed = [] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
        return (data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective & CAP_TO_MASK(CAP_SYS_ADMIN)) != 0;
    }();
    return listed;
}

std::optional<AttributeBlockMap> EraseWriter::attributeBlocks(int fd) { return attributeBlocksOf(fd); }

void EraseWriter::dataPassesDone(int) {}

void EraseWriter::lastListingDone(int) {}

namespace {

// Whether the ext4 file system holding `fd` has a journal: its sysfs folder
// (named after its device) says "<none>" for the journal's task when it has
// none. Where that cannot be read, it is taken to have one, as ext4 has by
// default.
bool ext4HasJournal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return true;
    char link[PATH_MAX];
    const std::string device =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    const ssize_t length = ::readlink(device.c_str(), link, sizeof link - 1);
    if (length <= 0) return true;
    const std::string target(link, static_cast<size_t>(length));
    const std::string name = target.substr(target.find_last_of('/') + 1);
    Fd task(::open(("/sys/fs/ext4/" + name + "/journal_task").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!task.valid()) return true;
    char text[32] = {};
    const ssize_t got = ::read(task.get(), text, sizeof text - 1);
    return got <= 0 || std::string_view(text, static_cast<size_t>(got)).rfind("<none>", 0) != 0;
}

}  // namespace

AttributeKeeping attributeKeepingOf(int fd) {
    AttributeKeeping keeping;
    struct statfs volume {};
    if (::fstatfs(fd, &volume) != 0) return keeping;
    keeping.blockSize = static_cast<std::uint64_t>(volume.f_bsize);
    switch (static_cast<unsigned long>(volume.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 as well
        keeping.apart = AttributeKeeping::Apart::LargeValues;
        keeping.journalled = ext4HasJournal(fd);
        break;
    case XFS_SUPER_MAGIC:
        // A value set again reaches the log; its place on the disk is written
        // only later, and a file removed before then keeps the old value there.
        keeping.apart = AttributeKeeping::Apart::Every;
        keeping.journalled = true;
        // But a value whose entry takes three quarters of an attribute block
        // (a file system block) or more is written to blocks of its own,
        // straight to the disk.
        keeping.ownBlocksFrom = keeping.blockSize / 4 * 3;
        break;
    case BTRFS_SUPER_MAGIC:
        keeping.apart = AttributeKeeping::Apart::Every;
        break;
    default:
        break;
    }
    return keeping;
}

namespace {

// How an attribute is erased, by the namespace of its name.
enum class AttributeKind {
    Content,        // what a program stored: overwritten on every pass, then removed
    FileSystem,     // system.*: the file system's own form (access control lists): removed only
    SecurityLabel,  // security.*: set and checked by the system: removed where allowed
};

AttributeKind attributeKind(const std::string& name) {
    if (name.rfind("system.", 0) == 0) return AttributeKind::FileSystem;
    if (name.rfind("security.", 0) == 0) return AttributeKind::SecurityLabel;
    return AttributeKind::Content;
}

// The names of the open file's extended attributes, empty on a file system
// that keeps none (`kept` false then); nothing, with `error` set, when they
// cannot be listed.
std::optional<std::vector<std::string>> attributeNames(int fd, int& error, bool* kept = nullptr) {
    if (kept) *kept = true;
    // The list may grow between asking its length and reading it.
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t wanted = ::flistxattr(fd, nullptr, 0);
        if (wanted < 0) {
            if (errno == ENOTSUP) {
                if (kept) *kept = false;
                return std::vector<std::string>{};
            }
            error = errno;
            return std::nullopt;
        }
        if (wanted == 0) return std::vector<std::string>{};
        std::vector<char> list(std::min<size_t>(static_cast<size_t>(wanted), XATTR_LIST_MAX));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0) {
            if (errno == ERANGE) continue;
            error = errno;
            return std::nullopt;
        }
        std::vector<std::string> names;
        const auto end = list.begin() + got;
        for (auto at = list.begin(); at < end;) {
            const auto stop = std::find(at, end, '\0');
            if (stop != at) names.emplace_back(at, stop);
            at = stop == end ? end : stop + 1;
        }
        return names;
    }
    error = ERANGE;
    return std::nullopt;
}

// The room ext4 gives an attribute beside the others in its attribute block:
// its entry (the name without its namespace, rounded to 4 bytes) and its
// value (rounded to 4 bytes).
std::uint64_t ext4EntrySize(const std::string& name) {
    const size_t dot = name.find('.');
    const size_t stored = dot == std::string::npos ? name.size() : name.size() - dot - 1;
    return (stored + 16 + 3) & ~std::uint64_t(3);
}
std::uint64_t ext4ValueSize(size_t size) { return (std::uint64_t(size) + 3) & ~std::uint64_t(3); }

// The room XFS gives an attribute held beside the others in its attribute
// block: its value's length and its name's (a byte each), the name without
// its namespace, and the value, rounded to 4 bytes.
std::uint64_t xfsEntrySize(const std::string& name, size_t size) {
    const size_t dot = name.find('.');
    const size_t stored = dot == std::string::npos ? name.size() : name.size() - dot - 1;
    return (3 + stored + std::uint64_t(size) + 3) & ~std::uint64_t(3);
}

bool isNamed(const AttributeEraseOutcome& outcome, const std::string& name) {
    return std::any_of(outcome.left.begin(), outcome.left.end(),
                       [&](const AttributeEraseOutcome::Left& l) { return l.name == name; });
}

bool isKept(const AttributeEraseOutcome& outcome, const std::string& name) {
    return std::any_of(outcome.kept.begin(), outcome.kept.end(), [&](const auto& k) { return k.first == name; });
}

// One file's attributes on their way to being erased: what gets the passes
// and what is only removed, its outcome filled in as it goes.
struct AttributePlan {
    struct Target {
        std::string name;
        size_t size = 0;
        bool failed = false;
    };
    int fd = -1;
    dev_t device = 0;
    AttributeEraseOutcome* outcome = nullptr;
    std::vector<Target> targets;          // overwritten, then removed
    std::vector<std::string> removeOnly;  // the file system's and the system's own
    size_t largest = 0;
    std::string lastValue;  // what the targets hold after the last pass (its largest)
    // A value of the targets gets new blocks at every pass (ownBlocksFrom):
    // where they lay before the first pass and after each one.
    bool moves = false;
    std::optional<AttributeBlockMap> before;
    std::vector<AttributeBlockMap> after;
    bool inPass = true;  // takes the pass under way
};

void keepValue(AttributeEraseOutcome& outcome, const std::string& name, std::string value) {
    const auto known =
        std::find_if(outcome.kept.begin(), outcome.kept.end(), [&](const auto& k) { return k.first == name; });
    if (known != outcome.kept.end())
        known->second = std::move(value);
    else
        outcome.kept.emplace_back(name, std::move(value));
}

// Sorts the attributes `names` of `fd` into what gets the passes and what is
// only removed, naming in `outcome` what is left as it is.
AttributePlan planErasure(int fd, const std::vector<std::string>& names, EraseWriter& writer,
                          AttributeEraseOutcome& outcome) {
    AttributePlan plan;
    plan.fd = fd;
    plan.outcome = &outcome;
    struct stat st {};
    if (::fstat(fd, &st) == 0) plan.device = st.st_dev;
    auto leave = [&](const std::string& name, const std::string& why,
                     AttributeEraseOutcome::Left::Kind kind = AttributeEraseOutcome::Left::Kind::Failed) {
        outcome.left.push_back({name, why, kind});
    };
    constexpr auto outOfReach = AttributeEraseOutcome::Left::Kind::OutOfReach;
    const AttributeKeeping keeping = writer.attributeKeeping(fd);
    outcome.journalled = outcome.journalled || keeping.journalled;
    const bool ext4 = keeping.apart == AttributeKeeping::Apart::LargeValues && keeping.blockSize > 64;
    std::uint64_t blockUse = 32 + 4;  // ext4: the attribute block's header and end mark
    for (const std::string& name : names) {
        if (attributeKind(name) != AttributeKind::Content) {
            plan.removeOnly.push_back(name);
            if (ext4) {
                const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
                if (size > 0) blockUse += ext4EntrySize(name) + ext4ValueSize(static_cast<size_t>(size));
            }
            continue;
        }
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno != ENODATA) leave(name, "could not be read (" + errorText(errno) + ")");
            continue;
        }
        // No attribute holds more; nothing larger is reserved.
        if (static_cast<size_t>(size) > XATTR_SIZE_MAX) {
            leave(name, "could not be overwritten (larger than an attribute can be)");
            continue;
        }
        // A value the file system keeps apart stays as it is: a new one set
        // in its place would go elsewhere and free the old one unwritten.
        // ext4 gives a value too large for its attribute block an inode of
        // its own. One XFS writes to blocks of its own is overwritten, and
        // reached where a later pass is given the blocks it leaves.
        const bool ownBlocks = keeping.ownBlocksFrom > 0 &&
                               xfsEntrySize(name, static_cast<size_t>(size)) >= keeping.ownBlocksFrom;
        if ((keeping.apart == AttributeKeeping::Apart::Every && !ownBlocks) ||
            (ext4 && ext4ValueSize(static_cast<size_t>(size)) > keeping.blockSize - 56)) {
            leave(name, kAttributeKeptApart, outOfReach);
            continue;
        }
        plan.moves = plan.moves || ownBlocks;
        if (ext4) blockUse += ext4EntrySize(name) + ext4ValueSize(static_cast<size_t>(size));
        plan.targets.push_back({name, static_cast<size_t>(size)});
        plan.largest = std::max(plan.largest, static_cast<size_t>(size));
    }
    // Attributes too many for the block: ext4 has given some of them inodes
    // of their own (which, it does not tell); all are overwritten still.
    if (ext4 && blockUse > keeping.blockSize && !plan.targets.empty() && !isNamed(outcome, ""))
        leave("", kAttributesMaybeKeptApart, outOfReach);
    return plan;
}

// How many more times a value that gets new blocks at every pass is written
// with the last pass's pattern while the blocks it left were not given to a
// pass: the file system hands a pass the blocks the one before it freed.
constexpr int kMovedValueRounds = 3;

// Pass-major over every plan: each attribute of each file gets the pass,
// then the pass goes to disk with one flush for each file system written,
// before the next pass. A failed flush names every attribute it was to bring
// to disk. A plan whose values get new blocks at every pass has its blocks
// mapped before the first pass and after each one, and gets the last pass
// again (kMovedValueRounds) until no block its values left holds them still;
// its values are named where some do. False, with every plan's outcome
// aborted, when `abort` stopped it.
bool writePasses(std::vector<AttributePlan>& plans, int method, const PatternBuffers& buffers, EraseWriter& writer,
                 const std::atomic<bool>& abort) {
    size_t largest = 0;
    bool anyTarget = false;
    for (AttributePlan& plan : plans) {
        largest = std::max(largest, plan.largest);
        anyTarget = anyTarget || !plan.targets.empty();
        if (!plan.moves || (plan.before = writer.attributeBlocks(plan.fd))) continue;
        // Where it cannot be told whether a pass reached them, the values
        // are kept apart as the file system keeps them.
        for (AttributePlan::Target& t : plan.targets) {
            t.failed = true;
            plan.outcome->left.push_back({t.name, kAttributeKeptApart, AttributeEraseOutcome::Left::Kind::OutOfReach});
        }
    }
    std::vector<uint8_t> value(largest);
    const int passes = anyTarget ? passCountForMethod(method) : 0;
    auto stopped = [&] {
        if (!abort.load()) return false;
        for (AttributePlan& plan : plans) plan.outcome->aborted = true;
        return true;
    };
    auto writePass = [&](int pass) {
        const uint8_t* pattern = fillBuffer(buffers, nullptr, kPatternSize, method, pass);
        for (size_t at = 0; pattern && at < value.size(); at += kPatternSize)
            std::copy_n(pattern, std::min(kPatternSize, value.size() - at), value.begin() + std::ptrdiff_t(at));
        // What each file system has to bring to disk this pass.
        struct Written {
            dev_t device;
            int fd;
            std::vector<std::pair<AttributePlan*, AttributePlan::Target*>> targets;
        };
        std::vector<Written> written;
        for (AttributePlan& plan : plans) {
            if (!plan.inPass) continue;
            for (AttributePlan::Target& t : plan.targets) {
                if (t.failed) continue;
                const int failure = !pattern ? EINVAL
                                    : writer.setAttribute(plan.fd, t.name.c_str(), value.data(), t.size) != 0
                                        ? (errno != 0 ? errno : EIO)
                                        : 0;
                if (failure == 0) {
                    auto on = std::find_if(written.begin(), written.end(),
                                           [&](const Written& w) { return w.device == plan.device; });
                    if (on == written.end()) on = written.insert(written.end(), Written{plan.device, plan.fd, {}});
                    on->targets.emplace_back(&plan, &t);
                    continue;
                }
                t.failed = true;
                plan.outcome->left.push_back({t.name, "could not be overwritten (" + errorText(failure) + ")"});
            }
        }
        for (Written& w : written) {
            if (writer.flushAttributes(w.fd) == 0) continue;
            const std::string why = "could not be brought to disk once overwritten (" + errorText(errno) + ")";
            for (auto& [plan, t] : w.targets) {
                t->failed = true;
                plan->outcome->left.push_back({t->name, why});
            }
        }
        // Where the values lie now, brought to disk.
        for (AttributePlan& plan : plans) {
            if (!plan.inPass || !plan.moves || !plan.before) continue;
            if (auto map = writer.attributeBlocks(plan.fd))
                plan.after.push_back(std::move(*map));
            else
                plan.before.reset();
        }
    };
    for (int pass = 0; pass < passes; ++pass) {
        if (stopped()) return false;
        writePass(pass);
    }
    // Still held where a value left it: the file system is given the last
    // pass again, until it hands the pass those blocks.
    auto stillHeld = [](const AttributePlan& plan) {
        const bool written = std::any_of(plan.targets.begin(), plan.targets.end(),
                                         [](const AttributePlan::Target& t) { return !t.failed; });
        return plan.moves && written && (!plan.before || bytesNotReached(*plan.before, plan.after) > 0);
    };
    for (int round = 0; passes > 0 && round < kMovedValueRounds; ++round) {
        bool any = false;
        for (AttributePlan& plan : plans) {
            plan.inPass = stillHeld(plan) && plan.before;
            any = any || plan.inPass;
        }
        if (!any) break;
        if (stopped()) return false;
        writePass(passes - 1);
    }
    for (AttributePlan& plan : plans) {
        plan.inPass = true;
        if (!stillHeld(plan)) continue;
        for (AttributePlan::Target& t : plan.targets) {
            if (t.failed) continue;
            t.failed = true;
            plan.outcome->left.push_back({t.name, kAttributeNotReached});
        }
    }
    if (stopped()) return false;
    for (AttributePlan& plan : plans) plan.lastValue.assign(value.begin(), value.begin() + std::ptrdiff_t(plan.largest));
    return true;
}

// Removes what the plan's passes reached and what is only removed; what
// stays knowingly (values overwritten but not removed, the last pattern now,
// and labels the system keeps) is kept in the outcome.
void removeErased(const AttributePlan& plan, EraseWriter& writer) {
    AttributeEraseOutcome& outcome = *plan.outcome;
    for (const AttributePlan::Target& t : plan.targets) {
        if (t.failed) continue;  // left as it was, named above
        // A value another program set between the passes went to the disk
        // with them; removed now, it would stay there where its block is
        // freed. It is left for a later look to erase, or to name.
        std::string now(t.size + 1, '\0');
        const ssize_t got = ::fgetxattr(plan.fd, t.name.c_str(), now.data(), now.size());
        if (got < 0 && errno == ENODATA) continue;
        const std::string_view last = std::string_view(plan.lastValue).substr(0, t.size);
        if ((got < 0 && errno == ERANGE) || (got >= 0 && std::string_view(now.data(), size_t(got)) != last)) {
            outcome.left.push_back({t.name, "was set by another program while it was overwritten",
                                    AttributeEraseOutcome::Left::Kind::Appeared});
            continue;
        }
        if (writer.removeAttribute(plan.fd, t.name.c_str()) == 0 || errno == ENODATA) continue;
        platform::NSLogf("Extended attribute %s overwritten but not removed: %s", t.name.c_str(),
                         errorText(errno).c_str());
        keepValue(outcome, t.name, plan.lastValue.substr(0, t.size));
    }
    for (const std::string& name : plan.removeOnly) {
        if (writer.removeAttribute(plan.fd, name.c_str()) == 0 || errno == ENODATA) continue;
        const int failure = errno;
        if (attributeKind(name) == AttributeKind::SecurityLabel) {
            keepValue(outcome, name, std::string());
        } else {
            outcome.left.push_back({name, "could not be removed (" + errorText(failure) + ")"});
        }
    }
}

// Erases the attributes `names` of `fd` into `outcome`, as eraseAttributes
// tells.
void eraseNamed(int fd, const std::vector<std::string>& names, int method, const PatternBuffers& buffers,
                EraseWriter& writer, const std::atomic<bool>& abort, AttributeEraseOutcome& outcome) {
    if (names.empty()) return;
    std::vector<AttributePlan> plans;
    plans.push_back(planErasure(fd, names, writer, outcome));
    if (!writePasses(plans, method, buffers, writer, abort)) return;
    removeErased(plans.front(), writer);
}

// Names, with `why`, every attribute of `fd` neither kept knowingly nor
// named already, but the system's labels.
void nameUnknown(int fd, AttributeEraseOutcome& outcome, const std::string& listing, const std::string& why) {
    int error = 0;
    const auto now = attributeNames(fd, error);
    if (!now) {
        outcome.left.push_back({"", "could not be listed " + listing + " (" + errorText(error) + ")"});
        return;
    }
    for (const std::string& name : *now)
        if (attributeKind(name) != AttributeKind::SecurityLabel && !isKept(outcome, name) && !isNamed(outcome, name))
            outcome.left.push_back({name, why, AttributeEraseOutcome::Left::Kind::Appeared});
}

// Lists the attributes of `fd` again and erases every one set or changed
// since `outcome` was made, and those another program set while others were
// erased; `listing` says when, for a listing that fails.
void eraseSince(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                const std::atomic<bool>& abort, AttributeEraseOutcome& outcome, const std::string& listing) {
    int error = 0;
    const auto names = attributeNames(fd, error);
    if (!names) {
        outcome.left.push_back({"", "could not be listed " + listing + " (" + errorText(error) + ")"});
        return;
    }
    // What another program set is tried now: erased below when it is still
    // there, and nothing stays of it when it is not.
    std::erase_if(outcome.left, [](const AttributeEraseOutcome::Left& l) {
        return l.kind == AttributeEraseOutcome::Left::Kind::Appeared;
    });
    // Set since the first pass, or holding another value than it was left
    // with; what was named stays named, and the system's labels are its own.
    std::vector<std::string> late;
    for (const std::string& name : *names) {
        if (attributeKind(name) == AttributeKind::SecurityLabel || isNamed(outcome, name)) continue;
        const auto kept = std::find_if(outcome.kept.begin(), outcome.kept.end(),
                                       [&](const auto& k) { return k.first == name; });
        if (kept != outcome.kept.end()) {
            std::string value(kept->second.size() + 1, '\0');
            const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got < 0 && errno == ENODATA) continue;  // gone meanwhile
            if (got >= 0 && std::string_view(value.data(), static_cast<size_t>(got)) == kept->second) continue;
        }
        late.push_back(name);
    }
    if (late.empty()) return;
    eraseNamed(fd, late, method, buffers, writer, abort, outcome);
    if (outcome.aborted) return;
    nameUnknown(fd, outcome, "once erased again", "was set by another program while the file was erased");
}

}  // namespace

std::string AttributeEraseOutcome::leftText() const {
    std::string text;
    for (const Left& l : left) {
        if (!text.empty()) text += "; ";
        text += l.name.empty() ? "its extended attributes " + l.why
                               : "its extended attribute \u201c" + l.name + "\u201d " + l.why;
    }
    if (aborted) text += std::string(text.empty() ? "" : "; ") + "the erasure of its extended attributes was stopped";
    return text;
}

bool AttributeEraseOutcome::keptOutOfReach() const {
    return std::any_of(left.begin(), left.end(), [](const Left& l) { return l.kind == Left::Kind::OutOfReach; });
}

std::vector<std::string> AttributeEraseOutcome::onceNotes() const {
    std::vector<std::string> notes;
    if (journalled) notes.emplace_back(kAttributesJournalled);
    if (trustedUnlisted) notes.emplace_back(kTrustedAttributesNotCovered);
    return notes;
}

AttributeEraseOutcome eraseAttributes(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                                      const std::atomic<bool>& abort) {
    return std::move(eraseAttributesTogether({fd}, method, buffers, writer, abort).front());
}

std::vector<AttributeEraseOutcome> eraseAttributesTogether(const std::vector<int>& fds, int method,
                                                           const PatternBuffers& buffers, EraseWriter& writer,
                                                           const std::atomic<bool>& abort) {
    std::vector<AttributeEraseOutcome> outcomes(fds.size());
    std::vector<AttributePlan> plans;
    plans.reserve(fds.size());
    for (size_t i = 0; i < fds.size(); ++i) {
        AttributeEraseOutcome& outcome = outcomes[i];
        int error = 0;
        bool keepsAttributes = true;
        const auto names = attributeNames(fds[i], error, &keepsAttributes);
        if (!names) {
            outcome.left.push_back({"", "could not be listed (" + errorText(error) + ")"});
            continue;
        }
        outcome.trustedUnlisted = keepsAttributes && !writer.listsTrustedAttributes();
        if (!names->empty()) plans.push_back(planErasure(fds[i], *names, writer, outcome));
    }
    if (!writePasses(plans, method, buffers, writer, abort)) return outcomes;
    for (const AttributePlan& plan : plans) {
        removeErased(plan, writer);
        // Whatever another program set meanwhile is named too.
        nameUnknown(plan.fd, *plan.outcome, "once erased", "was set by another program while the others were erased");
    }
    return outcomes;
}

void eraseLateAttributes(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                         const std::atomic<bool>& abort, AttributeEraseOutcome& outcome) {
    writer.dataPassesDone(fd);
    eraseSince(fd, method, buffers, writer, abort, outcome, "once its data was overwritten");
}

int unlinkErasedFile(int folderFd, const std::string& name, int fd, int method, const PatternBuffers& buffers,
                     EraseWriter& writer, const std::atomic<bool>& abort, AttributeEraseOutcome& outcome) {
    writer.lastListingDone(fd);
    if (::unlinkat(folderFd, name.c_str(), 0) != 0) return errno;
    eraseSince(fd, method, buffers, writer, abort, outcome, "once it was unlinked");
    return 0;
}

AttributeEraseBatch::AttributeEraseBatch(const PatternBuffers& buffers, EraseWriter& writer,
                                         const std::atomic<bool>& abort)
    : buffers_(buffers), writer_(writer), abort_(abort) {}

void AttributeEraseBatch::add(Fd file, dev_t device, int method, Rest rest, std::shared_ptr<const void> keep,
                              std::size_t keepDescriptors) {
    const bool newKeep = keep && std::find(kept_.begin(), kept_.end(), keep.get()) == kept_.end();
    const std::size_t wanted = 1 + (newKeep ? keepDescriptors : 0);
    if (!files_.empty() && (device != device_ || method != method_ || files_.size() >= kFiles ||
                            descriptors_ + wanted > kDescriptors))
        run();
    if (files_.empty()) {
        device_ = device;
        method_ = method;
    }
    if (keep && std::find(kept_.begin(), kept_.end(), keep.get()) == kept_.end()) {
        kept_.push_back(keep.get());
        descriptors_ += keepDescriptors;
    }
    ++descriptors_;
    files_.push_back({std::move(file), std::move(rest), std::move(keep)});
}

bool AttributeEraseBatch::run() {
    std::vector<File> files = std::move(files_);
    files_.clear();
    kept_.clear();
    descriptors_ = 0;
    if (files.empty()) return true;
    if (abort_.load()) return false;
    std::vector<int> fds;
    fds.reserve(files.size());
    for (const File& f : files) fds.push_back(f.fd.get());
    std::vector<AttributeEraseOutcome> outcomes = eraseAttributesTogether(fds, method_, buffers_, writer_, abort_);
    for (size_t i = 0; i < files.size(); ++i) {
        if (abort_.load()) return false;
        files[i].rest(files[i].fd.get(), outcomes[i]);
        files[i].fd = Fd();  // each file is closed once it is done with
    }
    return true;
}

PosixEraseWriter& PosixEraseWriter::shared() {
    static PosixEraseWriter writer;
    return writer;
}

FileDeleter::FileDeleter(std::atomic<bool>& abortCleaning, std::atomic<bool>& helperOpsRunning,
                         std::function<int()> fileDeletionOption,
                         std::function<void(const std::string&)> deleteViaHelperTool,
                         const PatternBuffers& buffers)
    : abortCleaning_(abortCleaning),
      helperOpsRunning_(helperOpsRunning),
      fileDeletionOption_(std::move(fileDeletionOption)),
      deleteViaHelperTool_(std::move(deleteViaHelperTool)),
      buffers_(buffers),
      writer_(&PosixEraseWriter::shared()) {}

void FileDeleter::setWriter(EraseWriter* writer) {
    writer_ = writer ? writer : &PosixEraseWriter::shared();
}

void FileDeleter::waitWhileHelperRuns() const {
    while (helperOpsRunning_.load()) platform::Clock::sleepFor(kHelperPollSeconds);
}

// One helper-tool operation at a time: wait for the running one, send the
// path, give the request a moment to set the flag, and wait for it to end.
void FileDeleter::handToHelperAndWait(const std::string& path) {
    waitWhileHelperRuns();
    deleteViaHelperTool_(path);
    platform::Clock::sleepFor(kHelperPollSeconds);
    waitWhileHelperRuns();
}

void FileDeleter::deleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    helperOpsRunning_.store(false);
    if (fileDeletionOption_() != -1)
        eraseFiles(paths);
    else
        simpleDeleteFiles(paths);
    waitWhileHelperRuns();
}

void FileDeleter::simpleDeleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    for (const std::string& given : paths) {
        if (abortCleaning_.load()) break;
        const auto path = acceptPath(given);
        if (!path) continue;
        if (isDeletablePath(*path)) {
            struct stat seen {};
            const int error = removeItem(*path, &abortCleaning_, &seen);
            struct stat now {};
            if (error == 0 || (error == ENOENT && ::lstat(path->c_str(), &now) != 0)) continue;  // gone
            if (error == ECANCELED) {
                // Stopped inside the item: the rest of it stays, counted.
                leaveInPlace(*path, kCleanStopped);
                break;
            }
            logRemovalError(*path, error);
            if (error == EXDEV) {
                // A mount met on the way is left alone by any walk, the
                // helper tool's too: the item stays, counted.
                leaveInPlace(*path, "another mount (a file system or a bind mount) lies in it and is left alone");
                continue;
            }
            if (helperWouldFailToo(error)) {
                leaveInPlace(*path, errorText(error));
                continue;
            }
            // Retried once by the helper tool, and waited for: what is still
            // there afterwards (the entry the walk met, or, when a link on
            // the way kept the walk from it, whatever the path names) stays.
            handToHelperAndWait(*path);
            struct stat after {};
            if (::lstat(path->c_str(), &after) == 0 &&
                (seen.st_ino == 0 || (after.st_dev == seen.st_dev && after.st_ino == seen.st_ino)))
                leaveInPlace(*path, helperLeftWhy("its removal failed (" + errorText(error) +
                                                      ") and the helper tool did not remove it",
                                                  error));
        } else {
            struct stat before {};
            const bool there = ::lstat(path->c_str(), &before) == 0;
            // On a file system mounted read-only nothing is removed, by the
            // helper tool neither.
            if (there && notDeletableError(parentOf(*path)) == EROFS) {
                leaveInPlace(*path, errorText(EROFS));
                continue;
            }
            // Whatever the helper tool did not remove (absent, refusing or
            // failing) is still there, and the item is not clean.
            handToHelperAndWait(*path);
            struct stat after {};
            if (there && ::lstat(path->c_str(), &after) == 0 && after.st_dev == before.st_dev &&
                after.st_ino == before.st_ino)
                leaveInPlace(*path, helperLeftWhy("the helper tool did not remove it"));
        }
    }
}

bool FileDeleter::isDeletablePath(const std::string& path) const {
    return platform::FileAccess::isDeletable(path) && platform::FileAccess::isDeletable(parentOf(path));
}

bool FileDeleter::isWriteDeletablePath(const std::string& path) const {
    const std::string parent = parentOf(path);
    return platform::FileAccess::isWritable(path) && platform::FileAccess::isDeletable(path) &&
           platform::FileAccess::isWritable(parent) && platform::FileAccess::isDeletable(parent);
}

// An open folder of the erase walk: its descriptor, and its own name in the
// folder above (whose descriptor is -1 for "/"), for the access checks.
// `hold` keeps `fd` open (with `held` descriptors) for as long as a file of
// the folder waits in the erase's batch.
struct FileDeleter::Folder {
    int fd;
    int parentFd;
    std::string name;
    std::string path;
    std::shared_ptr<const void> hold;
    std::size_t held = 0;
};

void FileDeleter::eraseFiles(const std::vector<std::string>& paths) {
    AttributeEraseBatch batch(buffers_, *writer_, abortCleaning_);
    for (const std::string& given : paths) {
        if (abortCleaning_.load()) return;
        if (const auto path = acceptPath(given)) eraseOne(*path, batch);
    }
    batch.run();
}

bool FileDeleter::settle(AttributeEraseBatch& batch) {
    batch.run();
    return !abortCleaning_.load();
}

void FileDeleter::recordLeft(const std::string& path, const std::string& why) {
    std::lock_guard lock(leftMutex_);
    if (left_.size() >= kLeftKept) left_.pop_front();
    left_.emplace_back(path, why);
    leftUnerased_.fetch_add(1);
}

std::string FileDeleter::helperLeftWhy(const std::string& usual, int error) const {
    if (!helperToolMissing_ || !helperToolMissing_()) {
        const std::string reason = helperReason_ ? helperReason_() : std::string();
        return reason.empty() ? usual : usual + ": " + reason;
    }
    return errorText(error ? error : EACCES) + "; " + kHelperNotInstalled;
}

void FileDeleter::leaveUnerased(const std::string& path, const std::string& why) {
    recordLeft(path, why);
    platform::NSLogf("Not erased, left in place: %s (%s)", platform::displayName(path).c_str(), why.c_str());
}

void FileDeleter::leaveInPlace(const std::string& path, const std::string& why) {
    recordLeft(path, why);
    platform::NSLogf("Not cleaned, left in place: %s (%s)", platform::displayName(path).c_str(), why.c_str());
}

void FileDeleter::noteOnce(const AttributeEraseOutcome& attributes) {
    for (const std::string& note : attributes.onceNotes()) {
        {
            std::lock_guard lock(leftMutex_);
            if (std::find(erasureNotes_.begin(), erasureNotes_.end(), note) != erasureNotes_.end()) continue;
            erasureNotes_.push_back(note);
        }
        platform::NSLogf("Secure erasure: %s", note.c_str());
    }
}

std::vector<std::string> FileDeleter::erasureNotes() const {
    std::lock_guard lock(leftMutex_);
    return erasureNotes_;
}

std::vector<std::pair<std::string, std::string>> FileDeleter::leftSince(std::uint64_t mark) const {
    std::lock_guard lock(leftMutex_);
    const std::uint64_t total = leftUnerased_.load();
    const std::uint64_t wanted = total > mark ? total - mark : 0;
    const std::size_t from = wanted >= left_.size() ? 0 : left_.size() - std::size_t(wanted);
    return {left_.begin() + std::ptrdiff_t(from), left_.end()};
}

void FileDeleter::eraseOne(const std::string& path, AttributeEraseBatch& batch) {
    auto folders = std::make_shared<ParentFolders>(openParentFolders(path));
    if (!folders->parent.valid()) {
        if (folders->error == ENOENT) return;  // nothing there
        if (!settle(batch)) return;
        leaveUnerased(path, "a folder on its way is a link or cannot be opened");
        return;
    }
    const Folder parent{folders->parent.get(), folders->grandparent.valid() ? folders->grandparent.get() : -1,
                        folders->parentName, parentOf(path), folders,
                        std::size_t(folders->grandparent.valid() ? 2 : 1)};
    struct stat st {};
    if (fstatat(parent.fd, folders->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // nothing there
    if (S_ISLNK(st.st_mode)) {
        // A link whose target is gone counts as nothing. Any other link goes
        // as a link, never followed.
        struct stat target {};
        if (fstatat(parent.fd, folders->name.c_str(), &target, 0) != 0) return;
    }
    eraseEntry(parent, folders->name, path, holderMount(parent.fd), batch);
}

void FileDeleter::eraseEntry(const Folder& folder, const std::string& name, const std::string& path,
                             const WalkMount& mount, AttributeEraseBatch& batch) {
    struct stat st {};
    if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error != ENOENT && settle(batch)) leaveUnerased(path, "cannot be examined");
        return;
    }
    // Only a file to be overwritten joins the batch; anything else waits for
    // the files before it, so that what is done and told keeps the walk's
    // order.
    const bool joins = S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_dev == mount.device;
    if (!joins && !settle(batch)) return;
    if (S_ISLNK(st.st_mode)) {
        if (unlinkat(folder.fd, name.c_str(), 0) != 0) leaveUnremoved(path, errno);
        return;
    }
    if (st.st_dev != mount.device) {
        leaveUnerased(path, "on another file system");
        return;
    }
    const bool writeDeletable =
        folder.parentFd >= 0 && platform::FileAccess::isWritableAt(folder.fd, name, path) &&
        platform::FileAccess::isDeletableAt(folder.fd, name, path) &&
        platform::FileAccess::isWritableAt(folder.parentFd, folder.name, folder.path) &&
        platform::FileAccess::isDeletableAt(folder.parentFd, folder.name, folder.path);
    if (!writeDeletable && !settle(batch)) return;
    if (!writeDeletable && notDeletableError(folder.fd) == EROFS) {
        leaveUnerased(path, errorText(EROFS));
        return;
    }
    if (!writeDeletable) {
        handToHelperAndWait(path);
        // Whatever the helper tool could not erase (absent, refusing or
        // failing) is still there, and stays there.
        struct stat after {};
        if (fstatat(folder.fd, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) == 0 && after.st_ino == st.st_ino)
            leaveUnerased(path, helperLeftWhy("the helper tool did not erase it"));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        auto sub = std::make_shared<Fd>(openSeenFolder(folder.fd, name, st));
        if (!sub->valid()) {
            leaveUnerased(path, "the folder changed or cannot be opened");
            return;
        }
        if (!onMount(sub->get(), mount)) {
            leaveUnerased(path, "another mount");
            return;
        }
        const Folder inner{sub->get(), folder.fd, name, path, sub, 1};
        const std::uint64_t leftBefore = leftUnerased_.load();
        for (const std::string& entry : sortedEntries(sub->get())) {
            if (abortCleaning_.load()) return;
            eraseEntry(inner, entry, path + "/" + entry, mount, batch);
        }
        if (!settle(batch)) return;
        // Only the emptied folder goes: what was left in it stays with it,
        // already told with its own reason.
        if (unlinkat(folder.fd, name.c_str(), AT_REMOVEDIR) != 0) {
            const int error = errno;
            if (error != ENOTEMPTY || leftUnerased_.load() == leftBefore) leaveUnremoved(path, error);
        }
        return;
    }
    // A file with other names keeps its data and attributes for them: only
    // this name goes. Special files hold nothing to overwrite; an empty file
    // may still hold attributes.
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
        // O_NONBLOCK keeps a FIFO put in the file's place from blocking the open.
        Fd file(openat(folder.fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        struct stat opened {};
        if (!file.valid() || fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            if (settle(batch)) leaveUnerased(path, "cannot be opened for overwriting");
            return;
        }
        // A file bound over this one from the same file system is another's.
        if (!onMount(file.get(), mount)) {
            if (settle(batch)) leaveUnerased(path, "another mount");
            return;
        }
        if (opened.st_nlink == 1) {
            const int flags = fcntl(file.get(), F_GETFL);
            if (flags != -1) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
            const int method = fileDeletionOption_();
            // Its attributes are erased with those of the files beside it;
            // the rest of its erasure follows in its turn.
            batch.add(
                std::move(file), opened.st_dev, method,
                [this, folderFd = folder.fd, name, path, method](int fd, AttributeEraseOutcome& attributes) {
                    finishErase(folderFd, name, path, fd, method, attributes);
                },
                folder.hold, folder.held);
            return;
        }
        if (!settle(batch)) return;
    }
    if (unlinkat(folder.fd, name.c_str(), 0) != 0) leaveUnremoved(path, errno);
}

void FileDeleter::finishErase(int folderFd, const std::string& name, const std::string& path, int fd, int method,
                              AttributeEraseOutcome& attributes) {
    noteOnce(attributes);
    // An attribute that stays keeps the file with it, its data untouched.
    if (!attributes.complete()) {
        leaveUnerased(path, attributes.leftText());
        return;
    }
    const OverwriteOutcome outcome = overwriteWholeFile(fd, method, buffers_, *writer_, abortCleaning_);
    // A cancelled overwrite leaves the file in place, partly overwritten.
    if (abortCleaning_.load()) return;
    if (!outcome.complete()) {
        leaveUnerased(path, outcome.stillGrowing ? kStillGrowing : "overwriting failed");
        return;
    }
    // What another program set on it meanwhile goes as well, or keeps it.
    eraseLateAttributes(fd, method, buffers_, *writer_, abortCleaning_, attributes);
    if (abortCleaning_.load()) return;
    noteOnce(attributes);
    if (!attributes.complete()) {
        leaveUnerased(path, attributes.leftText());
        return;
    }
    // Gone by name, it is looked at once more through its descriptor: what
    // was set in the moment before goes too, or is told.
    if (const int error =
            unlinkErasedFile(folderFd, name, fd, method, buffers_, *writer_, abortCleaning_, attributes)) {
        leaveUnremoved(path, error);
        return;
    }
    noteOnce(attributes);
    if (attributes.complete()) return;
    const std::string why = "removed, but not all erased: " + attributes.leftText();
    recordLeft(path, why);
    platform::NSLogf("Removed, not all erased: %s (%s)", platform::displayName(path).c_str(), why.c_str());
}

void FileDeleter::leaveUnremoved(const std::string& path, int error) {
    logRemovalError(path, error);
    if (error != ENOENT) leaveUnerased(path, errorText(error));
}

void FileDeleter::fillFilePath(const std::string& givenPath, uint64_t size) {
    if (size == 0 || abortCleaning_.load()) return;
    const auto path = acceptPath(givenPath);
    if (!path) return;
    ParentFolders folders = openParentFolders(*path);
    if (!folders.parent.valid()) return;

    Fd file(openat(folders.parent.get(), folders.name.c_str(), kOverwriteOpenFlags));
    if (!file.valid()) return;
    struct stat st {};
    // A file with other names is theirs as well: it is never overwritten.
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return;
    const int flags = fcntl(file.get(), F_GETFL);
    if (flags != -1) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);

    // Overwrite what the file holds, never extend it.
    const uint64_t length = std::min<uint64_t>(size, static_cast<uint64_t>(st.st_size));
    if (length == 0) return;
    overwriteOpenFile(file.get(), length, fileDeletionOption_(), buffers_, *writer_, abortCleaning_);
}

namespace {

// Every pass over the `size` bytes from offset `start`, in blocks counted
// from there, into `outcome`; see overwriteOpenFile.
void overwriteSpan(int fd, uint64_t start, uint64_t size, int method, const PatternBuffers& buffers,
                   EraseWriter& writer, const std::atomic<bool>& abort, FinalBlockAfterFailedWrite afterFailure,
                   OverwriteOutcome& outcome) {
    if (size == 0) return;
    const int passes = passCountForMethod(method);
    const uint64_t fullChunks = size / kPatternSize;
    const uint64_t remainder = size % kPatternSize;
    const uint64_t chunks = fullChunks + (remainder != 0 ? 1 : 0);
    const size_t lastLength = remainder != 0 ? static_cast<size_t>(remainder) : kPatternSize;

    bool shrunk = false;
    const uint8_t* buffer = nullptr;
    auto fail = [&](int error) {
        if (!outcome.writeFailed) outcome.error = error != 0 ? error : EIO;
        outcome.writeFailed = true;
    };
    auto writePass = [&](uint64_t chunk, size_t chunkLength, int pass) {
        const off_t offset = static_cast<off_t>(start + chunk * kPatternSize);
        // The file as it is now bounds the write: one that shrank meanwhile
        // is not written back to its old length. The size is read by seeking
        // to the end (every write is positioned, so the offset is free): an
        // fstat between synchronous writes measurably slows each of them.
        const off_t size = lseek(fd, 0, SEEK_END);
        if (size < 0) {
            fail(errno);
            return;
        }
        if (size <= offset) {
            shrunk = true;
            return;
        }
        const size_t length = std::min<uint64_t>(chunkLength, static_cast<uint64_t>(size - offset));
        buffer = fillBuffer(buffers, buffer, kPatternSize, method, pass);
        ++outcome.writes;
        if (!buffer) {
            fail(EINVAL);
        } else if (writer.write(fd, buffer, length, offset) != static_cast<ssize_t>(length)) {
            fail(errno);
        }
        // Every pass reaches the disk before the next one is written.
        if (writer.flush(fd) != 0) fail(errno);
    };

    // Chunk-major: all passes of a chunk, then the next chunk. A failed write
    // ends the loop once the current chunk's passes are done; a cancel stops
    // between chunks, and between passes of the last one.
    uint64_t chunk = 0;
    for (; chunk + 1 < chunks; ++chunk) {
        if (outcome.writeFailed || shrunk || abort.load()) break;
        for (int pass = 0; pass < passes && !shrunk; ++pass) writePass(chunk, kPatternSize, pass);
    }
    if (!shrunk && !(outcome.writeFailed && afterFailure == FinalBlockAfterFailedWrite::Skip)) {
        for (int pass = 0; pass < passes && !shrunk; ++pass) {
            if (abort.load()) break;
            writePass(chunk, lastLength, pass);
        }
    }
    outcome.aborted = abort.load();
}

}  // namespace

OverwriteOutcome overwriteOpenFile(int fd, uint64_t size, int method, const PatternBuffers& buffers,
                                   EraseWriter& writer, const std::atomic<bool>& abort,
                                   FinalBlockAfterFailedWrite afterFailure) {
    OverwriteOutcome outcome;
    overwriteSpan(fd, 0, size, method, buffers, writer, abort, afterFailure, outcome);
    return outcome;
}

OverwriteOutcome overwriteWholeFile(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                                    const std::atomic<bool>& abort, FinalBlockAfterFailedWrite afterFailure) {
    OverwriteOutcome outcome;
    uint64_t covered = 0;
    for (int round = 0;; ++round) {
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            outcome.writeFailed = true;
            outcome.error = errno;
            break;
        }
        const uint64_t end = static_cast<uint64_t>(st.st_size);
        if (end <= covered) break;  // nothing added (or cut short) since the last pass
        if (round > kGrowthRounds) {
            outcome.stillGrowing = true;
            break;
        }
        overwriteSpan(fd, covered, end - covered, method, buffers, writer, abort, afterFailure, outcome);
        if (!outcome.complete()) break;
        covered = end;
    }
    return outcome;
}

}  // namespace engine
