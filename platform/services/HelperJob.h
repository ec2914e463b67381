#pragma once
// What both ends of the privileged helper tool share: where its job lives in
// the system domain (the tool, its job property list, its socket) and how the
// job is looked up, and the wire they speak over that socket.
//
// On the wire every message is a 4-byte big-endian length followed by a
// binary property list holding one dictionary.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "PlistValue.h"

namespace platform {

namespace helperwire {

// The request/reply matching key the connection adds and the tool echoes.
inline constexpr const char* kSequenceKey = "seq";
// Key of the text carried by the error dictionary of a missing reply.
inline constexpr const char* kErrorKey = "error";
// Nothing either side sends comes near this; a larger length is malformed.
inline constexpr std::uint32_t kMaxMessageBytes = 1u << 20;

// The framed bytes of one message; empty when the dictionary cannot be
// written as a property list.
std::string frame(const PlistDict& message);

enum class ReadStatus { Message, Closed, Malformed };
// Reads one whole message from a blocking socket. Closed: end of stream or a
// read error before a message began or within it. Malformed: a length of 0 or
// above kMaxMessageBytes, or bytes that are not a dictionary property list.
ReadStatus readMessage(int fd, PlistDict& message);
// Writes one framed message whole; a peer that has gone gives false, never
// SIGPIPE.
bool writeMessage(int fd, const PlistDict& message);

// A Unix stream socket connected to `socketPath`, or -1 (errno set). Paths
// longer than a socket address can hold are reached through their folder.
int connectUnixSocket(const std::filesystem::path& socketPath);
// Binds the Unix socket `fd` to `socketPath`, a path longer than a socket
// address can hold through its folder as above. False with errno set:
// ENAMETOOLONG when even that does not fit (never a shortened path).
bool bindUnixSocket(int fd, const std::filesystem::path& socketPath);

}  // namespace helperwire

// The helper tool's job in the system domain, under the system root.
class HelperJob {
public:
    // Keys of the job property list.
    static constexpr const char* kLabelKey = "Label";
    static constexpr const char* kProgramKey = "Program";
    static constexpr const char* kSocketPathKey = "SocketPath";
    static constexpr const char* kUserIDKey = "UserID";  // the installing user's uid
    static constexpr const char* kApplicationKey = "ApplicationExecutable";  // the one peer served
    static constexpr const char* kSystemRootKey = "SystemRoot";  // "/" or the root it was installed under

    static std::filesystem::path toolPath(const std::string& label);
    static std::filesystem::path jobPlistPath(const std::string& label);
    static std::filesystem::path socketPath(const std::string& label);

    // The registered job, or nullopt when there is none (or it cannot be read).
    static std::optional<PlistDict> jobDictionary(const std::string& label);

    // A label names files in system folders: one plain name, nothing that
    // could lead out of them.
    static bool isPlainLabel(const std::string& label);
};

}  // namespace platform
