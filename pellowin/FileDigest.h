#pragma once
// The MD5 digest of a file's whole contents, as 32 lower-case hexadecimal
// characters, and the cheaper hashes that tell files apart before it. Safe on
// any thread; each call uses its own state.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "ScannedFile.h"

namespace pellowin {

class FileDigest {
public:
    // Bytes asked for per read.
    static constexpr std::size_t kReadSize = 256 * 1024;

    // Digests the regular file at `file.path` (a final link is not followed)
    // when it is still the file the walk saw (same device and inode). Every
    // byte up to the size it has when opened must be read; a file that cannot
    // be opened or read to that end, or an abort, gives no digest. Bytes read
    // are added to `bytesRead` as they come. On success `file.identity` is
    // refreshed from the opened file (size and modification time digested).
    static std::optional<std::string> md5ForFile(ScannedFile& file, const std::atomic<bool>& abort,
                                                 std::atomic<std::uint64_t>& bytesRead);

    // The same digest as its 16 bytes, and those bytes as its text.
    using Md5 = std::array<unsigned char, 16>;
    static std::optional<Md5> md5BytesForFile(ScannedFile& file, const std::atomic<bool>& abort,
                                              std::atomic<std::uint64_t>& bytesRead);
    static std::string hexText(const Md5& digest);

    // A 64-bit hash of the first `length` bytes of the regular file at
    // `file.path` (a final link is not followed) when it is still the file
    // the walk saw. Nothing when it cannot be opened or holds fewer bytes.
    // Two files whose hashes differ differ in those bytes; equal hashes say
    // nothing for sure.
    static std::optional<std::uint64_t> prefixHash(const ScannedFile& file, std::size_t length);
    // The same for the `length` bytes from `offset` on.
    static std::optional<std::uint64_t> sampleHash(const ScannedFile& file, std::uint64_t offset, std::size_t length);

    // A 64-bit hash (XXH3) of the whole contents of the regular file at
    // `file.path` (a final link is not followed) when it is still the file
    // the walk saw: every byte up to the size it has when opened, or nothing
    // (unreadable, an early end, an abort). It reads many times faster than
    // MD5 digests: files whose hashes differ differ, so only files that share
    // one need their MD5.
    static std::optional<std::uint64_t> fastHashForFile(const ScannedFile& file, const std::atomic<bool>& abort);

    // The digest of a byte string (for tests and small checks).
    static std::string md5ForBytes(const std::string& bytes);
};

}  // namespace pellowin
