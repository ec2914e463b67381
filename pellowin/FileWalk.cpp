#include "FileWalk.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "PseudoFileSystems.h"
#include "SizeOnDisk.h"

namespace pellowin {

namespace {

// What a folder's reader saw of one of its entries.
struct Listed {
    enum class Kind : std::uint8_t { Skipped, File, Folder };
    std::string name;
    Kind kind = Kind::Skipped;
    std::uint32_t folder = 0;  // a Folder's own listing
    FileIdentity identity;     // a File's
};

using Listing = std::vector<Listed>;

bool isPseudo(int fd) {
    struct statfs fs {};
    return fstatfs(fd, &fs) == 0 && platform::isPseudoFileSystemType(static_cast<long>(fs.f_type));
}

struct Name {
    std::string name;
    unsigned char type;  // DT_* from the listing; DT_UNKNOWN where the file system gives none
    bool operator<(const Name& other) const { return name < other.name; }
};

// The folder's entry names with their types, sorted by name; `dirFd` stays
// open (a duplicate is read).
std::vector<Name> readNames(int dirFd) {
    std::vector<Name> names;
    const int readFd = dup(dirFd);
    if (readFd < 0) return names;
    DIR* dir = fdopendir(readFd);
    if (dir == nullptr) {
        close(readFd);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.push_back({std::string(name), entry->d_type});
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Reads folders into listings, on several threads when asked: the folders
// below one folder are read by whichever thread is free. Reading is where a
// walk spends its time (the file-status reads of the system); putting the
// listings together in walk order afterwards costs little.
class FolderReaders {
public:
    FolderReaders(const std::atomic<bool>& abort, unsigned threads) : abort_(abort), threads_(std::max(1u, threads)) {}

    // Reads the folder open at `fd` (on `device`) and every folder below it;
    // closes `fd`. Answers the folder's listing.
    std::uint32_t readAll(int fd, dev_t device) {
        const std::uint32_t root = newListing();
        queue_.push_back({fd, device, root});
        busy_ = 1;
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < threads_; ++i) helpers.emplace_back([this] { work(); });
        work();
        for (std::thread& helper : helpers) helper.join();
        return root;
    }

    const Listing& listing(std::uint32_t index) const { return listings_[index]; }
    // The regular files all listings hold, and the bytes of their names
    // (each with a zero byte after it).
    std::pair<std::size_t, std::size_t> fileCount() const {
        std::size_t files = 0, nameBytes = 0;
        for (const Listing& listing : listings_)
            for (const Listed& entry : listing)
                if (entry.kind == Listed::Kind::File) {
                    ++files;
                    nameBytes += entry.name.size() + 1;
                }
        return {files, nameBytes};
    }
    // Frees a listing that has been taken (after the reading is over).
    void release(std::uint32_t index) { Listing().swap(listings_[index]); }

private:
    struct Task {
        int fd;
        dev_t device;
        std::uint32_t listing;
    };
    // Folders waiting for a thread hold a descriptor each: past this many, a
    // thread reads the folders it meets itself, as a single thread would.
    static constexpr std::size_t kMaxWaiting = 64;

    std::uint32_t newListing() {
        std::lock_guard lock(listingsMutex_);
        listings_.emplace_back();
        return static_cast<std::uint32_t>(listings_.size() - 1);
    }

    Listing& listingAt(std::uint32_t index) {
        // A deque's elements stay where they are as it grows.
        std::lock_guard lock(listingsMutex_);
        return listings_[index];
    }

    void work() {
        for (;;) {
            Task task{};
            {
                std::unique_lock lock(queueMutex_);
                queueChanged_.wait(lock, [&] { return !queue_.empty() || busy_ == 0; });
                if (queue_.empty()) return;
                task = queue_.back();
                queue_.pop_back();
            }
            if (!abort_.load(std::memory_order_relaxed)) readFolder(task.fd, task.device, listingAt(task.listing));
            close(task.fd);
            std::lock_guard lock(queueMutex_);
            if (--busy_ == 0) queueChanged_.notify_all();
        }
    }

    // Lists the folder open at `dirFd`; `dirFd` stays open.
    void readFolder(int dirFd, dev_t device, Listing& out) {
        std::vector<Name> names = readNames(dirFd);
        out.reserve(names.size());
        for (Name& entry : names) {
            if (abort_.load(std::memory_order_relaxed)) return;
            Listed& listed = out.emplace_back();
            listed.name = std::move(entry.name);
            const char* name = listed.name.c_str();
            // The entry's type from the folder listing spares a file-status
            // read for folders (their descriptor is read instead) and for
            // links and devices, which are never listed.
            struct stat st {};
            if (entry.type == DT_DIR) {
                st.st_mode = S_IFDIR;
            } else if (entry.type != DT_REG && entry.type != DT_UNKNOWN) {
                continue;
            } else if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISREG(st.st_mode)) {
                listed.kind = Listed::Kind::File;
                listed.identity.device = st.st_dev;
                listed.identity.inode = st.st_ino;
                listed.identity.size = static_cast<std::uint64_t>(st.st_size);
                listed.identity.sizeOnDisk = platform::sizeOnDisk(st);
                listed.identity.mtimeSeconds = st.st_mtim.tv_sec;
                listed.identity.mtimeNanoseconds = st.st_mtim.tv_nsec;
            } else if (S_ISDIR(st.st_mode)) {
                const int childFd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (childFd < 0) continue;
                struct stat folder {};
                if (fstat(childFd, &folder) != 0 || (folder.st_dev != device && isPseudo(childFd))) {
                    close(childFd);
                    continue;
                }
                listed.kind = Listed::Kind::Folder;
                listed.folder = newListing();
                if (threads_ > 1) {
                    std::lock_guard lock(queueMutex_);
                    if (queue_.size() < kMaxWaiting) {
                        queue_.push_back({childFd, folder.st_dev, listed.folder});
                        ++busy_;
                        queueChanged_.notify_one();
                        continue;
                    }
                }
                readFolder(childFd, folder.st_dev, listingAt(listed.folder));
                close(childFd);
            }
        }
    }

    const std::atomic<bool>& abort_;
    const unsigned threads_;
    std::mutex listingsMutex_;
    std::deque<Listing> listings_;
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::vector<Task> queue_;
    std::size_t busy_ = 0;  // folders queued or being read
};

// Puts the listings together in walk order: each folder's entries by name, a
// folder's contents right after the folder itself. Each listing is let go
// once its entries are taken, so the listings and the file list are not held
// whole at once.
class Assembler {
public:
    Assembler(FolderReaders& readers, const std::atomic<bool>& abort, WalkResult& out)
        : readers_(readers), abort_(abort), out_(out) {}

