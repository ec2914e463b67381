/*
 * Hashes the contents of scanned files, but only while each path still names the regular file the
 * walk saw, matched by device and inode. Whole-file hashes stream the file in kReadSize pieces
 * through readWhole, either into XXH3 or into MD5 via OpenSSL. prefixHash and sampleHash read one
 * exact byte range with pread. Hashing state and read buffers are thread-local, so concurrent
 * calls on different threads share nothing. A successful MD5 also refreshes the file's identity
 * from the descriptor it read.
 */
#include "FileDigest.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

#include "SizeOnDisk.h"

namespace pellowin {

namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// Writes two characters per byte, high nibble first: a byte 0xa5 becomes "a5", and 16 bytes become
// 32 characters.
std::string hexOf(const unsigned char* digest, unsigned length) {
    static const char kHex[] = "0123456789abcdef";
    std::string text(length * 2, '0');
    for (unsigned i = 0; i < length; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return text;
}

// MD5 looked up once: starting a digest from the built-in description looks
// the algorithm up again every time, which costs as much as digesting a
// small file.
const EVP_MD* md5Algorithm() {
    // A function-local static is set up once, even with several threads calling, and nothing here
    // frees it, so it lasts the program's life.
    static const EVP_MD* const fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched != nullptr ? fetched : EVP_md5();
}

// One MD5 context per thread, started afresh for every file.
EVP_MD_CTX* threadContext() {
    // The context is freed by ContextFree when its thread ends; it is null when allocation fails,
    // and the caller checks for that.
    thread_local Context ctx(EVP_MD_CTX_new());
    return ctx.get();
}

// Closes the descriptor on every return after a successful open.
class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() { close(fd_); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int fd_;
};

// The regular file at `file.path`, opened for reading when it is still the
// file the walk saw (same device and inode); -1 otherwise.
int openScanned(const ScannedFile& file, struct stat& st) {
    // O_NOFOLLOW makes a final link fail to open, and O_NONBLOCK keeps a FIFO swapped in at the
    // path from blocking the open; the S_ISREG test below then rejects it.
    const int fd = open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == file.identity.device &&
        st.st_ino == file.identity.inode)
        return fd;
    close(fd);
    return -1;
}

// Reads the file open on `fd` from its start to `size`, handing each piece
// read to `take` (false stops the read). False when the read stopped early:
// an error, an early end, an abort or `take` said so.
template <typename Take>
bool readWhole(int fd, std::uint64_t size, const std::atomic<bool>& abort, Take take) {
    // One read takes a smaller file whole: no hint needed.
    if (size > FileDigest::kReadSize) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Allocated once per thread and reused for every file that thread reads.
    thread_local std::vector<unsigned char> buffer(FileDigest::kReadSize);
    std::uint64_t done = 0;
    // The size comes from fstat at open, so bytes appended later are not read.
    while (done < size) {
        if (abort.load(std::memory_order_relaxed)) return false;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(FileDigest::kReadSize, size - done));
        const ssize_t got = read(fd, buffer.data(), want);
        if (got < 0 && errno == EINTR) continue;
        // A return of 0 before the size is reached means the file shrank, so the read fails.
        if (got <= 0) return false;
        if (!take(buffer.data(), static_cast<std::size_t>(got))) return false;
        done += static_cast<std::uint64_t>(got);
    }
    // An abort that arrives after the last piece still counts as a failure.
    return !abort.load(std::memory_order_relaxed);
}

struct HashStateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

}  // namespace

std::optional<std::uint64_t> FileDigest::fastHashForFile(const ScannedFile& file, const std::atomic<bool>& abort) {
    struct stat st {};
    const int fd = openScanned(file, st);
    if (fd < 0) return std::nullopt;
    FileCloser closer(fd);
    thread_local std::unique_ptr<XXH3_state_t, HashStateFree> state(XXH3_createState());
    // The per-thread state is reset for each file; null when XXH3_createState failed.
    if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) return std::nullopt;
    const bool whole = readWhole(fd, static_cast<std::uint64_t>(st.st_size), abort,
                                 [&](const unsigned char* bytes, std::size_t length) {
                                     return XXH3_64bits_update(state.get(), bytes, length) == XXH_OK;
                                 });
    if (!whole) return std::nullopt;
    return XXH3_64bits_digest(state.get());
}

std::optional<std::uint64_t> FileDigest::prefixHash(const ScannedFile& file, std::size_t length) {
    return sampleHash(file, 0, length);
}

std::optional<std::uint64_t> FileDigest::sampleHash(const ScannedFile& file, std::uint64_t offset,
                                                    std::size_t length) {
    struct stat st {};
    const int fd = openScanned(file, st);
    if (fd < 0) return std::nullopt;
    FileCloser closer(fd);
    thread_local std::vector<char> buffer;
    // The buffer only grows, so a thread keeps its largest length.
    if (buffer.size() < length) buffer.resize(length);
    std::size_t done = 0;
    while (done < length) {
        // pread uses its own offset, so no file position needs seeking.
        const ssize_t got = pread(fd, buffer.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // A file with fewer than offset plus length bytes reaches its end here and gives nothing.
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    // Only the first `length` bytes are hashed, though the buffer may be larger from an earlier
    // call.
    return XXH3_64bits(buffer.data(), length);
}

std::optional<std::string> FileDigest::md5ForFile(ScannedFile& file, const std::atomic<bool>& abort,
                                                  std::atomic<std::uint64_t>& bytesRead) {
    const std::optional<Md5> digest = md5BytesForFile(file, abort, bytesRead);
    if (!digest) return std::nullopt;
    return hexText(*digest);
}

std::string FileDigest::hexText(const Md5& digest) { return hexOf(digest.data(), digest.size()); }

std::optional<FileDigest::Md5> FileDigest::md5BytesForFile(ScannedFile& file, const std::atomic<bool>& abort,
                                                           std::atomic<std::uint64_t>& bytesRead) {
    struct stat st {};
    const int fd = openScanned(file, st);
    if (fd < 0) return std::nullopt;
    FileCloser closer(fd);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    EVP_MD_CTX* ctx = threadContext();
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, md5Algorithm(), nullptr) != 1) return std::nullopt;
    const bool whole = readWhole(fd, size, abort, [&](const unsigned char* bytes, std::size_t length) {
        if (EVP_DigestUpdate(ctx, bytes, length) != 1) return false;
        // Bytes are counted as they are digested, so the progress count includes files that fail
        // later.
        bytesRead.fetch_add(length, std::memory_order_relaxed);
        return true;
    });
    // An error or an early end: the file was not read whole.
    if (!whole) return std::nullopt;

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // Anything but 16 digest bytes gives no result.
    if (EVP_DigestFinal_ex(ctx, digest, &length) != 1 || length != Md5().size()) return std::nullopt;
    // The identity is refreshed from the same fstat that fixed the read size, so the recorded size
    // is exactly the number of bytes digested.
    file.identity.size = size;
    file.identity.sizeOnDisk = platform::sizeOnDisk(st);
    file.identity.mtimeSeconds = st.st_mtim.tv_sec;
    file.identity.mtimeNanoseconds = st.st_mtim.tv_nsec;
    Md5 bytes;
    std::copy(digest, digest + length, bytes.begin());
    return bytes;
}

std::string FileDigest::md5ForBytes(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // The whole string is digested in one call with the shared MD5 algorithm.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, md5Algorithm(), nullptr);
    return hexOf(digest, length);
}

}  // namespace pellowin
