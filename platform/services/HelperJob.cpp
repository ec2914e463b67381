/*
 * Implements the shared wire and the job lookup. frame encodes one dictionary as a binary property
 * list behind a 4-byte big-endian length, writeMessage sends those bytes whole, and readMessage
 * reads the header and then exactly that many bytes before parsing them back. receiveAll and
 * sendAll loop over partial transfers and EINTR, so callers only ever see whole messages.
 * connectUnixSocket and bindUnixSocket both go through withAddress, which builds the socket
 * address and reports its failure through errno. The path helpers join a label onto fixed system
 * folders through systemPath.
 */
#include "HelperJob.h"

#include "Paths.h"
#include "UnixSocketAddress.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace helperwire {

namespace {

// A recv of 0 (the peer closed) or any error other than EINTR gives false, even when part of the
// buffer is already filled; readMessage turns that into Closed.
bool receiveAll(int fd, char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Retries after EINTR and after short writes; a send that returns 0 or fails for any other reason
// gives false.
bool sendAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL: a tool (or client) that has gone must not take the
        // whole process down with SIGPIPE.
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string frame(const PlistDict& message) {
    std::string body = plistToBytes(PlistValue(message), PlistFormat::Binary);
    // An empty body means the dictionary could not be written. A body above kMaxMessageBytes would
    // be refused as Malformed by readMessage on the other end, and this check also keeps the
    // uint32 cast below from truncating.
    if (body.empty() || body.size() > kMaxMessageBytes) return {};
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string out;
    out.reserve(4 + body.size());
    // Highest byte first: a 300-byte body gives the header bytes 0x00 0x00 0x01 0x2C.
    out.push_back(static_cast<char>((n >> 24) & 0xFF));
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    out.push_back(static_cast<char>((n >> 8) & 0xFF));
    out.push_back(static_cast<char>(n & 0xFF));
    out += body;
    return out;
}

ReadStatus readMessage(int fd, PlistDict& message) {
    unsigned char header[4];
    if (!receiveAll(fd, reinterpret_cast<char*>(header), sizeof header)) return ReadStatus::Closed;
    const std::uint32_t length = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                                 (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
    // Checked before the body is allocated, so a bad header never makes this reserve more than 1
    // MiB.
    if (length == 0 || length > kMaxMessageBytes) return ReadStatus::Malformed;
    std::string body(length, '\0');
    // A peer that closes partway through the body also gives Closed, not Malformed.
    if (!receiveAll(fd, body.data(), body.size())) return ReadStatus::Closed;
    auto value = plistFromBytes(body);
    if (!value || !value->isDict()) return ReadStatus::Malformed;
    // `message` is only assigned here, so on Closed or Malformed it keeps whatever it held before.
    message = std::move(*value->dict());
    return ReadStatus::Message;
}

bool writeMessage(int fd, const PlistDict& message) {
    std::string bytes = frame(message);
    if (bytes.empty()) return false;
    return sendAll(fd, bytes.data(), bytes.size());
}

namespace {

// Runs `use` with the socket address of `socketPath` (UnixSocketAddress.h);
// -1 with errno set when there is none.
template <typename Use>
int withAddress(const fs::path& socketPath, Use use) {
    const UnixSocketAddress address(socketPath);
    // The address's own error code is put in errno, so callers see an unusable path exactly as
    // they would see a failed connect or bind.
    if (!address) {
        errno = address.error();
        return -1;
    }
    return use(address.get(), address.size());
}

}  // namespace

int connectUnixSocket(const fs::path& socketPath) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int rc = withAddress(socketPath, [fd](const sockaddr* address, socklen_t size) {
        int result;
        do {
            result = ::connect(fd, address, size);
        } while (result < 0 && errno == EINTR);
        return result;
    });
    if (rc < 0) {
        // errno is saved around close, so the caller sees the connect or address failure and not
        // anything close might set.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool bindUnixSocket(int fd, const fs::path& socketPath) {
    return withAddress(socketPath, [fd](const sockaddr* address, socklen_t size) {
               return ::bind(fd, address, size);
           }) == 0;
}

}  // namespace helperwire

// Rejects an empty label, ".", any slash, any ".." and an embedded NUL; "a.b" passes but "a..b" is
// refused, since the ".." test looks anywhere in the text.
bool HelperJob::isPlainLabel(const std::string& label) {
    return !label.empty() && label != "." && label.find('/') == std::string::npos &&
           label.find("..") == std::string::npos && label.find('\0') == std::string::npos;
}

// The path helpers do not check the label themselves; jobDictionary runs isPlainLabel before it
// builds a path.
fs::path HelperJob::toolPath(const std::string& label) {
    return systemPath("/Library/PrivilegedHelperTools/" + label);
}

fs::path HelperJob::jobPlistPath(const std::string& label) {
    return systemPath("/Library/LaunchDaemons/" + label + ".plist");
}

fs::path HelperJob::socketPath(const std::string& label) {
    return systemPath("/Library/PrivilegedHelperTools/" + label + ".sock");
}

std::optional<PlistDict> HelperJob::jobDictionary(const std::string& label) {
    if (!isPlainLabel(label)) return std::nullopt;
    auto job = plistFromFile(jobPlistPath(label));
    // A missing file, an unreadable one and one whose top value is not a dictionary all give
    // nullopt.
    if (!job || !job->isDict()) return std::nullopt;
    return *job->dict();
}

}  // namespace platform
