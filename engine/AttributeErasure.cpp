#include "AttributeErasure.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "AttributeBlocks.h"
#include "AttributeKeeping.h"
#include "ErrorText.h"
#include "Log.h"
#include "RemovalHold.h"

namespace engine {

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

// Erases the attributes `names` of `fd` into `outcome`, as AttributeEraseBatch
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

// Erases the attributes of the open regular files `fds` pass by pass for
// them all, as AttributeEraseBatch tells; one outcome per descriptor, in
// order.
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

void eraseLateAttributes(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                         const std::atomic<bool>& abort, AttributeEraseOutcome& outcome) {
    writer.dataPassesDone(fd);
    eraseSince(fd, method, buffers, writer, abort, outcome, "once its data was overwritten");
}

int unlinkErasedFile(int folderFd, const std::string& name, int fd, dev_t device, ino_t inode, int method,
                     const PatternBuffers& buffers, EraseWriter& writer, const std::atomic<bool>& abort,
                     AttributeEraseOutcome& outcome) {
    // A link, a folder or another file at its name now is not this file.
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISREG(st.st_mode) || st.st_dev != device || st.st_ino != inode) return ESTALE;
    writer.lastListingDone(fd);
    if (::unlinkat(folderFd, name.c_str(), 0) != 0) return errno;
    eraseSince(fd, method, buffers, writer, abort, outcome, "once it was unlinked");
    return 0;
}

AttributeEraseBatch::AttributeEraseBatch(const PatternBuffers& buffers, EraseWriter& writer,
                                         const std::atomic<bool>& abort)
    : buffers_(buffers), writer_(writer), abort_(abort) {}

AttributeEraseBatch::~AttributeEraseBatch() { removeWaiting(); }

bool AttributeEraseBatch::isKept(const void* keep) const {
    return std::any_of(kept_.begin(), kept_.end(), [keep](const auto& k) { return k.first == keep; });
}

void AttributeEraseBatch::add(Fd file, dev_t device, int method, Rest rest, std::shared_ptr<const void> keep,
                              std::size_t keepDescriptors) {
    auto wanted = [&] { return 1 + (keep && !isKept(keep.get()) ? keepDescriptors : 0); };
    if (!files_.empty() && (device != device_ || method != method_ || files_.size() >= kFiles ||
                            descriptors_ + wanted() > kDescriptors))
        eraseHeld();
    // Each removal that waits holds its file open: a new batch starts with
    // room for a whole one.
    const std::size_t room = files_.empty() ? kFiles - 1 + keepDescriptors : 0;
    if (descriptors_ + wanted() + room > kDescriptors) removeWaiting();
    if (files_.empty()) {
        device_ = device;
        method_ = method;
    }
    if (keep && !isKept(keep.get())) {
        kept_.emplace_back(keep.get(), keepDescriptors);
        descriptors_ += keepDescriptors;
    }
    ++descriptors_;
    files_.push_back({std::move(file), std::move(rest), std::move(keep)});
}

bool AttributeEraseBatch::run() {
    const bool whole = eraseHeld();
    removeWaiting();
    return whole;
}

bool AttributeEraseBatch::eraseHeld() {
    std::vector<File> files = std::move(files_);
    files_.clear();
    descriptors_ -= files.size();  // each file waits with its removal, or is closed below
    if (files.empty()) return true;
    if (abort_.load()) return false;
    std::vector<int> fds;
    fds.reserve(files.size());
    for (const File& f : files) fds.push_back(f.fd.get());
    std::vector<AttributeEraseOutcome> outcomes = eraseAttributesTogether(fds, method_, buffers_, writer_, abort_);
    for (size_t i = 0; i < files.size(); ++i) {
        if (RemovalHold::stopAt(&abort_)) return false;
        Finish finish = files[i].rest(files[i].fd.get(), outcomes[i]);
        if (!finish) {
            files[i].fd = Fd();
            continue;
        }
        removals_.push_back({std::move(finish), std::move(files[i].keep), std::move(files[i].fd)});
        ++descriptors_;
    }
    return true;
}

void AttributeEraseBatch::runWaiting() {
    // The removals together, once the data of every file is on the disk.
    std::vector<Removal> removals = std::move(removals_);
    removals_.clear();
    for (const Removal& removal : removals) removal.finish();
}

void AttributeEraseBatch::removeWaiting() {
    runWaiting();
    // What is held now is the files held and their `keep`s.
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [this](const auto& k) {
                                   return std::none_of(files_.begin(), files_.end(),
                                                       [&](const File& f) { return f.keep.get() == k.first; });
                               }),
                kept_.end());
    descriptors_ = files_.size();
    for (const auto& k : kept_) descriptors_ += k.second;
}

}  // namespace engine
