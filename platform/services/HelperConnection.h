#pragma once
// The connection to the privileged helper tool: request dictionaries out,
// reply dictionaries back, over the tool's Unix socket.
//
// On the wire every message is a 4-byte big-endian length followed by a
// binary property list holding one dictionary. The connection puts its own
// sequence number under kSequenceKey into every request and the tool echoes
// it, so replies find their requests whatever order they come back in.
//
// As with a system service connection, every request gets exactly one answer:
// the tool's reply, or - when the connection ends first, has already gone or
// never came up - an error dictionary without a "reply" key. Reply handlers run
// each on a fresh detached thread, so a handler may sleep and wait for the
// replies to its own follow-up requests. All members are thread-safe.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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

}  // namespace helperwire

class HelperConnection {
public:
    enum class Event {
        Interrupted,  // the tool went away; requests on this connection get no reply
        Invalid,      // the connection could not be made or was cancelled
    };
    using ReplyHandler = std::function<void(const PlistDict& reply)>;
    using EventHandler = std::function<void(Event)>;

    // A connection to the job `label` of the system domain, at the socket its
    // job names. Not connected until resume() (or the first send). nullptr when
    // there is no such job or it names no socket.
    static std::shared_ptr<HelperConnection> createMachService(const std::string& label);
    // A connection to a socket path, not connected until resume().
    static std::shared_ptr<HelperConnection> createForSocket(const std::filesystem::path& socketPath);
    // A connection over an already connected socket (one end of a socketpair);
    // it takes the descriptor over.
    static std::shared_ptr<HelperConnection> adoptSocket(int fd);

    // Releasing the last reference closes the connection once every pending
    // request has had its answer; the event handler is not called any more.
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    // Called, on a detached thread, when the connection is interrupted or
    // becomes invalid. Set it before resume().
    void setEventHandler(EventHandler handler);
    // Connects. When that fails the connection is invalid from then on. Calling
    // it again does nothing.
    void resume();
    // Sends a request; `handler` gets its reply or the error dictionary. A
    // send before resume() resumes first. `handler` may be empty.
    void send(const PlistDict& message, ReplyHandler handler);
    // Ends the connection: pending requests get the error dictionary and the
    // event handler gets Invalid.
    void cancel();
    // Connected and not yet ended.
    bool isConnected() const;

    // The dictionary a request gets when no reply can come.
    static PlistDict missingReply(const std::string& why);

    struct State;

private:
    explicit HelperConnection(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace platform
