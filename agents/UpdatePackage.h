#pragma once
// The checks and file work of installing a downloaded update: the archive's
// detached signature, unpacking it into a folder of our own, the test that
// what came out is the main application, and swapping a staged bundle with
// the installed one in a single step. Any thread; no widgets.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "NoFollowWalk.h"

namespace renquill {

// Unpacking stops past this many bytes in all: far more than a real bundle
// holds, far less than a disk.
inline constexpr std::uintmax_t kMaxUnpackedBytes = std::uintmax_t(2) << 30;
// Nor does an archive of more entries than this unpack: a bundle holds a few
// thousand, while a flood of empty entries costs a file each and no bytes.
inline constexpr std::uintmax_t kMaxUnpackedEntries = 100000;
// The largest archive read for the check.
inline constexpr std::uintmax_t kMaxArchiveBytes = std::uintmax_t(1) << 30;

// Opens the downloaded archive, refusing a link and anything but a regular
// file (a FIFO in its place answers at once instead of waiting for a writer).
// An invalid Fd and `error` set when refused.
engine::Fd openArchive(const std::filesystem::path& archive, std::string* error);

// The bytes of the whole open file, read once, when `signature` (64 raw
// bytes) is a valid Ed25519 signature of exactly these bytes with the public
// key (32 raw bytes, base64). Those bytes, and only they, are what may be
// unpacked: the file may be changed or replaced after the check. A file
// larger than `maxBytes`, a key or signature of another length, or an
// unreadable file answer nothing.
std::optional<std::vector<unsigned char>> readVerifiedArchive(int archiveFd, const std::string& signature,
                                                              const std::string& publicKeyBase64,
                                                              std::uintmax_t maxBytes = kMaxArchiveBytes);

// Unpacks the zip archive held in `archive` into the existing, empty folder
// `target`. Only plain files and folders are taken: an entry that is a link,
// a device or anything else, or whose path is absolute or climbs out of the
// target (".."), or entries whose declared sizes add up past
// `maxUnpackedBytes`, or more entries than `maxEntries`, fail the whole
// unpack before anything of it is written. An entry that turns out larger
// than it declared stops the unpack where it is (the caller removes the
// target). Modes keep their permission bits without set-id bits. `error`
// gets the reason.
bool unpackArchive(const std::vector<unsigned char>& archive, const std::filesystem::path& target,
                   std::string* error, std::uintmax_t maxUnpackedBytes = kMaxUnpackedBytes,
                   std::uintmax_t maxEntries = kMaxUnpackedEntries);

// Whether `bundle` is an application bundle with this identifier and its
// executable, a regular file, in place (nothing followed through a link).
bool isApplicationBundle(const std::filesystem::path& bundle, const std::string& identifier);

// Exchanges two existing entries of one file system in one step, so neither
// path is ever missing. `error` gets the reason when it fails.
bool exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b, std::string* error);

// Removes a file or folder tree without following links and without leaving
// its file system; true when nothing is left at the path.
bool removeItem(const std::filesystem::path& path);

// Copies a folder tree to a path that does not exist yet (links are copied as
// links); false and nothing left behind when it fails.
bool copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace renquill
