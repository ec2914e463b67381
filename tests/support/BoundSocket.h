#pragma once
// A Unix socket bound at a path of the test's folder, however deep TMPDIR puts
// that folder: a path longer than a socket address holds is named through an
// open descriptor of its folder.
#include <sys/socket.h>

#include <cerrno>
#include <filesystem>

#include "UnixSocketAddress.h"

namespace testenv {

// bind(2) of `fd` at `path`; its answer (0, or -1 with errno).
inline int bindUnixSocket(int fd, const std::filesystem::path& path) {
    const platform::UnixSocketAddress address(path);
    if (!address) {
        errno = address.error();
        return -1;
    }
    return ::bind(fd, address.get(), address.size());
}

}  // namespace testenv
