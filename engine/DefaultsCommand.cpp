/*
 * Implements the bundled defaults command. runDefaultsCommand picks delete, write or -dict-add
 * from the argument count and words. Each handler loads the domain's plist into a Domain, edits
 * its root dictionary and saves it. loadDomain vets the name and the file type before reading, and
 * records the format so that save writes the file back the same way. save refuses before any write
 * when the Library check objects.
 */
#include "DefaultsCommand.h"

#include <fstream>
#include <optional>
#include <sys/stat.h>

#include "BundleIdentifier.h"
#include "Paths.h"
#include "PlistValue.h"

namespace engine {

namespace {

using platform::PlistDict;
using platform::PlistFormat;
using platform::PlistValue;

constexpr const char* kUsage =
    "usage: defaults delete <domain> <key>\n"
    "       defaults write <domain> <key> <string>\n"
    "       defaults write <domain> <key> -dict-add <key> <string> [...]\n";

// Status 1 with no output; the message goes to the error text with a newline added.
DefaultsOutcome refused(std::string message) { return {1, {}, std::move(message) + "\n"}; }

struct Domain {
    std::filesystem::path file;
    bool exists = false;
    PlistFormat format = PlistFormat::Binary;
    PlistValue root = PlistValue(PlistDict{});
};

// Reads the domain's file; an error text when it may not be used.
std::optional<std::string> loadDomain(const std::string& name, Domain& domain) {
    if (!isPlainBundleIdentifier(name)) return "Rejected domain name (" + name + ")";
    domain.file = preferencesFileOf(name);
    struct stat st {};
    // Any lstat failure counts as a new domain: the Domain keeps its empty dictionary and binary
    // format, and exists stays false.
    if (::lstat(domain.file.c_str(), &st) != 0) return std::nullopt;  // a new domain
    // lstat does not follow a link, so a link in the file's place is refused here as well.
    if (!S_ISREG(st.st_mode)) return "Domain (" + name + ") is not a regular file; defaults have not been changed.";
    std::ifstream in(domain.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto value = platform::plistFromBytes(bytes);
    if (!value || !value->isDict())
        return "Domain (" + name + ") could not be read; defaults have not been changed.";
    domain.exists = true;
    // A file starting with "bplist" is written back as binary; anything else that parsed is
    // written back as XML.
    domain.format = bytes.rfind("bplist", 0) == 0 ? PlistFormat::Binary : PlistFormat::Xml;
    domain.root = *value;
    return std::nullopt;
}

DefaultsOutcome save(const Domain& domain) {
    // Nor a folder in a Library that has moved since it was resolved.
    if (const std::string refusal = platform::libraryWriteRefusal(); !refusal.empty())
        return refused("Could not write domain " + domain.file.string() + ": " + refusal);
    std::error_code ec;
    std::filesystem::create_directories(domain.file.parent_path(), ec);
    platform::PlistError error;
    if (!platform::plistToFile(domain.root, domain.file, domain.format, &error))
        return refused("Could not write domain " + domain.file.string() + ": " + error.message);
    return {};
}

DefaultsOutcome deleteKey(const std::string& name, const std::string& key) {
    Domain domain;
    if (auto problem = loadDomain(name, domain)) return refused(*problem);
    PlistDict* dict = domain.root.dict();
    // Deleting from a domain that has no file is refused, so no file is created.
    if (!domain.exists || !dict)
        return refused("Domain (" + name + ") not found.\nDefaults have not been changed.");
    if (dict->erase(key) == 0)
        return refused("Domain (" + name + ") key (" + key + ") not found.\nDefaults have not been changed.");
    return save(domain);
}

DefaultsOutcome writeString(const std::string& name, const std::string& key, const std::string& value) {
    Domain domain;
    if (auto problem = loadDomain(name, domain)) return refused(*problem);
    (*domain.root.dict())[key] = PlistValue(value);
    return save(domain);
}

DefaultsOutcome addToDictionary(const std::string& name, const std::string& key,
                                const std::vector<std::string>& pairs) {
    Domain domain;
    if (auto problem = loadDomain(name, domain)) return refused(*problem);
    PlistDict& root = *domain.root.dict();
    PlistValue& target = root[key];
    // A key not yet set reads as null and becomes an empty dictionary; any other value that is not
    // a dictionary is refused.
    if (target.isNull()) target = PlistValue(PlistDict{});
    if (!target.isDict())
        return refused("Value for key " + key + " is not a dictionary; defaults have not been changed.");
    // Takes the pairs two at a time; the caller passes an even count.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) (*target.dict())[pairs[i]] = PlistValue(pairs[i + 1]);
    return save(domain);
}

}  // namespace

std::filesystem::path preferencesFileOf(const std::string& domain) {
    return platform::preferencesDirectory() / (domain + ".plist");
}

DefaultsOutcome runDefaultsCommand(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "delete") return deleteKey(args[1], args[2]);
    // "write d k -dict-add" with nothing after it falls through to the usage text.
    if (args.size() == 4 && args[0] == "write" && args[3] != "-dict-add") return writeString(args[1], args[2], args[3]);
    // An even count of six or more means at least one key and string follow -dict-add.
    if (args.size() >= 6 && args.size() % 2 == 0 && args[0] == "write" && args[3] == "-dict-add")
        return addToDictionary(args[1], args[2], std::vector<std::string>(args.begin() + 4, args.end()));
    return {1, {}, kUsage};
}

}  // namespace engine
