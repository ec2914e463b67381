#include "FileWalk.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace pellowin {

namespace {

class Walker {
public:
    Walker(const std::atomic<bool>& abort, WalkResult& out) : abort_(abort), out_(out) {}

    void walkFolder(int dirFd, dev_t device, const std::string& folderPath) {
        std::vector<Name> names = readNames(dirFd);
        if (names.empty()) return;
        for (const Name& entry : names) {
            if (abort_.load(std::memory_order_relaxed)) return;
            ++out_.entries;
            const char* name = entry.name.c_str();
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
                addFile(joinPath(folderPath, entry.name), st);
            } else if (S_ISDIR(st.st_mode)) {
                const int childFd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (childFd < 0) continue;
                struct stat folder {};
                if (fstat(childFd, &folder) != 0 || (folder.st_dev != device && isPseudo(childFd))) {
                    close(childFd);
                    continue;
                }
                walkFolder(childFd, folder.st_dev, joinPath(folderPath, entry.name));
                close(childFd);
            }
        }
    }

private:
    static bool isPseudo(int fd) {
        struct statfs fs {};
        return fstatfs(fd, &fs) == 0 && isPseudoFileSystemType(static_cast<long>(fs.f_type));
    }

    struct Name {
        std::string name;
        unsigned char type;  // DT_* from the listing; DT_UNKNOWN where the file system gives none
        bool operator<(const Name& other) const { return name < other.name; }
    };

    // The folder's entry names with their types, sorted by name; `dirFd` stays
    // open (a duplicate is read).
    static std::vector<Name> readNames(int dirFd) {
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

    void addFile(const std::string& path, const struct stat& st) {
        if (!seen_.insert({st.st_dev, st.st_ino}).second) return;
        ScannedFile file;
        file.path = path;
        file.identity.device = st.st_dev;
        file.identity.inode = st.st_ino;
        file.identity.size = static_cast<std::uint64_t>(st.st_size);
        file.identity.mtimeSeconds = st.st_mtim.tv_sec;
        file.identity.mtimeNanoseconds = st.st_mtim.tv_nsec;
        file.entryNumber = out_.entries;
        out_.totalSize += file.identity.size;
        out_.files.push_back(std::move(file));
    }

    const std::atomic<bool>& abort_;
    WalkResult& out_;
    std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace

bool isPseudoFileSystemType(long type) {
    switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
        case 0x9fa0UL:      // proc
        case 0x62656572UL:  // sysfs
        case 0x1cd1UL:      // devpts
        case 0x27e0ebUL:    // cgroup
        case 0x63677270UL:  // cgroup2
        case 0x64626720UL:  // debugfs
        case 0x74726163UL:  // tracefs
        case 0x73636673UL:  // securityfs
        case 0x6165676cUL:  // pstore
        case 0xcafe4a11UL:  // bpf
        case 0x62656570UL:  // configfs
        case 0x65735543UL:  // fusectl
        case 0x19800202UL:  // mqueue
        case 0x42494e4dUL:  // binfmt_misc
        case 0xde5e81e4UL:  // efivarfs
        case 0xf97cff8cUL:  // selinuxfs
        case 0x6e736673UL:  // nsfs
        case 0x0187UL:      // autofs
        case 0x958458f6UL:  // hugetlbfs
            return true;
        default:
            return false;
    }
}

std::string joinPath(const std::string& folder, const std::string& relative) {
    if (!folder.empty() && folder.back() == '/') return folder + relative;
    return folder + "/" + relative;
}

WalkResult walkRegularFiles(const std::string& folder, const std::atomic<bool>& abort) {
    WalkResult result;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return result;
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        Walker walker(abort, result);
        walker.walkFolder(fd, st.st_dev, folder);
    }
    close(fd);
    return result;
}

}  // namespace pellowin
