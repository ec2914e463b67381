#include "DigestScan.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "DigestBTree.h"
#include "FileDigest.h"
#include "FileWalk.h"

namespace pellowin {

namespace {

// Files from this size on are read ahead by the reader threads.
constexpr std::uint64_t kReadAheadSize = 16 * 1024;
// Files larger than this are told apart by their first bytes before any is
// read whole: most files of one size differ there (headers, counts, offsets),
// and one page costs little more to read than the open itself.
constexpr std::size_t kPrefixSize = 4096;
// Fewer files than this are not worth starting threads for.
constexpr std::size_t kPrefixFilesPerThread = 64;

// Digests of `files[order[0]]`, `files[order[1]]` ... taken in that order
// from readers that may run ahead by at most `window` files, so memory stays
// bounded whatever the tree holds.
class OrderedDigests {
public:
    OrderedDigests(std::vector<ScannedFile>& files, const std::vector<std::size_t>& order, unsigned threads,
                   const std::atomic<bool>& abort, std::atomic<std::uint64_t>& bytesRead)
        : files_(files), order_(order), abort_(abort), bytesRead_(bytesRead),
          window_(std::max<std::size_t>(64, threads * 16)), slots_(window_) {
        for (unsigned i = 0; i < threads; ++i) readers_.emplace_back([this] { readLoop(); });
    }

    ~OrderedDigests() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        spaceFree_.notify_all();
        for (std::thread& reader : readers_) reader.join();
    }

    // The digest of `files[order[index]]` (taken in increasing index order), or nothing.
    // Answers false when the scan was aborted before it was made.
    bool take(std::size_t index, std::optional<std::string>* digest) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[index % window_];
        if (!slot.ready && claimed_ == index && !stopping_) {
            // No reader has come to it yet (on a busy machine they may wait
            // for a processor): this thread reads it itself.
            claimed_ = index + 1;
            lock.unlock();
            std::optional<std::string> made = FileDigest::md5ForFile(files_[order_[index]], abort_, bytesRead_);
            lock.lock();
            slot.digest = std::move(made);
            slot.ready = true;
        }
        resultReady_.wait(lock, [&] { return slot.ready || abandoned(); });
        if (!slot.ready) return false;
        *digest = std::move(slot.digest);
        slot.ready = false;
        taken_ = index + 1;
        lock.unlock();
        spaceFree_.notify_all();
        return true;
    }

private:
    struct Slot {
        bool ready = false;
        std::optional<std::string> digest;
    };

    // Every reader has left while the file asked for was never claimed.
    bool abandoned() const { return readersLeft_ == readers_.size(); }

    void readLoop() {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                spaceFree_.wait(lock, [&] {
                    return stopping_ || abort_.load() || claimed_ >= order_.size() || claimed_ < taken_ + window_;
                });
                if (stopping_ || abort_.load() || claimed_ >= order_.size()) {
                    ++readersLeft_;
                    lock.unlock();
                    resultReady_.notify_all();
                    return;
                }
                index = claimed_++;
            }
            std::optional<std::string> digest = FileDigest::md5ForFile(files_[order_[index]], abort_, bytesRead_);
            {
                std::lock_guard lock(mutex_);
                Slot& slot = slots_[index % window_];
                slot.digest = std::move(digest);
                slot.ready = true;
            }
            resultReady_.notify_all();
        }
    }

    std::vector<ScannedFile>& files_;
    const std::vector<std::size_t>& order_;
    const std::atomic<bool>& abort_;
    std::atomic<std::uint64_t>& bytesRead_;
    const std::size_t window_;
    std::vector<Slot> slots_;
    std::vector<std::thread> readers_;
    std::mutex mutex_;
    std::condition_variable resultReady_;
    std::condition_variable spaceFree_;
    std::size_t claimed_ = 0;
    std::size_t taken_ = 0;
    std::size_t readersLeft_ = 0;
    bool stopping_ = false;
};

// Indices, in walk order, of the files whose size at least one other file has.
std::vector<std::size_t> filesSharingTheirSize(const std::vector<ScannedFile>& files) {
    std::unordered_map<std::uint64_t, std::uint32_t> filesOfSize;
    filesOfSize.reserve(files.size());
    for (const ScannedFile& file : files) ++filesOfSize[file.identity.size];
    std::vector<std::size_t> shared;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (filesOfSize[files[i].identity.size] > 1) shared.push_back(i);
    return shared;
}

