#pragma once
// The update server's settings, kept in one place for the main application's
// update check and for the updater: the address file "URLs.dat" (a keyed
// archive of a dictionary of strings) and the addresses built from it.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace platform {

// Keys of "URLs.dat".
inline constexpr const char* kURLsFolderURL = "folder URL";
inline constexpr const char* kURLsFolderName = "folder name";
inline constexpr const char* kURLsDatVersion = "dat version";
inline constexpr const char* kURLsSupportLink = "support link";

// The values the application ships with (its own "URLs.dat" holds the same).
inline constexpr const char* kDefaultUpdateFolderURL = "https://updates.zelvanesoftware.com/";
inline constexpr const char* kDefaultUpdateFolderName = "Ostrelle";
// The maker's web site; its home page is the root path.
inline constexpr const char* kMakerSite = "https://www.zelvanesoftware.com";

// The key that signs the update archives: a raw 32-byte Ed25519 public key,
// base64. The updater verifies the archive's detached signature, published
// beside it under the archive's address followed by kUpdateSignatureSuffix,
// before anything in it is unpacked.
inline constexpr const char* kUpdateSigningPublicKey = "MjLqtYGrjg6Ey2TiN9uZnatuTcaBEyEl2RdEN2i1Zxo=";
inline constexpr const char* kUpdateSignatureSuffix = ".sig";

using URLsDictionary = std::map<std::string, std::string>;

// Reads "URLs.dat" bytes: a keyed archive whose root is a dictionary with
// string values only. Anything else (not an archive, another root, a value of
// another type) gives nothing.
std::optional<URLsDictionary> decodeURLsDat(const std::string& bytes);
std::optional<URLsDictionary> readURLsDat(const std::filesystem::path& file);
// Writes the dictionary as a keyed archive, whole, over `file`.
bool writeURLsDat(const URLsDictionary& urls, const std::filesystem::path& file);

// The value of a key, or "" when missing.
std::string urlsValue(const URLsDictionary& urls, const char* key);

// The update folder's address: "folder URL" followed directly by "folder
// name", every blank written as "%20". Nothing when either is missing or
// empty, or when the result is not an address the fetcher may use (HTTPS).
std::optional<std::string> updateBaseAddress(const URLsDictionary& urls);

}  // namespace platform
