#include "DigestScan.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "DigestBTree.h"
#include "FileDigest.h"
#include "FileWalk.h"

namespace pellowin {

namespace {

// Files larger than this are told apart by their first bytes before any is
// read whole: most files of one size differ there (headers, counts, offsets),
// and one page costs little more to read than the open itself.
constexpr std::size_t kPrefixSize = 4096;
// Files of one size and first page, this many or more, are told apart by a
// second sample, the last kSecondSampleSize bytes, before any is read whole.
// Two or three are most often a file and its copies, which the whole read
// would take anyway.
constexpr std::uint32_t kSecondSampleFiles = 4;
constexpr std::uint64_t kSecondSampleSize = 16 * 1024;
// Fewer files than this are not worth starting threads for.
constexpr std::size_t kPrefixFilesPerThread = 64;
// The readers claim the files to digest in runs of consecutive files: a run
// ends after this many files or once it holds this many bytes, so a small
// file costs a share of one hand-over and a large one is a run of its own.
constexpr std::size_t kRunFiles = 32;
constexpr std::uint64_t kRunBytes = 1024 * 1024;

// Digests of `files[order[0]]`, `files[order[1]]` ... taken in that order.
// Reader threads claim runs of them ahead of the taker; a run nobody has
// claimed yet when it is wanted is digested by the taker itself (on a busy
// machine the readers may wait for a processor). Each file's outcome is kept
// as its 16 bytes, a small part of what the file list holds already.
class OrderedDigests {
public:
    OrderedDigests(FileList& files, const std::vector<std::uint32_t>& order, const DigestScan::WholeDigest& digest,
                   unsigned threads, const std::atomic<bool>& abort, std::atomic<std::uint64_t>& bytesRead)
        : files_(files), order_(order), digest_(digest), abort_(abort), bytesRead_(bytesRead), results_(order.size()) {
        std::size_t count = 0;
        std::uint64_t bytes = 0;
        for (std::size_t index = 0; index < order.size(); ++index) {
            if (count == 0) runStart_.push_back(index);
            ++count;
            bytes += files.identity(order[index]).size;
            if (count == kRunFiles || bytes >= kRunBytes) count = 0, bytes = 0;
        }
        runStart_.push_back(order.size());
        done_ = std::make_unique<std::atomic<bool>[]>(runs());
        for (unsigned i = 0; i < threads; ++i) readers_.emplace_back([this] { readLoop(); });
    }

    ~OrderedDigests() {
        // Every run claimed is finished (an abort cuts each file short); no
        // reader claims one more once the last was handed out or the scan is
        // aborted, so the readers end on their own.
        stopping_ = true;
        for (std::thread& reader : readers_) reader.join();
    }

    // The digest of `files[order[index]]` (taken in increasing index order),
    // or nothing when the file gave none.
    const std::optional<FileDigest::Md5>& take(std::size_t index) {
        while (index >= runStart_[run_ + 1]) ++run_;
        if (!done_[run_].load(std::memory_order_acquire)) {
            std::size_t unclaimed = run_;
            if (nextRun_.compare_exchange_strong(unclaimed, run_ + 1))
                digestRun(run_);
            else
                done_[run_].wait(false, std::memory_order_acquire);
        }
        return results_[index];
    }

private:
    std::size_t runs() const { return runStart_.size() - 1; }

    void digestRun(std::size_t run) {
        for (std::size_t index = runStart_[run]; index < runStart_[run + 1]; ++index) {
            // Each file is this run's alone: its identity, refreshed as it is
            // read, goes back to the list.
            ScannedFile file = files_[order_[index]];
            results_[index] = digest_(file, abort_, bytesRead_);
            files_.identity(order_[index]) = file.identity;
        }
        done_[run].store(true, std::memory_order_release);
        done_[run].notify_all();
    }

    void readLoop() {
        while (!stopping_.load(std::memory_order_relaxed) && !abort_.load(std::memory_order_relaxed)) {
            const std::size_t run = nextRun_.fetch_add(1);
            if (run >= runs()) return;
            digestRun(run);
        }
    }

