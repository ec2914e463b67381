#pragma once
// The one list of file systems that are no user volume, kept here so the
// volume lists (by the mount table's type name) and the folder walks (by the
// number statfs gives) cannot drift apart.
//
// Two kinds are on it. Kernel views (proc, sysfs, cgroup, ...) hold no user
// files: nothing lists them and no walk enters them. Memory and layered file
// systems (tmpfs, ramfs, overlay, aufs) are no drive of their own, so the
// volume lists leave them out; but /tmp and a container's root hold real user
// files, so a walk that meets one goes in.
//
// No state: safe on any thread.
#include <string_view>

namespace platform {

// True for a mount-table type that is no user volume: kernel views and
// memory or layered file systems alike.
bool isPseudoFileSystem(std::string_view fsType);

// True for a statfs f_type of a kernel view, which a walk must not enter.
// Memory and layered file systems are false: they can hold user files.
bool isPseudoFileSystemType(long type);

}  // namespace platform
