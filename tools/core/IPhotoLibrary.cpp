/*
 * Finds and checks paths inside an iPhoto library, reads its version and turns its edit data into
 * category texts. databasePath and fileInside both go through isInsideFolder, which compares fully
 * resolved path components with the canonical library folder. A link or stored path that ends up
 * outside is therefore refused, and those cases are logged. iPhotoInteger is the number reader
 * behind the version test.
 */
#include "IPhotoLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "Log.h"

namespace ostrelle {

namespace fs = std::filesystem;

bool isInsideFolder(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    // The folder must exist for canonical, while the path may not exist for weakly_canonical. Any
    // resolution error counts as outside.
    const fs::path base = fs::canonical(folder, ec);
    if (ec) return false;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin();
    auto r = resolved.begin();
    // The test compares whole components, so "/a/lib" does not contain "/a/library" even though it
    // is a string prefix of it.
    for (; b != base.end(); ++b, ++r) {
        if (r == resolved.end() || *r != *b) return false;
    }
    return true;
}

std::optional<fs::path> IPhotoLibrary::databasePath() const {
    const fs::path link = databaseLink();
    struct stat st {};
    if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    // For a link, st_size is the destination's length. The extra 256 bytes let a destination that
    // grew since lstat show up as filling the buffer, which is then refused as possibly cut short.
    std::string destination(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    const ssize_t length = ::readlink(link.c_str(), destination.data(), destination.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= destination.size()) return std::nullopt;
    destination.resize(static_cast<std::size_t>(length));
    // length > 0 guarantees the string is not empty here.
    if (destination.front() == '/') {
        platform::NSLogf("iPhoto: refused the database link of %s: absolute destination", folder().c_str());
        return std::nullopt;
    }
    // A relative destination is read from the link's own "Database" folder.
    const fs::path database = link.parent_path().string() + "/" + destination;
    if (!isInsideFolder(database, folder())) {
        platform::NSLogf("iPhoto: refused the database link of %s: it leads out of the library", folder().c_str());
        return std::nullopt;
    }
    std::error_code ec;
    // is_regular_file follows links; a missing or non-regular target gives nothing.
    if (!fs::is_regular_file(database, ec)) return std::nullopt;
    return database;
}

std::optional<fs::path> IPhotoLibrary::fileInside(const std::string& path) const {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    // canonical needs the file to exist; a missing file sets ec and gives nothing.
    const fs::path resolved = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(resolved, ec)) return std::nullopt;
    if (!isInsideFolder(resolved, folder())) {
        platform::NSLogf("iPhoto: refused %s: outside the library", path.c_str());
        return std::nullopt;
    }
    return resolved;
}

bool IPhotoLibrary::correctMovedPaths(std::string& imagePath, std::string& originalPath) const {
    if (name.empty()) return false;
    // The first occurrence of the name is used. The bound check keeps substr on originalPath from
    // throwing. Both paths are cut at the same offset, so the original path must share the image
    // path's prefix up to there. Example: name "iPhoto Library" in "/Volumes/Old/iPhoto
    // Library/Masters/a.jpg" becomes location + "iPhoto Library/Masters/a.jpg".
    const std::size_t p = imagePath.find(name);
    if (p == std::string::npos || p > originalPath.size()) return false;
    imagePath = location + imagePath.substr(p);
    originalPath = location + originalPath.substr(p);
    return true;
}

std::int64_t iPhotoInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // The value saturates instead of overflowing: a too-long run of digits returns INT64_MAX,
        // or INT64_MIN with a minus sign. "  -42x" reads -42.
        if (value > (INT64_MAX - 9) / 10) return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

bool libraryVersionIsOld(const platform::PlistValue& info) {
    const platform::PlistValue* version = info.find("CFBundleShortVersionString");
    if (!version || !version->isString()) return false;
    const std::string text = version->toString();
    const std::size_t dot = text.find('.');
    // With no dot, substr(0, npos) takes the whole text. Examples: "9.5.1" gives 9 and 5, which is
    // old; "9.6" and "10" are not old.
    const std::int64_t major = iPhotoInteger(text.substr(0, dot));
    std::int64_t minor = 0;
    if (dot != std::string::npos) {
        const std::string rest = text.substr(dot + 1);
        minor = iPhotoInteger(rest.substr(0, rest.find('.')));
    }
    return major < 9 || (major == 9 && minor <= 5);
}

std::string getOpNameForAdjIndex(const std::string& adjIndex) {
    // The value may be written as a decimal number; it is truncated.
    char* end = nullptr;
    const double number = std::strtod(adjIndex.c_str(), &end);
    std::uint64_t kind = 0;
    // strtod accepts "2100000.7", which is truncated to 2100000. Text that is not a number, zero,
    // negative or NaN leaves kind 0 and so gives "Enhanced". The 1.8e19 bound keeps the cast
    // within uint64_t range.
    if (end != adjIndex.c_str() && std::isfinite(number) && number > 0 && number < 1.8e19)
        kind = static_cast<std::uint64_t>(number);
    if (kind == 2100000) return "Fixed Red Eye";
    if (kind == 6000000 || kind == 7000000) return "Cropped";
    return "Enhanced";
}

std::string getCategoryName(const std::string& editList) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= editList.size()) {
        std::size_t end = editList.find(';', start);
        if (end == std::string::npos) end = editList.size();
        const std::string part = editList.substr(start, end - start);
        // Empty parts, such as the one before a leading ";", are skipped, and each repeat keeps
        // its first place. ";Cropped;enhanced;Cropped" gives "Cropped, enhanced".
        if (!part.empty() && std::find(names.begin(), names.end(), part) == names.end()) names.push_back(part);
        start = end + 1;
    }
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // The sort is stable, so names that differ only in case keep the order they were first seen
    // in.
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    std::string joined;
    for (const std::string& n : names) {
        if (!joined.empty()) joined.append(", ");
        joined.append(n);
    }
    return joined;
}

int getIndexForString(const std::string& text, const std::vector<std::string>& array) {
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i] == text) return static_cast<int>(i);
    return -1;
}

}  // namespace ostrelle
