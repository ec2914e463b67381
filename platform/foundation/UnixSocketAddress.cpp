/*
 * Fills a Unix socket address from a path, and names a path that would not fit through an opened
 * descriptor of its folder. The destructor closes that descriptor.
 */
#include "UnixSocketAddress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

UnixSocketAddress::UnixSocketAddress(const std::filesystem::path& path) {
    address_.sun_family = AF_UNIX;
    std::string text = path.string();
    // The fallback is needed only when the text leaves no room for the closing NUL, and only when
    // there is a folder to open.
    if (text.size() >= sizeof address_.sun_path && path.has_parent_path()) {
        folder_ = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) {
            error_ = errno;
            return;
        }
        text = "/proc/self/fd/" + std::to_string(folder_) + "/" + path.filename().string();
    }
    if (text.empty() || text.size() >= sizeof address_.sun_path) {
        error_ = ENAMETOOLONG;
        return;
    }
    // The size + 1 bytes copy the NUL as well; the check above keeps room for it.
    std::memcpy(address_.sun_path, text.c_str(), text.size() + 1);
}

UnixSocketAddress::~UnixSocketAddress() {
    if (folder_ >= 0) {
        // Closing must not change the errno a caller may still read.
        const int saved = errno;
        ::close(folder_);
        errno = saved;
    }
}

}  // namespace platform