    void addFolder(std::uint32_t listing, const std::string& folderPath) {
        std::optional<std::uint32_t> folder;  // kept with the folder's first file
        for (const Listed& entry : readers_.listing(listing)) {
            if (abort_.load(std::memory_order_relaxed)) break;
            ++out_.entries;
            if (entry.kind == Listed::Kind::File) {
                if (!folder) folder = out_.files.addFolder(folderPath);
                out_.files.add(*folder, entry.name, entry.identity, out_.entries);
                out_.totalSize += entry.identity.size;
            } else if (entry.kind == Listed::Kind::Folder) {
                addFolder(entry.folder, joinPath(folderPath, entry.name));
            }
        }
        readers_.release(listing);
    }

    // Drops every later path to a file already listed (a hard link, a bind
    // mount): the first one met in walk order stays.
    void dropFilesReachedAgain() {
        std::vector<std::size_t> order(out_.files.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        const auto key = [this](std::size_t i) {
            return std::pair(out_.files.identity(i).device, out_.files.identity(i).inode);
        };
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto ka = key(a), kb = key(b);
            return ka != kb ? ka < kb : a < b;
        });
        std::vector<bool> again(out_.files.size(), false);
        bool any = false;
        for (std::size_t k = 1; k < order.size(); ++k)
            if (key(order[k]) == key(order[k - 1])) again[order[k]] = any = true;
        order = {};
        if (!any) return;
        for (std::size_t i = 0; i < out_.files.size(); ++i)
            if (again[i]) out_.totalSize -= out_.files.identity(i).size;
        out_.files.dropMarked(again);
    }

private:
    FolderReaders& readers_;
    const std::atomic<bool>& abort_;
    WalkResult& out_;
};

}  // namespace

std::string joinPath(const std::string& folder, const std::string& relative) {
    if (!folder.empty() && folder.back() == '/') return folder + relative;
    return folder + "/" + relative;
}

// ---- FileList

ScannedFile FileList::operator[](std::size_t i) const {
    ScannedFile file;
    file.path = path(i);
    file.identity = files_[i].identity;
    file.entryNumber = files_[i].entryNumber;
    return file;
}

std::string FileList::path(std::size_t i) const {
    const Entry& entry = files_[i];
    const std::string& folder = folders_[entry.folder];
    const char* name = names_.data() + entry.name;
    const std::size_t length = std::char_traits<char>::length(name);
    const bool slash = folder.empty() || folder.back() != '/';
    std::string path;
    path.reserve(folder.size() + (slash ? 1 : 0) + length);
    path += folder;
    if (slash) path += '/';
    path.append(name, length);
    return path;
}

void FileList::reserve(std::size_t files, std::size_t nameBytes) {
    files_.reserve(files);
    names_.reserve(nameBytes);
}

std::uint32_t FileList::addFolder(std::string path) {
    folders_.push_back(std::move(path));
    return static_cast<std::uint32_t>(folders_.size() - 1);
}

void FileList::add(std::uint32_t folder, std::string_view name, const FileIdentity& identity,
                   std::uint32_t entryNumber) {
    Entry& entry = files_.emplace_back();
    entry.identity = identity;
    entry.name = names_.size();
    entry.folder = folder;
    entry.entryNumber = entryNumber;
    names_.append(name);
    names_.push_back('\0');
}

void FileList::dropMarked(const std::vector<bool>& drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (drop[i]) continue;
        if (kept != i) files_[kept] = files_[i];
        ++kept;
    }
    files_.resize(kept);
    files_.shrink_to_fit();
}

WalkResult walkRegularFiles(const std::string& folder, const std::atomic<bool>& abort, unsigned threads) {
    WalkResult result;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return result;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return result;
    }
    FolderReaders readers(abort, threads);
    const std::uint32_t root = readers.readAll(fd, st.st_dev);
    // The list is made at its final size: growing it would hold up to twice
    // the room it needs.
    const auto [files, nameBytes] = readers.fileCount();
    result.files.reserve(files, nameBytes);
    Assembler assembler(readers, abort, result);
    assembler.addFolder(root, folder);
    assembler.dropFilesReachedAgain();
    return result;
}

}  // namespace pellowin
