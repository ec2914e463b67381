/*
 * Gives the updater's file steps. openArchive opens the download as a regular file without
 * following links. readVerifiedArchive reads it once and returns those exact bytes only when the
 * Ed25519 signature matches. unpackArchive writes those bytes under a target folder in two passes:
 * the first checks every entry, and only the second writes. isApplicationBundle, exchangePaths,
 * removeItem and copyTree then check, swap, delete and stage bundles.
 */
#include "UpdatePackage.h"

#include <QByteArray>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Bundle.h"
#include "NoFollowWalk.h"

namespace renquill {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kEd25519KeyBytes = 32;
constexpr std::size_t kEd25519SignatureBytes = 64;

// The whole open file, from its first byte, when it is a regular file of at
// most `maxBytes` that does not change size while read.
std::optional<std::vector<unsigned char>> readWhole(int fd, std::uintmax_t maxBytes) {
    struct stat st {};
    // The size comes from fstat. For example, a 10-byte file is read into 10 bytes, after which a
    // read at offset 10 must return 0; a file that grew or shrank meanwhile gives nullopt.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || std::uintmax_t(st.st_size) > maxBytes)
        return std::nullopt;
    std::vector<unsigned char> data(std::size_t(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        // pread reads at explicit offsets, so the descriptor's current position does not matter
        // and is left unchanged.
        const ssize_t n = ::pread(fd, data.data() + done, data.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes before the expected end means the file got shorter while being read.
        if (n <= 0) return std::nullopt;
        done += std::size_t(n);
    }
    unsigned char extra = 0;
    if (::pread(fd, &extra, 1, off_t(done)) != 0) return std::nullopt;
    return data;
}

// A relative path of plain names: no root, no "..", nothing empty.
bool isContainedEntryPath(const char* name) {
    // Rejects, for example, /etc/x and a/../b, and accepts a/b.
    if (!name || !*name) return false;
    const fs::path path(name);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    for (const fs::path& part : path) {
        if (part == "..") return false;
    }
    return true;
}

// What an archive entry may be: a plain file or folder at a contained path.
bool entryAllowed(archive_entry* entry, std::string* error) {
    const char* name = archive_entry_pathname(entry);
    if (!isContainedEntryPath(name)) {
        *error = std::string("entry outside the target: ") + (name ? name : "");
        return false;
    }
    const mode_t type = archive_entry_filetype(entry);
    // Hard links, symbolic links and every type other than a regular file or a folder are refused,
    // even at a contained path.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
        *error = std::string("entry is not a plain file or folder: ") + name;
        return false;
    }
    return true;
}

struct ReadArchive {
    // One libarchive reader per object, freed when the object goes out of scope.
    archive* a = archive_read_new();
    ~ReadArchive() { archive_read_free(a); }
    // Reads the archive held in memory.
    bool open(const std::vector<unsigned char>& bytes) {
        archive_read_support_format_zip(a);
        // Reads straight from the vector, which must outlive the reader; only the zip format is
        // enabled.
        return archive_read_open_memory(a, bytes.data(), bytes.size()) == ARCHIVE_OK;
    }
    std::string error(const char* otherwise) const {
        // Prefers libarchive's own message and falls back to the caller's text.
        return archive_error_string(a) ? archive_error_string(a) : otherwise;
    }
};

}  // namespace

engine::Fd openArchive(const fs::path& archive, std::string* error) {
    // O_NOFOLLOW refuses a link as the final path component, and O_NONBLOCK keeps an open of
    // something like a FIFO from hanging before fstat rejects it.
    engine::Fd fd(::open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (error) *error = std::strerror(errno);
        return engine::Fd();
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = "not a regular file";
        return engine::Fd();
    }
    // Reads of a regular file wait as usual from here on.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        if (error) *error = std::strerror(errno);
        return engine::Fd();
    }
    return fd;
}

std::optional<std::vector<unsigned char>> readVerifiedArchive(int archiveFd, const std::string& signature,
                                                              const std::string& publicKeyBase64,
                                                              std::uintmax_t maxBytes) {
    const QByteArray::FromBase64Result key = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(publicKeyBase64), QByteArray::AbortOnBase64DecodingErrors);
    // The key must be strict base64 of exactly 32 bytes. Any decoding error or other length
    // returns nullopt before the file is read.
    if (!key || key.decoded.size() != qsizetype(kEd25519KeyBytes)) return std::nullopt;
    // The fetched signature body must be exactly the 64 raw bytes, not an encoded form.
    if (signature.size() != kEd25519SignatureBytes) return std::nullopt;
    std::optional<std::vector<unsigned char>> data = readWhole(archiveFd, maxBytes);
    if (!data) return std::nullopt;

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.decoded.constData()), kEd25519KeyBytes),
        &EVP_PKEY_free);
    if (!pkey) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 signs the whole message, so no digest is named and verification runs in one call
    // over all the bytes.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return std::nullopt;
    if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         data->data(), data->size()) != 1)
        return std::nullopt;
    // Returns the very bytes that were verified, so the caller can unpack them without reading the
    // file again.
    return data;
}

