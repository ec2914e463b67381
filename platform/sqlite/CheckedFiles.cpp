#include "CheckedFiles.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Log.h"

namespace platform::sqlite {

namespace {

// The default layer opens every file through one replaceable "open"; ours
// checks what it opened while this thread is inside one of our layers.
using OpenCall = int (*)(const char*, int, int);
OpenCall defaultOpen = nullptr;
thread_local const CheckedFilesLayer* checkingFor = nullptr;

class Checking {
public:
    explicit Checking(const CheckedFilesLayer* layer) : outer_(checkingFor) { checkingFor = layer; }
    ~Checking() { checkingFor = outer_; }
    Checking(const Checking&) = delete;
    Checking& operator=(const Checking&) = delete;

private:
    const CheckedFilesLayer* outer_;
};

std::function<void(const char*)>& betweenOpenAndCheck() {
    static std::function<void(const char*)> between;
    return between;
}

// As SQLite asked, but never through a symbolic link and never waiting (a
// FIFO in the file's place must not hold the open). A file SQLite may create
// is created exclusively when nothing stands there, so that it is new and
// ours; whatever stands there is opened without creating, for the checks.
int openNoFollow(const char* path, int flags, int mode) {
    flags |= O_NOFOLLOW | O_NONBLOCK;
    if (!(flags & O_CREAT) || (flags & O_EXCL)) return defaultOpen(path, flags, mode);
    // What stands there may come and go between the two tries.
    for (int round = 0; round < 8; ++round) {
        int fd = defaultOpen(path, flags | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
        fd = defaultOpen(path, flags & ~O_CREAT, mode);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    errno = EBUSY;
    return -1;
}

void refuse(const CheckedFilesLayer& layer, const char* path, const Refusal& refusal) {
    NSLogf("SQLite: refused to open %s: %s", path, refusal.logged.c_str());
    if (layer.refused) layer.refused(path, refusal);
}

int checkedOpen(const char* path, int flags, int mode) {
    const CheckedFilesLayer* layer = checkingFor;
    // SQLite never keeps a database file on descriptors 0-2: where those are
    // closed, it fills them with /dev/null, read-only, and never writes it.
    const bool placeholder = std::strcmp(path, "/dev/null") == 0 && (flags & O_ACCMODE) == O_RDONLY;
    if (!layer || placeholder) return defaultOpen(path, flags, mode);
    const int fd = openNoFollow(path, flags, mode);
    if (fd < 0) {
        if (errno == ELOOP) {
            refuse(*layer, path, {"it is a symbolic link", "is a symbolic link"});
            errno = ELOOP;
        }
        return fd;
    }
    if (const auto& between = betweenOpenAndCheck()) between(path);
    Refusal refusal = ownFileRefusal(fd, path);
    if (refusal.logged.empty() && layer->alsoCheck) refusal = layer->alsoCheck(fd, path);
    if (refusal.logged.empty()) {
        if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    refuse(*layer, path, refusal);
    errno = EPERM;
    return -1;
}

// An open file of our layer: the default layer's file right behind it.
struct CheckedFile {
    sqlite3_file base;
    sqlite3_file* real;
    const CheckedFilesLayer* layer;
};

CheckedFile* checked(sqlite3_file* file) { return reinterpret_cast<CheckedFile*>(file); }
sqlite3_file* real(sqlite3_file* file) { return checked(file)->real; }
const sqlite3_io_methods& io(sqlite3_file* file) { return *real(file)->pMethods; }

int fileClose(sqlite3_file* f) { return io(f).xClose(real(f)); }
int fileRead(sqlite3_file* f, void* into, int amount, sqlite3_int64 offset) {
    return io(f).xRead(real(f), into, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* from, int amount, sqlite3_int64 offset) {
    return io(f).xWrite(real(f), from, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) { return io(f).xTruncate(real(f), size); }
int fileSync(sqlite3_file* f, int flags) { return io(f).xSync(real(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return io(f).xFileSize(real(f), size); }
int fileLock(sqlite3_file* f, int lock) { return io(f).xLock(real(f), lock); }
int fileUnlock(sqlite3_file* f, int lock) { return io(f).xUnlock(real(f), lock); }
int fileCheckReservedLock(sqlite3_file* f, int* out) { return io(f).xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return io(f).xFileControl(real(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return io(f).xSectorSize(real(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) { return io(f).xDeviceCharacteristics(real(f)); }
// The shared-memory index is opened at the first map, not with the file.
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** mapped) {
    const Checking checking(checked(f)->layer);
    return io(f).xShmMap(real(f), region, size, extend, mapped);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) { return io(f).xShmLock(real(f), offset, n, flags); }
void fileShmBarrier(sqlite3_file* f) { io(f).xShmBarrier(real(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) { return io(f).xShmUnmap(real(f), deleteFlag); }
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** page) {
    return io(f).xFetch(real(f), offset, amount, page);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) { return io(f).xUnfetch(real(f), offset, page); }

// The same methods for each version the default layer's files may have.
constexpr sqlite3_io_methods methodsOfVersion(int version) {
    return {version,     fileClose,   fileRead,      fileWrite,        fileTruncate,
            fileSync,    fileSize,    fileLock,      fileUnlock,       fileCheckReservedLock,
            fileControl, fileSectorSize, fileDeviceCharacteristics, fileShmMap, fileShmLock,
            fileShmBarrier, fileShmUnmap, fileFetch, fileUnfetch};
}
constexpr sqlite3_io_methods kMethods[] = {methodsOfVersion(1), methodsOfVersion(2), methodsOfVersion(3)};

// What one registered layer stands on.
struct Registered {
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    const CheckedFilesLayer* layer = nullptr;
};

Registered& registered(sqlite3_vfs* vfs) { return *static_cast<Registered*>(vfs->pAppData); }
sqlite3_vfs* under(sqlite3_vfs* vfs) { return registered(vfs).base; }

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    CheckedFile* opened = checked(file);
    opened->base.pMethods = nullptr;
    opened->real = reinterpret_cast<sqlite3_file*>(opened + 1);
    opened->layer = registered(vfs).layer;
    int rc;
    {
        const Checking checking(opened->layer);
        rc = under(vfs)->xOpen(under(vfs), name, opened->real, flags, outFlags);
    }
    // SQLite closes a file whose methods are set, even after a failed open.
    if (const sqlite3_io_methods* methods = opened->real->pMethods) {
        const int version = methods->iVersion < 1 ? 1 : methods->iVersion > 3 ? 3 : methods->iVersion;
        opened->base.pMethods = &kMethods[version - 1];
    }
    return rc;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return under(vfs)->xDelete(under(vfs), name, syncDir); }
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return under(vfs)->xAccess(under(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return under(vfs)->xFullPathname(under(vfs), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) { return under(vfs)->xDlOpen(under(vfs), name); }
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) { under(vfs)->xDlError(under(vfs), size, out); }
void (*vfsDlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    return under(vfs)->xDlSym(under(vfs), library, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* library) { under(vfs)->xDlClose(under(vfs), library); }
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) { return under(vfs)->xRandomness(under(vfs), size, out); }
int vfsSleep(sqlite3_vfs* vfs, int microseconds) { return under(vfs)->xSleep(under(vfs), microseconds); }
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) { return under(vfs)->xCurrentTime(under(vfs), out); }
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return under(vfs)->xGetLastError ? under(vfs)->xGetLastError(under(vfs), size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    if (under(vfs)->iVersion >= 2 && under(vfs)->xCurrentTimeInt64)
        return under(vfs)->xCurrentTimeInt64(under(vfs), out);
    double days = 0;
    const int rc = under(vfs)->xCurrentTime(under(vfs), &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

// SQLite's default layer, with our "open" put in place of its own; null when
// it offers no way to do so. Done once, for every layer.
sqlite3_vfs* checkingBase() {
    static sqlite3_vfs* const base = []() -> sqlite3_vfs* {
        sqlite3_vfs* found = sqlite3_vfs_find(nullptr);
        if (!found || found->iVersion < 3 || !found->xGetSystemCall || !found->xSetSystemCall) return nullptr;
        defaultOpen = reinterpret_cast<OpenCall>(found->xGetSystemCall(found, "open"));
        if (!defaultOpen ||
            found->xSetSystemCall(found, "open", reinterpret_cast<sqlite3_syscall_ptr>(checkedOpen)) != SQLITE_OK)
            return nullptr;
        return found;
    }();
    return base;
}

// Our "open" goes in place of the default layer's while the program starts,
// before any thread opens a database: the default layer reads it without a
// lock at every open. The layers themselves register when first asked for
// (SQLite guards its list of layers).
[[maybe_unused]] const bool kOpenCheckedFromStart = checkingBase() != nullptr;

}  // namespace

Refusal ownFileRefusal(int fd, const char* path, bool* nameChanged) {
    if (nameChanged) *nameChanged = false;
    const auto hardLinks = [](nlink_t links) {
        return Refusal{"the file has " + std::to_string(links) + " hard links", "has more than one name (hard links)"};
    };
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return {"not a regular file", "is not a regular file"};
    if (opened.st_nlink > 1) return hardLinks(opened.st_nlink);
    // A second name taken away between the open and the look above leaves
    // one link, but the file is still the other one: the path must lead here.
    struct stat named {};
    if (::fstatat(AT_FDCWD, path, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino) {
        if (nameChanged) *nameChanged = true;
        return {"its name no longer leads to the file opened", "was moved or replaced as it was opened"};
    }
    if (named.st_nlink != 1) return hardLinks(named.st_nlink);
    return {};
}

const char* checkedFilesVfs(const CheckedFilesLayer& layer) {
    static std::mutex mutex;
    static std::deque<Registered> layers;  // never moved: SQLite holds them
    const std::lock_guard lock(mutex);
    for (const Registered& known : layers)
        if (std::strcmp(known.vfs.zName, layer.name) == 0) return known.vfs.zName;
    sqlite3_vfs* base = checkingBase();
    if (!base) {
        NSLogf("SQLite: the file layer cannot check its opens; nothing is opened through %s", layer.name);
        return nullptr;
    }
    Registered& made = layers.emplace_back();
    made.base = base;
    made.layer = &layer;
    sqlite3_vfs& vfs = made.vfs;
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(CheckedFile)) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = layer.name;
    vfs.pAppData = &made;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) {
        layers.pop_back();
        NSLogf("SQLite: cannot register the file layer %s", layer.name);
        return nullptr;
    }
    return layer.name;
}

void setBetweenOpenAndCheck(std::function<void(const char* path)> opened) {
    betweenOpenAndCheck() = std::move(opened);
}

}  // namespace platform::sqlite
