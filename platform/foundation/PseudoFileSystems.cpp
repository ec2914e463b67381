#include "PseudoFileSystems.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

struct PseudoFileSystem {
    std::string_view name;   // the mount table's type
    unsigned long magic;     // statfs f_type; 0 where a walk does not tell it by number
    bool holdsUserFiles;     // memory or layered: no volume, but a walk enters it
};

constexpr std::array<PseudoFileSystem, 28> kPseudo = {{
    {"proc", 0x9fa0UL, false},
    {"sysfs", 0x62656572UL, false},
    {"tmpfs", 0x01021994UL, true},
    {"devtmpfs", 0, false},  // statfs reports it as tmpfs
    {"devpts", 0x1cd1UL, false},
    {"cgroup", 0x27e0ebUL, false},
    {"cgroup2", 0x63677270UL, false},
    {"overlay", 0x794c7630UL, true},
    {"aufs", 0x61756673UL, true},
    {"mqueue", 0x19800202UL, false},
    {"securityfs", 0x73636673UL, false},
    {"debugfs", 0x64626720UL, false},
    {"tracefs", 0x74726163UL, false},
    {"pstore", 0x6165676cUL, false},
    {"bpf", 0xcafe4a11UL, false},
    {"hugetlbfs", 0x958458f6UL, false},
    {"configfs", 0x62656570UL, false},
    {"fusectl", 0x65735543UL, false},
    {"autofs", 0x0187UL, false},
    {"binfmt_misc", 0x42494e4dUL, false},
    {"ramfs", 0x858458f6UL, true},
    {"nsfs", 0x6e736673UL, false},
    {"efivarfs", 0xde5e81e4UL, false},
    {"rpc_pipefs", 0, false},
    {"selinuxfs", 0xf97cff8cUL, false},
    {"fuse.gvfsd-fuse", 0, false},  // every FUSE mount shares one number
    {"fuse.portal", 0, false},
    {"nfsd", 0, false},
}};

}  // namespace

bool isPseudoFileSystem(std::string_view fsType) {
    return std::any_of(kPseudo.begin(), kPseudo.end(), [&](const PseudoFileSystem& fs) { return fs.name == fsType; });
}

bool isPseudoFileSystemType(long type) {
    const unsigned long magic = static_cast<unsigned long>(type) & 0xffffffffUL;
    if (magic == 0) return false;
    return std::any_of(kPseudo.begin(), kPseudo.end(),
                       [&](const PseudoFileSystem& fs) { return !fs.holdsUserFiles && fs.magic == magic; });
}

}  // namespace platform
