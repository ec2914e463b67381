#include "HelperConnection.h"

#include "Log.h"
#include "Threads.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

// Everything a connection shares with its reader thread and with the threads
// that send on it. The descriptor is closed only when the last of them is done
// with it, so no thread can ever write to a recycled descriptor number.
struct HelperConnection::State {
    enum class Phase { Suspended, Connected, Ended };

    ~State() {
        if (fd >= 0) ::close(fd);
    }

    std::mutex mutex;
    Phase phase = Phase::Suspended;
    int fd = -1;
    fs::path socketPath;
    std::uint64_t nextSequence = 0;
    std::map<std::uint64_t, ReplyHandler> pending;
    EventHandler eventHandler;
    bool handleAlive = true;
    bool cancelled = false;

    std::mutex writeMutex;  // one framed message on the socket at a time
};

namespace {

using State = HelperConnection::State;

void deliverReply(HelperConnection::ReplyHandler handler, PlistDict reply) {
    if (!handler) return;
    // Each reply on its own thread: an operation's handler sleeps and polls
    // while the replies to its polls must still come through.
    detachThread([handler = std::move(handler), reply = std::move(reply)] { handler(reply); });
}

void deliverEvent(HelperConnection::EventHandler handler, HelperConnection::Event event) {
    if (!handler) return;
    detachThread([handler = std::move(handler), event] { handler(event); });
}

// Ends the connection once its stream is over: every pending request gets
// its missing reply, then the event handler learns why.
void endConnection(const std::shared_ptr<State>& state) {
    std::map<std::uint64_t, HelperConnection::ReplyHandler> orphans;
    HelperConnection::EventHandler handler;
    bool cancelled;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->phase = State::Phase::Ended;
        orphans.swap(state->pending);
        cancelled = state->cancelled;
        if (state->handleAlive) handler = state->eventHandler;
    }
    const char* why = cancelled ? "Connection invalid" : "Connection interrupted";
    for (auto& [sequence, reply] : orphans) deliverReply(std::move(reply), HelperConnection::missingReply(why));
    deliverEvent(std::move(handler),
                 cancelled ? HelperConnection::Event::Invalid : HelperConnection::Event::Interrupted);
}

void readReplies(std::shared_ptr<State> state) {
    const int fd = state->fd;
    for (;;) {
        PlistDict reply;
        helperwire::ReadStatus status = helperwire::readMessage(fd, reply);
        if (status != helperwire::ReadStatus::Message) {
            // Anything but a well-formed message ends the stream for good.
            if (status == helperwire::ReadStatus::Malformed)
                NSLog("A malformed reply from the helper tool ends its connection.");
            ::shutdown(fd, SHUT_RDWR);
            break;
        }
        const PlistValue* sequenceValue = reply.count(helperwire::kSequenceKey)
                                              ? &reply.at(helperwire::kSequenceKey)
                                              : nullptr;
        std::optional<std::uint64_t> sequence;
        if (sequenceValue && sequenceValue->isInteger() && sequenceValue->toInt() > 0)
            sequence = static_cast<std::uint64_t>(sequenceValue->toInt());
        reply.erase(helperwire::kSequenceKey);
        HelperConnection::ReplyHandler handler;
        bool found = false;
        bool closeNow = false;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            auto it = sequence ? state->pending.find(*sequence) : state->pending.end();
            if (it != state->pending.end()) {
                handler = std::move(it->second);
                state->pending.erase(it);
                found = true;
            }
            closeNow = !state->handleAlive && state->pending.empty();
        }
        if (!found) {
            // A reply out of sequence (none, one never sent or already
            // answered): the stream is no longer in step with the requests,
            // so it ends, and every request still pending gets its missing
            // reply rather than waiting for an answer that cannot be matched.
            NSLogf("A reply from the helper tool answers no pending request (sequence %s); ending its connection.",
                   sequence ? std::to_string(*sequence).c_str() : "missing");
            ::shutdown(fd, SHUT_RDWR);
            break;
        }
        deliverReply(std::move(handler), std::move(reply));
        // Nobody holds the connection any more and nothing is owed: close it.
        if (closeNow) ::shutdown(fd, SHUT_RDWR);
    }
    endConnection(state);
}

}  // namespace