    FileList& files_;
    const std::vector<std::uint32_t>& order_;
    const DigestScan::WholeDigest& digest_;
    const std::atomic<bool>& abort_;
    std::atomic<std::uint64_t>& bytesRead_;
    std::vector<std::optional<FileDigest::Md5>> results_;
    std::vector<std::size_t> runStart_;            // the first index of each run, then order.size()
    std::unique_ptr<std::atomic<bool>[]> done_;  // per run: its results are in
    std::atomic<std::size_t> nextRun_{0};          // the first run nobody has claimed
    std::atomic<bool> stopping_{false};
    std::size_t run_ = 0;  // the taker's run
    std::vector<std::thread> readers_;
};

// Indices, in walk order, of the files whose size at least one other file has.
// (Every size, sorted, is looked up in: eight bytes a file where a hash map
// of sizes took about five times that.) A file's number in the list is held
// in four bytes: the list holds fewer files than that counts.
std::vector<std::uint32_t> filesSharingTheirSize(const FileList& files) {
    std::vector<std::uint64_t> sizes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) sizes[i] = files.identity(i).size;
    std::sort(sizes.begin(), sizes.end());
    std::vector<std::uint32_t> shared;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto [first, last] = std::equal_range(sizes.begin(), sizes.end(), files.identity(i).size);
        if (last - first > 1) shared.push_back(static_cast<std::uint32_t>(i));
    }
    shared.shrink_to_fit();
    return shared;
}

// Where a file is sampled: `length` bytes from `offset` on.
struct Sample {
    std::uint64_t offset;
    std::size_t length;
};

// How the candidates' hashes are taken: `batch` files claimed at a time, by
// as many threads (of `threads`) as `readers` finds the files probed (how
// many, how many bytes) worth; 0 or 1 hashes on the calling thread.
struct Probing {
    std::size_t batch;
    unsigned (*readers)(unsigned threads, std::size_t files, std::uint64_t bytes);
};

// Of `candidates` (indices in walk order), those that may still have a copy
// once a hash of each is compared: every file `probes` turns down (it is not
// told apart here), every file whose size and hash some other candidate
// shares, and every file `hashOf` gives no hash (not read: the whole read
// reports it). Two files whose hashes differ differ in the bytes hashed, so
// they cannot have one digest but by an MD5 collision. `sharing`, when given,
// receives for each file kept how many candidates share its size and hash (0
// for one not probed or not read).
template <typename Probes, typename HashOf>
std::vector<std::uint32_t> filesSharingAHash(const FileList& files, std::vector<std::uint32_t> candidates,
                                             unsigned threads, const std::atomic<bool>& abort, Probing probing,
                                             Probes probes, HashOf hashOf, std::vector<std::uint32_t>* sharing = nullptr) {
    std::vector<std::uint32_t> probed;
    std::uint64_t probedBytes = 0;
    for (std::uint32_t i : candidates)
        if (probes(i)) {
            probed.push_back(i);
            probedBytes += files.identity(i).size;
        }
    if (probed.empty() || abort.load()) {
        if (sharing) sharing->assign(candidates.size(), 0);
        return candidates;
    }

    std::vector<std::optional<std::uint64_t>> hashes(probed.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (;;) {
            const std::size_t from = next.fetch_add(probing.batch, std::memory_order_relaxed);
            if (from >= probed.size() || abort.load(std::memory_order_relaxed)) return;
            const std::size_t to = std::min(probed.size(), from + probing.batch);
            for (std::size_t k = from; k < to; ++k) hashes[k] = hashOf(probed[k]);
        }
    };
    const unsigned helpers = probing.readers(threads, probed.size(), probedBytes);
    if (helpers <= 1) {
        work();
    } else {
        std::vector<std::thread> readers;
        for (unsigned t = 0; t < helpers; ++t) readers.emplace_back(work);
        for (std::thread& reader : readers) reader.join();
    }
    if (abort.load()) {
        if (sharing) sharing->assign(candidates.size(), 0);
        return candidates;
    }

    struct Key {
        std::uint64_t size;
        std::uint64_t hash;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            return static_cast<std::size_t>(key.hash ^ (key.size * 0x9e3779b97f4a7c15ULL));
        }
    };
    std::unordered_map<Key, std::uint32_t, KeyHash> filesOfKey;
    filesOfKey.reserve(probed.size());
    for (std::size_t k = 0; k < probed.size(); ++k)
        if (hashes[k]) ++filesOfKey[{files.identity(probed[k]).size, *hashes[k]}];

    std::vector<std::uint32_t> kept;
    if (sharing) sharing->clear();
    std::size_t k = 0;  // the next entry of `probed`, met in the same order
    for (std::uint32_t i : candidates) {
        if (k == probed.size() || probed[k] != i) {
            kept.push_back(i);
            if (sharing) sharing->push_back(0);
            continue;
        }
        const auto& hash = hashes[k++];
        const std::uint32_t shared = hash ? filesOfKey[{files.identity(i).size, *hash}] : 0;
        if (!hash || shared > 1) {
            kept.push_back(i);
            if (sharing) sharing->push_back(shared);
        }
    }
    return kept;
}

