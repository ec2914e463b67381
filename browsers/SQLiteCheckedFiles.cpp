#include "SQLiteCheckedFiles.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Log.h"
#include "NoFollowWalk.h"
#include "UnreadWatch.h"

namespace browsers {

namespace {

constexpr const char* kVfsName = "ostrelle-checked-files";

// The default file layer opens every file through one replaceable "open";
// ours checks what it opened while this thread is inside our layer.
thread_local int checkingOpens = 0;
using OpenCall = int (*)(const char*, int, int);
OpenCall defaultOpen = nullptr;

struct CheckingOpens {
    CheckingOpens() { ++checkingOpens; }
    ~CheckingOpens() { --checkingOpens; }
    CheckingOpens(const CheckingOpens&) = delete;
    CheckingOpens& operator=(const CheckingOpens&) = delete;
};

// The mount of the folder holding `path`, the database's folder.
bool folderMountOf(const char* path, engine::WalkMount& mount) {
    const std::string text = path;
    const std::size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    const engine::Fd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && engine::mountOf(fd.get(), mount);
}

// "it" for the database, "its -wal file" for a side file, as a note names it.
std::string fileOfNote(const char* path) {
    const std::string_view name(path);
    for (const std::string_view suffix : {"-journal", "-wal", "-shm"})
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            return "its " + std::string(suffix) + " file";
    return "it";
}

int checkedOpen(const char* path, int flags, int mode) {
    if (checkingOpens == 0) return defaultOpen(path, flags, mode);
    // O_NONBLOCK: a FIFO (or a device) in the file's place must not hold the
    // open, and is refused below the moment it is open.
    const int fd = defaultOpen(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) {
        if (errno == ELOOP) {
            platform::NSLogf("SQLite: refused to open %s: it is a symbolic link", path);
            noteUnread(fileOfNote(path) + " is a symbolic link");
            errno = ELOOP;
        }
        return fd;
    }
    struct stat st {};
    engine::WalkMount folder;
    const bool statted = ::fstat(fd, &st) == 0;
    std::string refusal, note;
    if (!statted || !S_ISREG(st.st_mode)) {
        refusal = "not a regular file";
        note = " is not a regular file";
    } else if (st.st_nlink > 1) {
        refusal = "the file has " + std::to_string(st.st_nlink) + " hard links";
        note = " has more than one name (hard links)";
    // A file bound over the name from elsewhere (a bind mount, also of the
    // same file system) is another file's: written, it would change that one.
    } else if (!folderMountOf(path, folder) || !engine::onMount(fd, folder)) {
        refusal = "it is not on its folder's mount";
        note = " is not on its folder's mount";
    }
    if (refusal.empty()) {
        if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    platform::NSLogf("SQLite: refused to open %s: %s", path, refusal.c_str());
    noteUnread(fileOfNote(path) + note);
    ::close(fd);
    errno = EPERM;
    return -1;
}

// An open file of our layer: the default layer's file right behind it.
struct CheckedFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<CheckedFile*>(file)->real; }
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
// The shared-memory index is opened at the first map.
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** mapped) {
    const CheckingOpens checking;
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

sqlite3_vfs* under(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* checked = reinterpret_cast<CheckedFile*>(file);
    checked->base.pMethods = nullptr;
    checked->real = reinterpret_cast<sqlite3_file*>(checked + 1);
    int rc;
    {
        const CheckingOpens checking;
        rc = under(vfs)->xOpen(under(vfs), name, checked->real, flags, outFlags);
    }
    // SQLite closes a file whose methods are set, even after a failed open.
    if (const sqlite3_io_methods* methods = checked->real->pMethods) {
        const int version = methods->iVersion < 1 ? 1 : methods->iVersion > 3 ? 3 : methods->iVersion;
        checked->base.pMethods = &kMethods[version - 1];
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

sqlite3_vfs* registerCheckedFiles() {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (!base || base->iVersion < 3 || !base->xGetSystemCall || !base->xSetSystemCall) return nullptr;
    defaultOpen = reinterpret_cast<OpenCall>(base->xGetSystemCall(base, "open"));
    if (!defaultOpen ||
        base->xSetSystemCall(base, "open", reinterpret_cast<sqlite3_syscall_ptr>(checkedOpen)) != SQLITE_OK)
        return nullptr;
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(CheckedFile)) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = base;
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
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
    return &vfs;
}

sqlite3_vfs* checkedFiles() {
    static sqlite3_vfs* const vfs = [] {
        sqlite3_vfs* made = registerCheckedFiles();
        if (!made) platform::NSLog("SQLite: the file layer cannot check its opens; no database is opened");
        return made;
    }();
    return vfs;
}

// Put in place while the program starts, before any thread opens a database
// of its own: the default layer's "open" is read by every connection.
[[maybe_unused]] const bool kRegisteredAtStart = checkedFiles() != nullptr;

}  // namespace

const char* checkedFilesVfsName() { return checkedFiles() ? kVfsName : nullptr; }

}  // namespace browsers
