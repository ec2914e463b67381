#pragma once
// Extended attributes for the erase tests: setting them on a file, listing
// what an open file still has, and an access control list in the form the
// kernel takes it.
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testenv {

// Sets the attribute `name` of the file at `path`; nothing when it was set,
// else why the file system here would not.
inline std::optional<std::string> setAttribute(const std::filesystem::path& path, const std::string& name,
                                               const std::string& value) {
    if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0) return std::nullopt;
    return "the file system here does not take " + name + ": " + std::strerror(errno);
}

// The names of the attributes an open file has, in the file system's order.
inline std::vector<std::string> attributesOf(int fd) {
    std::string list(65536, '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    std::vector<std::string> names;
    for (std::size_t at = 0; got > 0 && at < std::size_t(got); at = list.find('\0', at) + 1)
        names.emplace_back(list.c_str() + at);
    return names;
}

// The value of an open file's attribute, or nothing.
inline std::optional<std::string> attributeValue(int fd, const std::string& name) {
    std::string value(65536, '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0) return std::nullopt;
    value.resize(std::size_t(got));
    return value;
}

// An access control list (system.posix_acl_access) in the kernel's form: the
// owner may read and write, one more user (nobody) and the group may read,
// the others nothing.
inline std::string accessControlList() {
    std::string acl;
    auto put16 = [&](std::uint16_t v) { acl.append({char(v & 0xff), char(v >> 8)}); };
    auto put32 = [&](std::uint32_t v) {
        put16(std::uint16_t(v & 0xffff));
        put16(std::uint16_t(v >> 16));
    };
    put32(2);  // the form's version
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    // The owner, a named user, the group, the mask, the others.
    for (const Entry e : {Entry{0x01, 6, ~0u}, Entry{0x02, 4, 65534}, Entry{0x04, 4, ~0u}, Entry{0x10, 4, ~0u},
                          Entry{0x20, 0, ~0u}}) {
        put16(e.tag);
        put16(e.perm);
        put32(e.id);
    }
    return acl;
}

}  // namespace testenv
