#pragma once
// A Unix socket bound at a path of the test's folder, however deep TMPDIR puts
// that folder: a path longer than a socket address holds is named through an
// open descriptor of its folder.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace testenv {

// bind(2) of `fd` at `path`; its answer (0, or -1 with errno).
inline int bindUnixSocket(int fd, const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string text = path.string();
    int folder = -1;
    if (text.size() >= sizeof address.sun_path) {
        folder = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return -1;
        text = "/proc/self/fd/" + std::to_string(folder) + "/" + path.filename().string();
    }
    int answer = -1;
    if (text.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
        answer = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        errno = ENAMETOOLONG;
    }
    if (folder >= 0) {
        const int error = errno;
        ::close(folder);
        errno = error;
    }
    return answer;
}

}  // namespace testenv