// The same for one sample of each file `sampleOf` gives one.
template <typename SampleOf>
std::vector<std::uint32_t> filesSharingASample(const FileList& files, std::vector<std::uint32_t> candidates,
                                               unsigned threads, const std::atomic<bool>& abort, SampleOf sampleOf,
                                               std::vector<std::uint32_t>* sharing = nullptr) {
    const Probing samples{16, [](unsigned threads, std::size_t probed, std::uint64_t) {
                              return static_cast<unsigned>(std::min<std::size_t>(threads, probed / kPrefixFilesPerThread));
                          }};
    return filesSharingAHash(
        files, std::move(candidates), threads, abort, samples,
        [&](std::uint32_t i) { return sampleOf(i).has_value(); },
        [&](std::uint32_t i) -> std::optional<std::uint64_t> {
            const Sample sample = *sampleOf(i);
            return FileDigest::sampleHash(files[i], sample.offset, sample.length);
        },
        sharing);
}

// Of `candidates`, those that may still have a copy once first bytes are
// compared (kPrefixSize bytes of each file larger than that; a smaller file's
// first bytes are all of it: the whole read decides), and then, for the files
// of a size and first page that at least kSecondSampleFiles files share (a
// common header, not a file and its copy), once a second, larger sample from
// the end of the file is compared too: files of one format often differ only
// past their header.
std::vector<std::uint32_t> filesSharingTheirSamples(const FileList& files, std::vector<std::uint32_t> candidates,
                                                    unsigned threads, const std::atomic<bool>& abort) {
    std::vector<std::uint32_t> sharing;
    std::vector<std::uint32_t> kept = filesSharingASample(
        files, std::move(candidates), threads, abort,
        [&](std::uint32_t i) -> std::optional<Sample> {
            if (files.identity(i).size <= kPrefixSize) return std::nullopt;
            return Sample{0, kPrefixSize};
        },
        &sharing);
    std::vector<bool> sampledAgain(files.size(), false);
    bool any = false;
    for (std::size_t k = 0; k < kept.size(); ++k)
        if (sharing[k] >= kSecondSampleFiles && files.identity(kept[k]).size > kPrefixSize)
            sampledAgain[kept[k]] = any = true;
    sharing = {};
    if (!any) return kept;
    return filesSharingASample(files, std::move(kept), threads, abort, [&](std::uint32_t i) -> std::optional<Sample> {
        if (!sampledAgain[i]) return std::nullopt;
        const std::uint64_t size = files.identity(i).size;
        // The last kSecondSampleSize bytes, never reaching back into the first page.
        const std::uint64_t offset = std::max<std::uint64_t>(kPrefixSize, size > kSecondSampleSize ? size - kSecondSampleSize : 0);
        return Sample{offset, static_cast<std::size_t>(size - offset)};
    });
}

