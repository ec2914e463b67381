#include "AttributeKeeping.h"

#include <fcntl.h>
#include <string>
#include <string_view>
#include <linux/limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "NoFollowWalk.h"

namespace engine {

namespace {

// Whether the ext4 file system holding `fd` has a journal: its sysfs folder
// (named after its device) says "<none>" for the journal's task when it has
// none. Where that cannot be read, it is taken to have one, as ext4 has by
// default.
bool ext4HasJournal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return true;
    char link[PATH_MAX];
    const std::string device =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    const ssize_t length = ::readlink(device.c_str(), link, sizeof link - 1);
    if (length <= 0) return true;
    const std::string target(link, static_cast<size_t>(length));
    const std::string name = target.substr(target.find_last_of('/') + 1);
    Fd task(::open(("/sys/fs/ext4/" + name + "/journal_task").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!task.valid()) return true;
    char text[32] = {};
    const ssize_t got = ::read(task.get(), text, sizeof text - 1);
    return got <= 0 || std::string_view(text, static_cast<size_t>(got)).rfind("<none>", 0) != 0;
}

}  // namespace

AttributeKeeping attributeKeepingOf(int fd) {
    AttributeKeeping keeping;
    struct statfs volume {};
    if (::fstatfs(fd, &volume) != 0) return keeping;
    keeping.blockSize = static_cast<std::uint64_t>(volume.f_bsize);
    switch (static_cast<unsigned long>(volume.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 as well
        keeping.apart = AttributeKeeping::Apart::LargeValues;
        keeping.journalled = ext4HasJournal(fd);
        break;
    case XFS_SUPER_MAGIC:
        // A value set again reaches the log; its place on the disk is written
        // only later, and a file removed before then keeps the old value there.
        keeping.apart = AttributeKeeping::Apart::Every;
        keeping.journalled = true;
        // But a value whose entry takes three quarters of an attribute block
        // (a file system block) or more is written to blocks of its own,
        // straight to the disk.
        keeping.ownBlocksFrom = keeping.blockSize / 4 * 3;
        break;
    case BTRFS_SUPER_MAGIC:
        keeping.apart = AttributeKeeping::Apart::Every;
        break;
    default:
        break;
    }
    return keeping;
}

}  // namespace engine
