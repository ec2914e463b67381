/*
 * Walks below the tree's root with a pool of threads that share one stack of folder jobs under a
 * mutex. Each thread pops a job, opens the folder relative to its parent's descriptor, reads its
 * entries with getdents64 and commits the name-sorted listing to the tree. It then pushes one job
 * per subfolder. Jobs hold the parent's descriptor by shared pointer, so a folder's descriptor
 * closes once every subfolder has been opened from it.
 */
#include "DiskUsageScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrelle {

namespace {

// A folder's descriptor, kept open while subfolders still have to be opened
// relative to it.
struct Descriptor {
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

struct Job {
    NDir* folder = nullptr;
    std::shared_ptr<Descriptor> parent;  // none for the root
};

// The kernel's record of one directory entry as getdents64 returns it.
struct KernelDirent {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

class Walk {
public:
    Walk(DiskUsageTree& tree, const std::atomic<bool>& abort, const DiskUsageScanOptions& options)
        : tree_(tree), abort_(abort), skip_(options.skipAtFirstLevel), afterListing_(options.afterListing) {}

    // The root is opened by its full path, following links, and its device becomes the one every
    // folder must share. If the root cannot be opened or stat'ed, it is marked scanned and no
    // thread starts. The calling thread works too, so only threads minus one helpers are started.
    void run(unsigned threads) {
        NDir* root = tree_.root();
        const int fd = ::open(root->fileName().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            tree_.markScanned(root);
            return;
        }
        device_ = st.st_dev;
        rootDescriptor_ = std::make_shared<Descriptor>(fd);
        stack_.push_back({root, nullptr});
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < threads; ++i) helpers.emplace_back([this] { work(); });
        work();
        for (std::thread& helper : helpers) helper.join();
    }

private:
    void work() {
        DiskUsageTree::Arena& arena = tree_.newArena();
        std::vector<char> buffer(64 * 1024);
        std::vector<ListedEntry> entries;
        std::vector<Job> found;
        std::unique_lock lock(mutex_);
        for (;;) {
            // busy_ counts jobs being listed. A thread that finds the stack empty keeps waiting
            // while any job is busy, because that job may still push subfolders.
            wake_.wait(lock, [this] { return !stack_.empty() || busy_ == 0; });
            if (stack_.empty()) {
                wake_.notify_all();
                return;
            }
            Job job = std::move(stack_.back());
            stack_.pop_back();
            ++busy_;
            lock.unlock();
            found.clear();
            list(job, arena, buffer, entries, found);
            lock.lock();
            // Pushed last-first, so the first listed is taken next: depth first in listing order.
            for (auto it = found.rbegin(); it != found.rend(); ++it) stack_.push_back(std::move(*it));
            --busy_;
            // A single found subfolder is taken by this same thread on its next loop. Other
            // threads are therefore woken only when more than one was found, or when the walk has
            // ended and every waiter must leave.
            if (found.size() > 1 || (busy_ == 0 && stack_.empty())) wake_.notify_all();
        }
    }

    int openFolder(const Job& job) {
        // The root job has no parent descriptor, so it dups the root's, and the listing owns a
        // descriptor apart from rootDescriptor_. Subfolders are opened with O_NOFOLLOW, so a link
        // standing in a folder's place is not entered.
        if (!job.parent) return ::dup(rootDescriptor_->fd);
        return ::openat(job.parent->fd, job.folder->fileName().c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    void list(Job& job, DiskUsageTree::Arena& arena, std::vector<char>& buffer, std::vector<ListedEntry>& entries,
              std::vector<Job>& found) {
        NDir* folder = job.folder;
        if (abort_.load(std::memory_order_relaxed)) {
            tree_.markScanned(folder);
            return;
        }
        const int fd = openFolder(job);
        // Dropping the parent reference right after opening lets the parent's descriptor close as
        // soon as its last subfolder is open. The root's own descriptor is dropped the same way.
        job.parent.reset();
        if (!job.folder->parent()) rootDescriptor_.reset();
        struct stat st {};
        // Unreadable, replaced by something else meanwhile, or another file system.
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != device_) {
            if (fd >= 0) ::close(fd);
            tree_.markScanned(folder);
            return;
        }
        const bool firstLevel = folder->parent() == nullptr;
        entries.clear();
        bool stop = false;
        while (!stop) {
            const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            // Zero marks the end of the folder and a negative value an error. Either one ends the
            // reading and keeps the entries read so far.
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const KernelDirent*>(buffer.data() + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (abort_.load(std::memory_order_relaxed)) {
                    stop = true;
                    break;
                }
                if (firstLevel && !skip_.empty() && skip_ == name) continue;
                ListedEntry listed;
                listed.name = name;
                // DT_DIR saves a stat. Any other type, DT_UNKNOWN included, is stat'ed without
                // following links, so a link counts with its own size and a folder reported
                // without a type is still entered. An entry that cannot be stat'ed stays a file of
                // size zero.
                if (entry->d_type == DT_DIR) {
                    listed.type = NDir::Folder;
                } else if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    if (S_ISDIR(st.st_mode))
                        listed.type = NDir::Folder;
                    else
                        listed.size = std::uint64_t(st.st_size);
                }
                entries.push_back(std::move(listed));
            }
        }
        std::sort(entries.begin(), entries.end(),
                  [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
        const std::vector<NDir*> subfolders = tree_.commitListing(folder, std::move(entries), arena);
        if (afterListing_) afterListing_(folder);
        // With no subfolders, nothing will be opened relative to this folder, so its descriptor
        // closes now. Otherwise each subfolder's job shares it.
        if (subfolders.empty()) {
            ::close(fd);
            return;
        }
        auto descriptor = std::make_shared<Descriptor>(fd);
        for (NDir* subfolder : subfolders) found.push_back({subfolder, descriptor});
    }

    DiskUsageTree& tree_;
    const std::atomic<bool>& abort_;
    const std::string skip_;
    const std::function<void(const NDir*)> afterListing_;
    dev_t device_ = 0;
    std::shared_ptr<Descriptor> rootDescriptor_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job> stack_;
    unsigned busy_ = 0;
};

}  // namespace

void scanDiskUsage(DiskUsageTree& tree, const std::atomic<bool>& abort, const DiskUsageScanOptions& options) {
    // With threads set to 0, the count is the usable processors capped at 16: 24 usable gives 16,
    // and 4 gives 4.
    const unsigned threads = options.threads ? options.threads : std::min(16u, usableProcessors());
    Walk(tree, abort, options).run(threads);
}

}  // namespace ostrelle