// Of `candidates`, those that may still have a copy once a fast hash of each
// whole file larger than kPrefixSize is compared: it reads many times faster
// than MD5 digests, so a file that shares its size and samples but not its
// contents (one format's header and trailer, padded records) is never MD5'd.
// The smaller files are left to the MD5 alone, as the samples leave them: a
// pair with one MD5 but different bytes still groups as its digests say.
std::vector<std::uint32_t> filesSharingTheirContents(const FileList& files, std::vector<std::uint32_t> candidates,
                                                     unsigned threads, const std::atomic<bool>& abort) {
    // Files are claimed one at a time: a large one must not hold a batch back.
    const Probing wholeFiles{1, [](unsigned threads, std::size_t probed, std::uint64_t bytes) {
                                 return bytes >= kRunBytes ? static_cast<unsigned>(std::min<std::size_t>(threads, probed))
                                                           : 0u;
                             }};
    return filesSharingAHash(
        files, std::move(candidates), threads, abort, wholeFiles,
        [&](std::uint32_t i) { return files.identity(i).size > kPrefixSize; },
        [&](std::uint32_t i) { return FileDigest::fastHashForFile(files[i], abort); });
}

}  // namespace

unsigned DigestScan::defaultReaderThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores == 0 ? 2u : cores, 2u, 4u);
}

DigestScan::DigestScan(const std::atomic<bool>& abortScan, unsigned readerThreads)
    : abortScan_(abortScan), readerThreads_(readerThreads), wholeDigest_(&FileDigest::md5BytesForFile) {}

void DigestScan::scanFolderAtPath(const std::string& path) {
    filesScanned_ = 0;
    sizeScanned_ = 0;
    totalSizeToScan_ = 0;
    filesUnread_ = 0;
    phase_ = Phase::Preparing;

    WalkResult walk = walkRegularFiles(path, abortScan_, readerThreads_);
    totalSizeToScan_ = walk.totalSize;

    // A file whose size no other file has cannot have a copy, nor can one
    // whose first bytes no other file of its size shares: only the rest are
    // read whole. The others count as done as the loop passes them, so the
    // progress still covers every byte of the walk. The samples are read, and
    // the files that share them hashed whole, while the scan is still
    // preparing: the progress counts the MD5 digests' reads only.
    std::vector<std::uint32_t> digested =
        filesSharingTheirSamples(walk.files, filesSharingTheirSize(walk.files), readerThreads_, abortScan_);
    if (onTotalKnown_) onTotalKnown_(walk.totalSize);
    digested = filesSharingTheirContents(walk.files, std::move(digested), readerThreads_, abortScan_);
    phase_ = Phase::Digesting;
    BTreeTableClass btree;
    std::unique_ptr<OrderedDigests> readers;
    if (readerThreads_ > 0 && !digested.empty() && !abortScan_.load())
        readers = std::make_unique<OrderedDigests>(walk.files, digested, wholeDigest_, readerThreads_, abortScan_,
                                                   sizeScanned_);

    std::size_t next = 0;  // the next entry of `digested`
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        if (abortScan_.load()) break;
        if (next == digested.size() || digested[next] != i) {
            sizeScanned_.fetch_add(walk.files.identity(i).size, std::memory_order_relaxed);
            filesScanned_.store(std::uint32_t(i + 1), std::memory_order_relaxed);
            continue;
        }
        std::optional<FileDigest::Md5> digest;
        if (readers) {
            digest = readers->take(next);
        } else {
            ScannedFile file = walk.files[i];
            digest = wholeDigest_(file, abortScan_, sizeScanned_);
            walk.files.identity(i) = file.identity;
        }
        ++next;
        filesScanned_.store(std::uint32_t(i + 1), std::memory_order_relaxed);
        if (abortScan_.load()) break;
        if (!digest) {
            filesUnread_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const ItemType* known = btree.retrieveKeyField(*digest);
        if (known == nullptr) {
            // The tree keeps the digest's bytes and the file's number: its
            // path and identity stay in the list.
            auto item = std::make_unique<ItemType>();
            item->setKeyField(*digest);
            item->setDir({std::uint32_t(i)});
            btree.insert(std::move(item));
            continue;
        }
        const std::uint32_t first = known->dir().file;
        DuplicateFound found;
        found.md5 = FileDigest::hexText(*digest);
        found.first.path = walk.files.path(first);
        found.first.identity = walk.files.identity(first);
        found.file = walk.files[i];
        if (onDuplicate_) onDuplicate_(found);
    }
    readers.reset();
    if (!abortScan_.load()) filesScanned_.store(std::uint32_t(walk.files.size()), std::memory_order_relaxed);
    phase_ = Phase::Finished;
}

}  // namespace pellowin
