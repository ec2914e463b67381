#include "FileOperations.h"

#include "Log.h"
#include "Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helper {

namespace {

// An owned descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// The folder holding the path's last component, reached one component at a
// time without following any link; `name` gets that last component.
Fd openParent(const std::string& path, std::string& name) {
    std::vector<std::string> parts = components(path);
    if (parts.empty()) return Fd();
    name = parts.back();
    parts.pop_back();
    Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& part : parts) {
        if (!current.valid()) return Fd();
        Fd next(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st{};
        if (!next.valid() || ::fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            platform::NSLogf("Not following %s: \"%s\" is not a folder", path.c_str(), part.c_str());
            return Fd();
        }
        current = std::move(next);
    }
    return current;
}

// Names in a folder, sorted, so the work never depends on the listing order.
std::vector<std::string> listEntries(int folderFd) {
    std::vector<std::string> names;
    int listFd = ::dup(folderFd);
    if (listFd < 0) return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A folder entry opened for listing, checked to be the very folder lstat saw.
Fd openFolder(int parentFd, const std::string& name, const struct stat& seen) {
    Fd folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || st.st_dev != seen.st_dev ||
        st.st_ino != seen.st_ino)
        return Fd();
    return folder;
}

bool unlinkEntry(int parentFd, const std::string& name, bool folder) {
    if (::unlinkat(parentFd, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0) return true;
    platform::NSLogf("Cannot remove %s: %s", name.c_str(), std::strerror(errno));
    return false;
}

bool removeEntry(int parentFd, const std::string& name, dev_t device, const std::atomic<bool>& abort) {
    struct stat st{};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlinkEntry(parentFd, name, false);
    // Another file system mounted inside the folder is not ours to empty.
    if (st.st_dev != device) return false;
    Fd folder = openFolder(parentFd, name, st);
    if (!folder.valid()) return false;
    bool all = true;
    for (const std::string& entry : listEntries(folder.get())) {
        if (abort) return false;
        all = removeEntry(folder.get(), entry, device, abort) && all;
    }
    if (abort) return false;
    return unlinkEntry(parentFd, name, true) && all;
}

bool writeAllAt(int fd, const uint8_t* data, std::size_t length, off_t offset) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::pwrite(fd, data + done, length - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Chunk-major: every pass of a chunk, each forced to disk, before the next
// chunk. A failed write ends the overwrite after the passes of its chunk.
void overwrite(int fd, uint64_t size, int method, const engine::PatternBuffers& buffers,
               const std::atomic<bool>& abort) {
    if (size == 0) return;
    const uint64_t chunk = engine::kPatternSize;
    const int passes = engine::passCountForMethod(method);
    const uint64_t full = size / chunk;
    const uint64_t rest = size % chunk;
    const uint64_t count = full + (rest ? 1 : 0);
    const uint8_t* previous = buffers.buff00.data();
    bool failed = false;
    for (uint64_t index = 0; index + 1 < count; ++index) {
        if (failed || abort) return;
        for (int pass = 0; pass < passes; ++pass) {
            const uint8_t* pattern = engine::fillBuffer(buffers, previous, chunk, method, pass);
            if (!pattern) continue;
            previous = pattern;
            if (!writeAllAt(fd, pattern, chunk, static_cast<off_t>(index * chunk))) failed = true;
            ::fsync(fd);
        }
    }
    if (failed) return;
    const uint64_t lastLength = rest ? rest : chunk;
    const off_t lastOffset = static_cast<off_t>((count - 1) * chunk);
    for (int pass = 0; pass < passes; ++pass) {
        if (abort) return;
        const uint8_t* pattern = engine::fillBuffer(buffers, previous, chunk, method, pass);
        if (!pattern) continue;
        previous = pattern;
        writeAllAt(fd, pattern, lastLength, lastOffset);
        ::fsync(fd);
    }
}

bool eraseEntry(int parentFd, const std::string& name, int method, const engine::PatternBuffers& buffers,
                dev_t device, const std::atomic<bool>& abort) {
    struct stat st{};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        if (st.st_dev != device) return false;
        Fd folder = openFolder(parentFd, name, st);
        if (!folder.valid()) return false;
        bool all = true;
        for (const std::string& entry : listEntries(folder.get())) {
            if (abort) return false;
            all = eraseEntry(folder.get(), entry, method, buffers, device, abort) && all;
        }
        if (abort) return false;
        return unlinkEntry(parentFd, name, true) && all;
    }
    if (S_ISREG(st.st_mode)) {
        // O_NONBLOCK: should the name turn into a FIFO meanwhile, opening it
        // must not hang; fstat then tells us it is no longer the file we saw.
        Fd file(::openat(parentFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened{};
        if (file.valid() && ::fstat(file.get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_dev == st.st_dev && opened.st_ino == st.st_ino && opened.st_nlink == 1) {
            overwrite(file.get(), static_cast<uint64_t>(opened.st_size), method, buffers, abort);
        }
        if (abort) return false;
    }
    return unlinkEntry(parentFd, name, false);
}

template <typename Work>
bool onPath(const std::string& path, Work work) {
    if (!isAcceptablePath(path)) return false;
    std::string name;
    Fd parent = openParent(path, name);
    if (!parent.valid()) return false;
    struct stat st{};
    if (::fstat(parent.get(), &st) != 0) return false;
    return work(parent.get(), name, st.st_dev);
}

}  // namespace

bool isAcceptablePath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return false;
    std::vector<std::string> parts = components(path);
    if (parts.empty()) return false;
    return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; });
}

bool removePath(const std::string& path, const std::atomic<bool>& abort) {
    return onPath(path, [&](int parent, const std::string& name, dev_t device) {
        // The path itself may be a folder mounted from elsewhere; its
        // contents are then on its own device.
        struct stat st{};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            device = st.st_dev;
        return removeEntry(parent, name, device, abort);
    });
}

bool erasePath(const std::string& path, int method, const engine::PatternBuffers& buffers,
               const std::atomic<bool>& abort) {
    return onPath(path, [&](int parent, const std::string& name, dev_t device) {
        struct stat st{};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            device = st.st_dev;
        return eraseEntry(parent, name, method, buffers, device, abort);
    });
}

void purgeMemory() {
    const std::filesystem::path root = platform::systemRoot();
    if (root == "/") {
        ::sync();
    } else {
        // Under a stand-in root only its own file system is ours to flush.
        Fd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid()) ::syncfs(folder.get());
    }
    Fd control(::open(platform::systemPath("/proc/sys/vm/drop_caches").c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!control.valid()) return;
    if (::write(control.get(), "1", 1) != 1)
        platform::NSLogf("Cannot drop the page cache: %s", std::strerror(errno));
}

}  // namespace helper
