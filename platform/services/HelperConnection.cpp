#include "HelperConnection.h"

#include "HelperInstaller.h"
#include "Threads.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace helperwire {

namespace {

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
    if (body.empty() || body.size() > kMaxMessageBytes) return {};
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string out;
    out.reserve(4 + body.size());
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
    if (length == 0 || length > kMaxMessageBytes) return ReadStatus::Malformed;
    std::string body(length, '\0');
    if (!receiveAll(fd, body.data(), body.size())) return ReadStatus::Closed;
    auto value = plistFromBytes(body);
    if (!value || !value->isDict()) return ReadStatus::Malformed;
    message = std::move(*value->dict());
    return ReadStatus::Message;
}

bool writeMessage(int fd, const PlistDict& message) {
    std::string bytes = frame(message);
    if (bytes.empty()) return false;
    return sendAll(fd, bytes.data(), bytes.size());
}

int connectUnixSocket(const fs::path& socketPath) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string target = socketPath.string();
    int folder = -1;
    if (target.size() >= sizeof address.sun_path) {
        // Too long for the address: name it through an open descriptor of its
        // folder, which the kernel resolves like the full path.
        folder = ::open(socketPath.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
        target = "/proc/self/fd/" + std::to_string(folder) + "/" + socketPath.filename().string();
    }
    if (target.empty() || target.size() >= sizeof address.sun_path) {
        if (folder >= 0) ::close(folder);
        ::close(fd);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc < 0 && errno == EINTR);
    int saved = errno;
    if (folder >= 0) ::close(folder);
    if (rc < 0) {
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

}  // namespace helperwire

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
            ::shutdown(fd, SHUT_RDWR);
            break;
        }
        const PlistValue* sequenceValue = reply.count(helperwire::kSequenceKey)
                                              ? &reply.at(helperwire::kSequenceKey)
                                              : nullptr;
        if (!sequenceValue || !sequenceValue->isInteger()) continue;  // nothing to match it with
        const auto sequence = static_cast<std::uint64_t>(sequenceValue->toInt());
        reply.erase(helperwire::kSequenceKey);
        HelperConnection::ReplyHandler handler;
        bool found = false;
        bool closeNow = false;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            auto it = state->pending.find(sequence);
            if (it != state->pending.end()) {
                handler = std::move(it->second);
                state->pending.erase(it);
                found = true;
            }
            closeNow = !state->handleAlive && state->pending.empty();
        }
        if (found) deliverReply(std::move(handler), std::move(reply));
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
    auto job = HelperInstaller::jobDictionary(label);
    if (!job) return nullptr;
    auto it = job->find(HelperInstaller::kSocketPathKey);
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