bool unpackArchive(const std::vector<unsigned char>& archive, const fs::path& target, std::string* error,
                   std::uintmax_t maxUnpackedBytes, std::uintmax_t maxEntries) {
    std::string ignored;
    // Lets callers pass null and still have every failure path write its message somewhere.
    if (!error) error = &ignored;
    // First every entry is looked at, so a bad one leaves nothing behind.
    {
        ReadArchive in;
        if (!in.open(archive)) {
            *error = in.error("cannot open the archive");
            return false;
        }
        archive_entry* entry = nullptr;
        std::uintmax_t declared = 0;
        std::uintmax_t entries = 0;
        int r = ARCHIVE_OK;
        while ((r = archive_read_next_header(in.a, &entry)) == ARCHIVE_OK) {
            // Counting before checking means the entry that goes one past maxEntries is refused.
            if (++entries > maxEntries) {
                *error = "the archive holds more than " + std::to_string(maxEntries) + " entries";
                return false;
            }
            if (!entryAllowed(entry, error)) return false;
            if (archive_entry_filetype(entry) == AE_IFREG) {
                const la_int64_t size = archive_entry_size(entry);
                if (!archive_entry_size_is_set(entry) || size < 0) {
                    *error = std::string("entry declares no size: ") + archive_entry_pathname(entry);
                    return false;
                }
                // Declared sizes add up across files. For example, with a limit of 100, entries of
                // 60 and 50 reach 110 and are refused at the second entry, before anything is
                // written.
                declared += std::uintmax_t(size);
                if (declared > maxUnpackedBytes) {
                    *error = "the archive unpacks to more than " + std::to_string(maxUnpackedBytes) + " bytes";
                    return false;
                }
            }
            // Only headers are inspected in this pass; the data is skipped.
            archive_read_data_skip(in.a);
        }
        // Anything other than a clean end of archive, including a read error, fails the first
        // pass.
        if (r != ARCHIVE_EOF) {
            *error = in.error("unreadable archive");
            return false;
        }
    }

    ReadArchive in;
    if (!in.open(archive)) {
        *error = in.error("cannot open the archive");
        return false;
    }
    std::unique_ptr<struct archive, decltype(&archive_write_free)> out(archive_write_disk_new(), &archive_write_free);
    // The library's own guards as well: no "..", nothing written through a
    // link. (Entry paths were checked to be relative; they are written below
    // the target's absolute path.)
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_TIME);
    archive_entry* entry = nullptr;
    std::uintmax_t written = 0;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(in.a, &entry)) == ARCHIVE_OK) {
        // Checked again, because this is a second independent read of the archive.
        if (!entryAllowed(entry, error)) return false;
        const std::string name = archive_entry_pathname(entry);
        // The sizes the first pass added up; data beyond them is refused.
        const std::uintmax_t declared =
            archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 ? std::uintmax_t(archive_entry_size(entry)) : 0;
        // Each relative entry path is rewritten to lie under the target folder.
        archive_entry_set_pathname(entry, (target / name).c_str());
        // Keeps only the permission bits, which drops setuid, setgid and sticky bits.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            *error = archive_error_string(out.get()) ? archive_error_string(out.get()) : "cannot write " + name;
            return false;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int d = ARCHIVE_OK;
        while ((d = archive_read_data_block(in.a, &block, &size, &offset)) == ARCHIVE_OK) {
            written += size;
            // Each block must stay inside the entry's declared size, and the running total stays
            // under the limit. For example, a 10-byte entry given a block of 4 bytes at offset 8
            // reaches 12 and is refused.
            if (offset < 0 || std::uintmax_t(offset) + size > declared || written > maxUnpackedBytes) {
                *error = "entry holds more than it declares: " + name;
                return false;
            }
            if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
                *error = "cannot write " + name;
                return false;
            }
        }
        if (d != ARCHIVE_EOF) {
            *error = in.error(("cannot read " + name).c_str());
            return false;
        }
        // Completes the entry on disk, for example its metadata, before the next header is read.
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            *error = "cannot finish " + name;
            return false;
        }
    }
    if (r != ARCHIVE_EOF) {
        *error = in.error("unreadable archive");
        return false;
    }
    // A failed close also fails the unpack. On any failure, what was already written stays under
    // the target for the caller to remove.
    return archive_write_close(out.get()) == ARCHIVE_OK;
}

bool isApplicationBundle(const fs::path& bundle, const std::string& identifier) {
    std::error_code ec;
    // The bundle, Contents and Contents/MacOS must all be real folders; a link to a folder reads
    // as a link and fails.
    for (const fs::path& folder : {bundle, bundle / "Contents", bundle / "Contents" / "MacOS"}) {
        if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return false;
    }
    const platform::Bundle b(bundle);
    if (!b.isValid() || b.bundleIdentifier() != identifier) return false;
    const fs::path executable = b.executablePath();
    // The executable must sit directly in Contents/MacOS, so an executable path pointing elsewhere
    // is refused.
    if (executable.empty() || executable.parent_path() != bundle / "Contents" / "MacOS") return false;
    struct stat st {};
    // lstat does not follow links, so the executable itself must be a regular file with the
    // owner's execute bit set.
    return ::lstat(executable.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

bool exchangePaths(const fs::path& a, const fs::path& b, std::string* error) {
    // RENAME_EXCHANGE swaps both names atomically and needs both paths to exist; nothing is moved
    // when it fails.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (error) *error = std::strerror(errno);
    return false;
}

bool removeItem(const fs::path& path) {
    // The path is made absolute and normalised before its parent folders are opened, so relative
    // input and dot parts resolve first.
    engine::ParentFolders folders = engine::openParentFolders(fs::absolute(path).lexically_normal().string());
    // A parent that does not exist counts as success, since the item is then already absent; any
    // other error fails.
    if (!folders.parent.valid()) return folders.error == ENOENT;
    const engine::WalkMount mount = engine::walkMount(folders.parent.get(), folders.name);
    int firstError = 0;
    return engine::removeTree(folders.parent.get(), folders.name, mount, nullptr, &firstError);
}

bool copyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // Refuses an existing target, including a dangling link, rather than copying into it.
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) return false;
    // Links inside the tree are copied as links rather than followed.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) return true;
    // A failed copy removes what was partly copied, so the target is left absent again.
    removeItem(to);
    return false;
}

}  // namespace renquill
