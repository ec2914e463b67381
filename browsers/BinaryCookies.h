#pragma once
// The cookie store of the system's shared HTTP cookie storage, kept where the
// Mac keeps it: ~/Library/Cookies/Cookies.binarycookies, in its own binary
// form.
//
//   file    "cook", page count (uint32 BE), each page's size (uint32 BE),
//           the pages, checksum (uint32 BE: for every page the sum of the
//           bytes at its offsets 0, 4, 8, ...), footer 07 17 20 05, then the
//           length (uint32 BE) and bytes of a binary property list holding
//           the accept policy
//   page    00 00 01 00, cookie count (uint32 LE), each record's offset from
//           the page start (uint32 LE), 00 00 00 00, the records
//   record  size, version, flags, has-port, offsets of domain, name, path,
//           value, comment and comment URL from the record start (0: none)
//           (all uint32 LE), expiry and creation (float64 LE, seconds since
//           2001-01-01 00:00:00 UTC), the port (uint16 LE) when there is
//           one, then the NUL-terminated strings
//
// Reading checks every size and offset against the bytes at hand and never
// reads past them; a file that does not hold together is refused whole.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace browsers {

struct BinaryCookie {
    // Flag bits as the store sets them; bits of unknown meaning are kept.
    static constexpr std::uint32_t kSecure = 1u << 0;
    static constexpr std::uint32_t kHTTPOnly = 1u << 2;

    std::string domain;
    std::string name;
    std::string path;
    std::string value;
    std::string comment;     // empty: none
    std::string commentURL;  // empty: none
    std::uint32_t version = 0;
    std::uint32_t flags = 0;
    std::optional<std::uint16_t> port;
    double expires = 0;  // seconds since 2001-01-01 00:00:00 UTC
    double created = 0;

    bool operator==(const BinaryCookie&) const = default;
};

struct BinaryCookiePage {
    std::vector<BinaryCookie> cookies;
    bool operator==(const BinaryCookiePage&) const = default;
};

struct BinaryCookieJar {
    std::vector<BinaryCookiePage> pages;
    // The property list after the footer, kept byte for byte as read. Empty
    // when the file had none; the writer then writes the default policy.
    std::string metadata;
    // Set by the reader: whether the stored checksum matched the pages.
    bool checksumMatches = true;

    std::size_t cookieCount() const;
    // Every cookie in store order (page by page).
    std::vector<BinaryCookie> allCookies() const;
    // Removes every cookie for which `drop` answers true and every page left
    // empty; answers how many cookies went.
    std::size_t removeCookiesIf(const std::function<bool(const BinaryCookie&)>& drop);
};

// The file's bytes read as a cookie jar, or nullopt (with a reason in `error`)
// when they do not hold together: a wrong magic, a size or offset beyond the
// bytes, a string without its terminator. A checksum that does not match is
// not a refusal; it is reported in `checksumMatches`.
std::optional<BinaryCookieJar> parseBinaryCookies(const std::string& bytes, std::string* error = nullptr);

// The jar in the file's form, pages as given. Fails (empty result, reason in
// `error`) when a string holds a NUL or a page would not fit the format's
// 32-bit sizes.
std::optional<std::string> serializeBinaryCookies(const BinaryCookieJar& jar, std::string* error = nullptr);

// Reads a regular file (never through a symbolic link) and parses it.
std::optional<BinaryCookieJar> readBinaryCookiesFile(const std::filesystem::path& file,
                                                     std::string* error = nullptr);
// Serializes and writes whole to a temporary file beside `file`, then renames
// it over `file`.
bool writeBinaryCookiesFile(const std::filesystem::path& file, const BinaryCookieJar& jar,
                            std::string* error = nullptr);

// The jar's cookies with one page per domain, in order of first appearance,
// the way the store groups them.
BinaryCookieJar binaryCookieJarFromCookies(const std::vector<BinaryCookie>& cookies);

// ~/Library/Cookies/Cookies.binarycookies
std::filesystem::path sharedCookieStorageFile();

}  // namespace browsers
