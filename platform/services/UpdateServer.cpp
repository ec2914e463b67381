/*
 * Reads and writes the address file through the keyed-archive helpers and builds the update
 * folder's address from its values. Both readers end in one check that accepts only a dictionary
 * root whose values are all strings.
 */
#include "UpdateServer.h"

#include "KeyedArchive.h"
#include "UrlFetcher.h"

namespace platform {

namespace {

std::optional<URLsDictionary> fromArchive(const std::optional<PlistValue>& root) {
    if (!root || !root->isDict()) return std::nullopt;
    URLsDictionary urls;
    for (const auto& [key, value] : *root->dict()) {
        // One non-string value rejects the whole file; that key is not dropped on its own.
        if (!value.isString()) return std::nullopt;
        urls[key] = value.toString();
    }
    return urls;
}

}  // namespace

std::optional<URLsDictionary> decodeURLsDat(const std::string& bytes) {
    // Empty bytes give nothing without calling the unarchiver.
    if (bytes.empty()) return std::nullopt;
    return fromArchive(unarchiveFromBytes(bytes));
}

std::optional<URLsDictionary> readURLsDat(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    // An address file is a few hundred bytes.
    if (std::filesystem::file_size(file, ec) > (1u << 20) || ec) return std::nullopt;
    return fromArchive(unarchiveFromFile(file));
}

bool writeURLsDat(const URLsDictionary& urls, const std::filesystem::path& file) {
    PlistDict dict;
    for (const auto& [key, value] : urls) dict[key] = value;
    return archiveToFile(PlistValue(std::move(dict)), file);
}

std::string urlsValue(const URLsDictionary& urls, const char* key) {
    auto it = urls.find(key);
    return it == urls.end() ? std::string() : it->second;
}

std::optional<std::string> updateBaseAddress(const URLsDictionary& urls) {
    const std::string folderURL = urlsValue(urls, kURLsFolderURL);
    const std::string folderName = urlsValue(urls, kURLsFolderName);
    if (folderURL.empty() || folderName.empty()) return std::nullopt;
    std::string base;
    for (char c : folderURL + folderName) {
        if (c == ' ')
            base += "%20";
        else
            base += c;
    }
    // A plain-HTTP folder URL gives nothing unless the fetcher's test switch is on.
    if (!UrlFetcher::isAllowedAddress(base)) return std::nullopt;
    return base;
}

}  // namespace platform
