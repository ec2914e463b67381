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

#include "HelperJob.h"
#include "PlistValue.h"

namespace platform {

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
