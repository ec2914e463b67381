#pragma once
// The address of a Unix socket at a path, however deep the path lies. A path
// longer than a socket address holds is named through an open descriptor of
// its folder ("/proc/self/fd/N/name"), which the kernel resolves like the full
// path; the descriptor stays open as long as the address lives. A path is
// never shortened: where even that does not fit, the address is not valid.
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>

namespace platform {

class UnixSocketAddress {
public:
    explicit UnixSocketAddress(const std::filesystem::path& path);
    ~UnixSocketAddress();
    UnixSocketAddress(const UnixSocketAddress&) = delete;
    UnixSocketAddress& operator=(const UnixSocketAddress&) = delete;

    // False with the reason in error(): ENAMETOOLONG, or why the folder
    // would not open.
    explicit operator bool() const { return error_ == 0; }
    int error() const { return error_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    static constexpr socklen_t size() { return sizeof(sockaddr_un); }

private:
    sockaddr_un address_{};
    int folder_ = -1;
    int error_ = 0;
};

}  // namespace platform