// Of `candidates` (indices in walk order), those that may still have a copy
// once first bytes are compared: every file of at most kPrefixSize bytes (its
// first bytes are all of it: the whole read decides), every larger file whose
// size and hash of its first kPrefixSize bytes some other candidate shares,
// and every file whose first bytes could not be read (the whole read reports
// it). Two files with different first bytes cannot have one digest but by an
// MD5 collision, so what the digests group is what they grouped before.
std::vector<std::size_t> filesSharingTheirPrefix(const std::vector<ScannedFile>& files,
                                                 std::vector<std::size_t> candidates, unsigned threads,
                                                 const std::atomic<bool>& abort) {
    std::vector<std::size_t> probed;
    for (std::size_t i : candidates)
        if (files[i].identity.size > kPrefixSize) probed.push_back(i);
    if (probed.empty()) return candidates;

    std::vector<std::optional<std::uint64_t>> hashes(probed.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        constexpr std::size_t kBatch = 16;
        for (;;) {
            const std::size_t from = next.fetch_add(kBatch, std::memory_order_relaxed);
            if (from >= probed.size() || abort.load(std::memory_order_relaxed)) return;
            const std::size_t to = std::min(probed.size(), from + kBatch);
            for (std::size_t k = from; k < to; ++k) hashes[k] = FileDigest::prefixHash(files[probed[k]], kPrefixSize);
        }
    };
    const unsigned helpers =
        static_cast<unsigned>(std::min<std::size_t>(threads, probed.size() / kPrefixFilesPerThread));
    if (helpers <= 1) {
        work();
    } else {
        std::vector<std::thread> readers;
        for (unsigned t = 0; t < helpers; ++t) readers.emplace_back(work);
        for (std::thread& reader : readers) reader.join();
    }
    if (abort.load()) return candidates;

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
        if (hashes[k]) ++filesOfKey[{files[probed[k]].identity.size, *hashes[k]}];

    std::vector<std::size_t> kept;
    kept.reserve(candidates.size());
    std::size_t k = 0;  // the next entry of `probed`, met in the same order
    for (std::size_t i : candidates) {
        if (files[i].identity.size <= kPrefixSize) {
            kept.push_back(i);
            continue;
        }
        const auto& hash = hashes[k++];
        if (!hash || filesOfKey[{files[i].identity.size, *hash}] > 1) kept.push_back(i);
    }
    return kept;
}

}  // namespace

unsigned DigestScan::defaultReaderThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores == 0 ? 2u : cores, 2u, 4u);
}

DigestScan::DigestScan(const std::atomic<bool>& abortScan, unsigned readerThreads)
    : abortScan_(abortScan), readerThreads_(readerThreads) {}

void DigestScan::scanFolderAtPath(const std::string& path) {
    filesScanned_ = 0;
    sizeScanned_ = 0;
    totalSizeToScan_ = 0;
    filesUnread_ = 0;
    phase_ = Phase::Preparing;

    WalkResult walk = walkRegularFiles(path, abortScan_);
    totalSizeToScan_ = walk.totalSize;

    // A file whose size no other file has cannot have a copy, nor can one
    // whose first bytes no other file of its size shares: only the rest are
    // read whole. The others count as done as the loop passes them, so the
    // progress still covers every byte of the walk. The first bytes are read
    // while the scan is still preparing: the progress counts whole reads only.
    const std::vector<std::size_t> digested =
        filesSharingTheirPrefix(walk.files, filesSharingTheirSize(walk.files), readerThreads_, abortScan_);
    if (onTotalKnown_) onTotalKnown_(walk.totalSize);
    phase_ = Phase::Digesting;
    // The readers take the larger files ahead of this thread; a small file
    // costs less to read here than to hand over between threads.
    std::vector<std::size_t> readAhead;
    for (std::size_t i : digested)
        if (walk.files[i].identity.size >= kReadAheadSize) readAhead.push_back(i);
    BTreeTableClass btree;
    std::unique_ptr<OrderedDigests> readers;
    if (readerThreads_ > 0 && !readAhead.empty() && !abortScan_.load())
        readers = std::make_unique<OrderedDigests>(walk.files, readAhead, readerThreads_, abortScan_, sizeScanned_);

    std::size_t next = 0;       // the next entry of `digested`
    std::size_t nextAhead = 0;  // the next entry of `readAhead`
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        if (abortScan_.load()) break;
        ScannedFile& file = walk.files[i];
        if (next == digested.size() || digested[next] != i) {
            sizeScanned_.fetch_add(file.identity.size, std::memory_order_relaxed);
            filesScanned_.store(file.entryNumber, std::memory_order_relaxed);
            continue;
        }
        ++next;
        std::optional<std::string> digest;
        if (readers && nextAhead < readAhead.size() && readAhead[nextAhead] == i) {
            if (!readers->take(nextAhead++, &digest)) break;
        } else {
            digest = FileDigest::md5ForFile(file, abortScan_, sizeScanned_);
        }
        filesScanned_.store(file.entryNumber, std::memory_order_relaxed);
        if (abortScan_.load()) break;
        if (!digest) {
            filesUnread_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const ItemType* known = btree.retrieveKeyField(*digest);
        if (known == nullptr) {
            auto item = std::make_unique<ItemType>();
            item->setKeyField(*digest);
            item->setDir({*digest, file.path, file.identity.size, file.identity});
            btree.insert(std::move(item));
            continue;
        }
        const FirstFileRecord& record = known->dir();
        DuplicateFound found;
        found.md5 = *digest;
        found.first.path = record.path;
        found.first.identity = record.identity;
        found.file = file;
        if (onDuplicate_) onDuplicate_(found);
    }
    readers.reset();
    if (!abortScan_.load()) filesScanned_.store(walk.entries, std::memory_order_relaxed);
    phase_ = Phase::Finished;
}

}  // namespace pellowin
