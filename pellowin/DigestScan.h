#pragma once
// A scan of one folder or volume: a first pass lists the regular files and
// adds up their sizes, a second pass digests whole each file whose size some
// other file shares (a file of a size of its own cannot have a copy, so it is
// never opened; it counts as scanned when the pass reaches it). Between the
// two, the files of a shared size are compared by a hash of their first page,
// and a file whose first page no other file of its size has is never digested
// either (it too counts as scanned when the pass reaches it); where many files
// share a size and first page (a common header), they are compared again by a
// larger sample from their end. The files still sharing their samples are
// hashed whole by a fast hash, and only those whose fast hash another file
// shares are digested (MD5, the slow part), so the digests group what they
// would group had every file been digested. The first
// file of every digest goes into a B-tree; each later file with a digest
// already there is reported as a duplicate. Several reader threads may read
// and hash the files ahead, in runs of consecutive files (so that a small
// file costs a share of one hand-over), but results are taken strictly in
// walk order, so what is reported, and in which order, never depends on them.
//
// run() blocks the calling (scan) thread. The counters may be read from any
// thread at any time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "FileDigest.h"
#include "ScannedFile.h"

namespace pellowin {

class DigestScan {
public:
    enum class Phase { Preparing, Digesting, Finished };

    // `readerThreads` 0 digests on the calling thread alone.
    explicit DigestScan(const std::atomic<bool>& abortScan, unsigned readerThreads = defaultReaderThreads());

    // Called on the scan thread, in walk order, for every duplicate found.
    void setDuplicateHandler(std::function<void(const DuplicateFound&)> handler) { onDuplicate_ = std::move(handler); }
    // Called on the scan thread once the total is known and the files to read
    // whole are chosen, before any file is read whole.
    void setTotalKnownHandler(std::function<void(std::uint64_t)> handler) { onTotalKnown_ = std::move(handler); }

    void scanFolderAtPath(const std::string& path);

    // The regular files the second pass has passed (folders and links are no
    // files: the progress text counts files).
    std::uint32_t filesScanned() const { return filesScanned_.load(std::memory_order_relaxed); }
    std::uint64_t sizeScanned() const { return sizeScanned_.load(std::memory_order_relaxed); }
    std::uint64_t totalSizeToScan() const { return totalSizeToScan_.load(std::memory_order_relaxed); }
    Phase phase() const { return phase_.load(); }
    // Files to be digested that gave no digest (unreadable, changed or vanished).
    std::uint32_t filesUnread() const { return filesUnread_.load(std::memory_order_relaxed); }

    static unsigned defaultReaderThreads();

    // The MD5 of one file read whole, as FileDigest::md5BytesForFile gives it
    // (the default); tests watch which files are digested through it. Called
    // on reader threads too.
    using WholeDigest = std::function<std::optional<FileDigest::Md5>(ScannedFile&, const std::atomic<bool>&,
                                                                     std::atomic<std::uint64_t>&)>;
    void setWholeDigest(WholeDigest digest) { wholeDigest_ = std::move(digest); }

private:
    const std::atomic<bool>& abortScan_;
    unsigned readerThreads_;
    std::function<void(const DuplicateFound&)> onDuplicate_;
    std::function<void(std::uint64_t)> onTotalKnown_;
    WholeDigest wholeDigest_;
    std::atomic<std::uint32_t> filesScanned_{0};
    std::atomic<std::uint64_t> sizeScanned_{0};
    std::atomic<std::uint64_t> totalSizeToScan_{0};
    std::atomic<std::uint32_t> filesUnread_{0};
    std::atomic<Phase> phase_{Phase::Preparing};
};

}  // namespace pellowin