HelperConnection::HelperConnection(std::shared_ptr<State> state) : state_(std::move(state)) {}

HelperConnection::~HelperConnection() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->handleAlive = false;
    state_->eventHandler = nullptr;
    // Requests still pending keep the stream open until their replies are in.
    if (state_->phase == State::Phase::Connected && state_->pending.empty()) ::shutdown(state_->fd, SHUT_RDWR);
}

std::shared_ptr<HelperConnection> HelperConnection::createMachService(const std::string& label) {
    auto job = HelperJob::jobDictionary(label);
    if (!job) return nullptr;
    auto it = job->find(HelperJob::kSocketPathKey);
    if (it == job->end() || !it->second.isString() || it->second.toString().empty()) return nullptr;
    return createForSocket(it->second.toString());
}

std::shared_ptr<HelperConnection> HelperConnection::createForSocket(const fs::path& socketPath) {
    auto state = std::make_shared<State>();
    state->socketPath = socketPath;
    return std::shared_ptr<HelperConnection>(new HelperConnection(std::move(state)));
}

std::shared_ptr<HelperConnection> HelperConnection::adoptSocket(int fd) {
    auto state = std::make_shared<State>();
    state->fd = fd;
    return std::shared_ptr<HelperConnection>(new HelperConnection(std::move(state)));
}

void HelperConnection::setEventHandler(EventHandler handler) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->eventHandler = std::move(handler);
}

void HelperConnection::resume() {
    EventHandler failed;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->phase != State::Phase::Suspended) return;
        if (state_->fd < 0) state_->fd = helperwire::connectUnixSocket(state_->socketPath);
        if (state_->fd < 0) {
            state_->phase = State::Phase::Ended;
            failed = state_->eventHandler;
        } else {
            state_->phase = State::Phase::Connected;
            std::shared_ptr<State> shared = state_;
            detachThread([shared] { readReplies(shared); });
            return;
        }
    }
    deliverEvent(std::move(failed), Event::Invalid);
}

void HelperConnection::send(const PlistDict& message, ReplyHandler handler) {
    PlistDict request = message;
    std::uint64_t sequence;
    int fd;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        if (state_->phase == State::Phase::Suspended) {
            lock.unlock();
            resume();
            lock.lock();
        }
        if (state_->phase != State::Phase::Connected) {
            lock.unlock();
            deliverReply(std::move(handler), missingReply("Connection invalid"));
            return;
        }
        sequence = ++state_->nextSequence;
        state_->pending.emplace(sequence, std::move(handler));
        fd = state_->fd;
    }
    request[helperwire::kSequenceKey] = PlistValue(sequence);
    bool written;
    {
        std::lock_guard<std::mutex> lock(state_->writeMutex);
        written = helperwire::writeMessage(fd, request);
    }
    if (written) return;
    // The request never left: it is owed its missing reply now, unless the
    // reader, seeing the stream end meanwhile, has already given it one.
    ReplyHandler orphan;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto it = state_->pending.find(sequence);
        if (it != state_->pending.end()) {
            orphan = std::move(it->second);
            state_->pending.erase(it);
            found = true;
        }
    }
    if (found) deliverReply(std::move(orphan), missingReply("Connection interrupted"));
}

void HelperConnection::cancel() {
    EventHandler handler;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->phase == State::Phase::Ended || state_->cancelled) return;
        state_->cancelled = true;
        if (state_->phase == State::Phase::Connected) {
            // The reader sees the end and answers what is pending.
            ::shutdown(state_->fd, SHUT_RDWR);
            return;
        }
        state_->phase = State::Phase::Ended;
        handler = state_->eventHandler;
    }
    deliverEvent(std::move(handler), Event::Invalid);
}

bool HelperConnection::isConnected() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->phase == State::Phase::Connected;
}

PlistDict HelperConnection::missingReply(const std::string& why) {
    return PlistDict{{helperwire::kErrorKey, PlistValue(why)}};
}

}  // namespace platform
