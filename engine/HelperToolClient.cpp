#include "HelperToolClient.h"

#include "Clock.h"
#include "HelperInstaller.h"
#include "Log.h"
#include "Threads.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

#include <sys/random.h>

namespace engine {

using platform::HelperConnection;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// The reply's "reply" text, when it carries one.
std::optional<std::string> replyString(const PlistDict& reply) {
    auto it = reply.find(helperkeys::kReply);
    if (it == reply.end() || !it->second.isString()) return std::nullopt;
    return it->second.toString();
}

PlistDict request(const char* name) { return PlistDict{{helperkeys::kRequest, PlistValue(name)}}; }

PlistDict request(const char* name, const std::string& uuid) {
    return PlistDict{{helperkeys::kRequest, PlistValue(name)}, {helperkeys::kUuid, PlistValue(uuid)}};
}

// Sends on a connection; with none the request cannot reach a tool and gets
// its missing reply, as a request on a dead connection would.
void sendRequest(const std::shared_ptr<HelperConnection>& connection, const PlistDict& message,
                 HelperConnection::ReplyHandler handler) {
    if (connection) {
        connection->send(message, std::move(handler));
        return;
    }
    if (!handler) return;
    platform::detachThread([handler = std::move(handler)] { handler(HelperConnection::missingReply("No connection")); });
}

}  // namespace

// The client's state, shared with the reply handlers that outlive a call (an
// operation's handler loops for the whole operation) and that may outlive the
// client itself: they write only here, and the owner's flags only while the
// client still holds them.
struct HelperToolClient::Shared : std::enable_shared_from_this<HelperToolClient::Shared> {
    Shared(std::atomic<bool>& running, std::atomic<bool>& abort, std::function<std::optional<int>()> option,
           HelperToolServices svc)
        : ownerRunning(&running),
          ownerAbort(&abort),
          fileDeletionOption(std::move(option)),
          services(std::move(svc)) {}

    // The owner's "helper ops running" and "abort cleaning" flags, until the
    // client goes (then null: an operation still followed is aborted).
    mutable std::mutex ownerMutex;
    std::atomic<bool>* ownerRunning;
    std::atomic<bool>* ownerAbort;
    std::function<std::optional<int>()> fileDeletionOption;
    HelperToolServices services;

    void setRunning(bool value) {
        std::lock_guard<std::mutex> lock(ownerMutex);
        if (ownerRunning) ownerRunning->store(value);
    }
    // The owner asks every operation to abort, or `stop` (the run's that
    // sent it; read only while the owner is there) this one.
    bool abortAsked(const std::atomic<bool>* stop) const {
        std::lock_guard<std::mutex> lock(ownerMutex);
        return !ownerAbort || ownerAbort->load() || (stop && stop->load());
    }
    bool ownerGone() const {
        std::lock_guard<std::mutex> lock(ownerMutex);
        return !ownerRunning;
    }
    void releaseOwner() {
        std::lock_guard<std::mutex> lock(ownerMutex);
        ownerRunning = nullptr;
        ownerAbort = nullptr;
    }

    // `connection` is read and replaced by the calling threads, by reply
    // handlers and by the event handler, so it is guarded (unlike the plain
    // instance variable it stands for); the version string and the last
    // operation's outcome likewise.
    mutable std::mutex mutex;
    std::shared_ptr<HelperConnection> connection;
    std::string currentVersion = "1.0";
    std::string lastUuid;    // the last operation sent
    std::string lastReason;  // why it was not done; empty while unknown
    // The last installation tried failed.
    std::atomic<bool> notInstalled{false};

    void beginOperation(const std::string& uuid) {
        std::lock_guard<std::mutex> lock(mutex);
        lastUuid = uuid;
        lastReason.clear();
    }
    void operationFailed(const std::string& uuid, const std::string& why) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (lastUuid == uuid) lastReason = why;
        }
        platform::NSLogf("The helper tool's operation %s was not done: %s", uuid.c_str(), why.c_str());
    }

    std::shared_ptr<HelperConnection> current() const {
        std::lock_guard<std::mutex> lock(mutex);
        return connection;
    }
    void setConnection(std::shared_ptr<HelperConnection> replacement) {
        std::shared_ptr<HelperConnection> old;
        {
            std::lock_guard<std::mutex> lock(mutex);
            old = std::move(connection);
            connection = std::move(replacement);
        }
        // `old` is released here, outside the lock.
    }

    std::shared_ptr<HelperConnection> makeConnection();
    void connectAfresh();
    void ensureConnection();
    void install();
    void initialConnection();
    void startOperation(const std::string& uuid, const PlistDict& message, const std::atomic<bool>* stop = nullptr);
    void giveUpConnection(const std::string& uuid, double seconds, const std::shared_ptr<HelperConnection>& stuck);
};

std::shared_ptr<HelperConnection> HelperToolClient::Shared::makeConnection() {
    std::shared_ptr<HelperConnection> made =
        services.makeConnection ? services.makeConnection(kHelperToolLabel) : nullptr;
    if (!made) {
        platform::NSLog("Failed to create XPC connection.");
        return nullptr;
    }
    std::weak_ptr<Shared> weakSelf = weak_from_this();
    std::weak_ptr<HelperConnection> weakConnection = made;
    made->setEventHandler([weakSelf, weakConnection](HelperConnection::Event event) {
        switch (event) {
        case HelperConnection::Event::Interrupted:
            platform::NSLog("XPC connection interupted.");
            break;
        case HelperConnection::Event::Invalid: {
            platform::NSLog("XPC connection invalid, releasing.");
            auto self = weakSelf.lock();
            auto gone = weakConnection.lock();
            if (self && gone) {
                // Dropped only while it is still ours, so the next request
                // makes a new one; a replacement made meanwhile stays.
                std::lock_guard<std::mutex> lock(self->mutex);
                if (self->connection == gone) self->connection.reset();
            }
            break;
        }
        default:
            platform::NSLog("Unexpected XPC connection error.");
            break;
        }
    });
    return made;
}

// Stored before it is resumed, so that an "invalid" event, which may come at
// once, finds it as the controller's connection and drops it.
void HelperToolClient::Shared::connectAfresh() {
    std::shared_ptr<HelperConnection> made = makeConnection();
    setConnection(made);
    if (made) made->resume();
}

void HelperToolClient::Shared::ensureConnection() {
    std::shared_ptr<HelperConnection> kept = current();
    if (!kept) {
        connectAfresh();
        return;
    }
    struct Probe {
        std::atomic<bool> answered{false};
        std::atomic<bool> failed{false};
    };
    auto probe = std::make_shared<Probe>();
    platform::NSLogf("Sending request: %s", "test");
    kept->send(request("test"), [probe](const PlistDict& reply) {
        if (!replyString(reply)) probe->failed = true;
        probe->answered = true;
    });
    // The probe is judged once its reply is in, or after the probe's wait
    // (half a second) without one (a late reply then changes nothing). A
    // live tool answers at once; a dead connection answers with its missing
    // reply at once.
    constexpr double kSlice = 0.01;
    const long slices = std::lround(std::max(services.probeReplyWait, 0.0) / kSlice);
    for (long slice = 0; slice < slices && !probe->answered; ++slice) platform::Clock::sleepFor(kSlice);
    if (probe->answered && probe->failed) connectAfresh();
}

void HelperToolClient::Shared::install() {
    std::string error;
    bool blessed = services.blessJob && services.blessJob(kHelperToolLabel, &error);
    notInstalled = !blessed;
    if (!blessed) {
        platform::NSLogf("Failed to bless helper. Error: %s", error.empty() ? "(null)" : error.c_str());
        setConnection(nullptr);
    }
}

void HelperToolClient::Shared::initialConnection() {
    std::optional<PlistDict> job =
        services.jobDictionary ? services.jobDictionary(kHelperToolLabel) : std::nullopt;
    if (!job) {
        install();
        return;
    }
    ensureConnection();
    std::string expected;
    {
        std::lock_guard<std::mutex> lock(mutex);
        expected = currentVersion;
    }
    auto outdated = std::make_shared<std::atomic<bool>>(false);
    platform::NSLogf("Sending request: %s", "Get Version Number");
    sendRequest(current(), request("Get Version Number"), [outdated, expected](const PlistDict& reply) {
        const std::string installed = replyString(reply).value_or("(null)");
        platform::NSLogf("Received response: installed version is %s", installed.c_str());
        if (HelperToolClient::doubleValue(expected) > HelperToolClient::doubleValue(installed)) *outdated = true;
    });
    job.reset();
    platform::Clock::sleepFor(0.5);
    if (*outdated) {
        install();
        // The next request connects afresh, to the new tool.
        setConnection(nullptr);
    }
}

namespace {

std::optional<std::string> textMember(const PlistDict& reply, const char* key) {
    auto it = reply.find(key);
    if (it == reply.end() || !it->second.isString()) return std::nullopt;
    return it->second.toString();
}

// Why a request got no reply: the connection's own words.
std::string missingWhy(const PlistDict& reply) {
    return "the helper tool did not answer (" +
           textMember(reply, platform::helperwire::kErrorKey).value_or("no reply") + ")";
}

}  // namespace

// What the replies to an operation's requests tell, written by their own
// handler threads and read by the thread that follows the operation.
struct OperationReplies {
    std::atomic<std::uint64_t> answers{0};
    std::atomic<bool> finished{false};  // "no" to a poll, "done" to an abort, or a missing reply
    std::mutex mutex;
    std::optional<PlistDict> first;            // the reply to the request itself
    std::optional<std::string> failure;        // why the operation was not done
    void end(std::optional<std::string> why) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (why && !failure) failure = std::move(why);
        }
        finished = true;
    }
};

namespace {

// An answer owed for kUnansweredPollSeconds both of program time (`waited`,
// the sleeps' sum) and on the monotonic clock since `since`: a clock scaled
// down for a test never gives a slow tool up early.
bool overdue(double waited, double since) {
    return waited >= HelperToolClient::kUnansweredPollSeconds &&
           platform::Clock::monotonicSeconds() - since >= HelperToolClient::kUnansweredPollSeconds;
}

}  // namespace

// A reply that never completes (a frame whose body never comes) holds every
// reply behind it: the connection is given up, so that nothing more waits on
// it, and the next request connects afresh.
void HelperToolClient::Shared::giveUpConnection(const std::string& uuid, double seconds,
                                                const std::shared_ptr<HelperConnection>& stuck) {
    platform::NSLogf("The helper tool left a request about operation %s unanswered for %.0f seconds; "
                     "giving its connection up.",
                     uuid.c_str(), seconds);
    if (!stuck) return;
    stuck->cancel();
    std::lock_guard<std::mutex> lock(mutex);
    if (connection == stuck) connection.reset();
}

// Sends the operation's request and follows it on a thread of its own until
// it is over: the first reply says whether it started, then polls (and
// aborts, while the clean is being cancelled) until the tool says it is done.
// Each wait is bounded by kUnansweredPollSeconds of program time.
void HelperToolClient::Shared::startOperation(const std::string& uuid, const PlistDict& message,
                                              const std::atomic<bool>* stop) {
    auto replies = std::make_shared<OperationReplies>();
    // The connection the last request went out on: the one given up when
    // its answer does not come.
    std::weak_ptr<HelperConnection> sentOn = current();
    sendRequest(sentOn.lock(), message, [replies](const PlistDict& reply) {
        {
            std::lock_guard<std::mutex> lock(replies->mutex);
            replies->first = reply;
        }
        ++replies->answers;
    });
    std::shared_ptr<Shared> self = shared_from_this();
    platform::detachThread([self, uuid, replies, sentOn, stop]() mutable {
        constexpr double kSlice = 0.01;
        double waited = 0;
        const double sentAt = platform::Clock::monotonicSeconds();
        while (replies->answers.load() == 0 && !overdue(waited, sentAt)) {
            platform::Clock::sleepFor(kSlice);
            waited += kSlice;
        }
        std::optional<PlistDict> reply;
        {
            std::lock_guard<std::mutex> lock(replies->mutex);
            reply = replies->first;
        }
        if (!reply) {
            self->giveUpConnection(uuid, waited, sentOn.lock());
            self->operationFailed(uuid, "the helper tool stopped answering");
            self->setRunning(false);
            return;
        }
        const std::optional<std::string> first = replyString(*reply);
        // A tool runs and answered: whatever became of an installation, its
        // own answer tells what happens to the operation.
        if (first) self->notInstalled = false;
        if (first != std::optional<std::string>("started")) {
            // The tool says why it serves no path (outside the home, a home
            // it does not trust, another mount on the way): the deletion then
            // finds the path left, and tells this reason with it.
            std::string why;
            if (!first)
                why = missingWhy(*reply);
            else
                why = textMember(*reply, helperkeys::kReason).value_or("the helper tool answered \"" + *first + "\"");
            if (first) platform::NSLogf("The helper tool refused the request: %s", why.c_str());
            self->operationFailed(uuid, why);
            self->setRunning(false);
            return;
        }
        std::uint64_t sent = 1;
        std::uint64_t answersSeen = replies->answers.load();
        double unanswered = 0;  // program seconds without any answer while one is owed
        double quietSince = platform::Clock::monotonicSeconds();
        while (!replies->finished) {
            if (self->abortAsked(stop)) {
                // Once the client is gone no new connection is made for it.
                if (!self->ownerGone()) self->ensureConnection();
                ++sent;
                sentOn = self->current();
                sendRequest(sentOn.lock(), request("abort", uuid), [replies](const PlistDict& answer) {
                    auto text = replyString(answer);
                    if (!text)
                        replies->end(missingWhy(answer));
                    else if (*text == "done")
                        replies->end("the operation was stopped");
                    ++replies->answers;
                });
            }
            if (replies->finished) break;
            platform::Clock::sleepFor(0.5);
            if (replies->finished) break;
            const std::uint64_t answers = replies->answers.load();
            if (answers >= sent || answers != answersSeen) {
                unanswered = 0;
                answersSeen = answers;
                quietSince = platform::Clock::monotonicSeconds();
            } else if (overdue(unanswered += 0.5, quietSince)) {
                self->giveUpConnection(uuid, unanswered, sentOn.lock());
                replies->end("the helper tool stopped answering");
                break;
            }
            ++sent;
            sentOn = self->current();
            sendRequest(sentOn.lock(), request("ops running", uuid), [replies](const PlistDict& answer) {
                auto text = replyString(answer);
                if (!text)
                    replies->end(missingWhy(answer));
                else if (*text == "no")
                    replies->end(textMember(answer, helperkeys::kReason));
                ++replies->answers;
            });
        }
        std::optional<std::string> failure;
        {
            std::lock_guard<std::mutex> lock(replies->mutex);
            failure = replies->failure;
        }
        if (failure) self->operationFailed(uuid, *failure);
        self->setRunning(false);
    });
}

HelperToolServices HelperToolServices::system() {
    HelperToolServices services;
    services.jobDictionary = [](const std::string& label) { return platform::HelperInstaller::jobDictionary(label); };
    services.blessJob = [](const std::string& label, std::string* error) {
        return platform::HelperInstaller::bless(label, error);
    };
    services.makeConnection = [](const std::string& label) { return HelperConnection::createMachService(label); };
    return services;
}

HelperToolClient::HelperToolClient(std::atomic<bool>& helperOpsRunning, std::atomic<bool>& abortCleaning,
                                   std::function<std::optional<int>()> fileDeletionOption,
                                   HelperToolServices services)
    : shared_(std::make_shared<Shared>(helperOpsRunning, abortCleaning, std::move(fileDeletionOption),
                                       std::move(services))) {}

HelperToolClient::~HelperToolClient() {
    // Operations still being followed no longer see the owner's flags (they
    // may go with it): they ask the tool to abort, find no connection, get a
    // missing reply and end, writing only the shared state.
    shared_->releaseOwner();
    shared_->setConnection(nullptr);
}

bool HelperToolClient::couldNotBeInstalled() const { return shared_->notInstalled.load(); }

void HelperToolClient::ensureHelperToolConnection() { shared_->ensureConnection(); }

void HelperToolClient::initialConnectionWithHelperToolThread() { shared_->initialConnection(); }

void HelperToolClient::deleteViaHelperTool(const std::string& path, const std::atomic<bool>* stop) {
    const std::optional<int> option = shared_->fileDeletionOption ? shared_->fileDeletionOption() : -1;
    // A method not read: the helper tool is not even asked for.
    if (!option) return;
    shared_->initialConnection();
    shared_->setRunning(true);
    const std::string uuid = UUIDString();
    shared_->beginOperation(uuid);
    PlistDict message = deletionRequest(path, *option, uuid);
    shared_->ensureConnection();
    shared_->startOperation(uuid, message, stop);
}

void HelperToolClient::freeRAMViaHelperTool() {
    shared_->setRunning(true);
    const std::string uuid = UUIDString();
    PlistDict message = purgeRequest(uuid);
    shared_->ensureConnection();
    shared_->startOperation(uuid, message);
}

std::string HelperToolClient::UUIDString() {
    unsigned char bytes[16];
    std::size_t have = 0;
    while (have < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + have, sizeof bytes - have, 0);
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have < sizeof bytes) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string HelperToolClient::lastOperationReason() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->lastReason;
}

std::string HelperToolClient::helperToolCurrentVersionString() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->currentVersion;
}

void HelperToolClient::setHelperToolCurrentVersionString(const std::string& version) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->currentVersion = version;
}

std::string HelperToolClient::versionFromInfoDictionary(const PlistValue& info) {
    const PlistValue* version = info.find("HTVersion");
    if (version && version->isString() && !version->toString().empty()) return version->toString();
    return "1.0";
}

std::shared_ptr<HelperConnection> HelperToolClient::connection() const { return shared_->current(); }

platform::PlistData HelperToolClient::pathData(const std::string& path) {
    platform::PlistData data(path.begin(), path.end());
    data.push_back(0);
    return data;
}

PlistDict HelperToolClient::deletionRequest(const std::string& path, int fileDeletionOption,
                                            const std::string& uuid) {
    PlistDict message;
    if (fileDeletionOption != -1) {
        message[helperkeys::kEraseOption] = PlistValue(static_cast<std::uint64_t>(fileDeletionOption));
        message[helperkeys::kRequest] = PlistValue("erase");
    } else {
        message[helperkeys::kRequest] = PlistValue("delete");
    }
    message[helperkeys::kUuid] = PlistValue(uuid);
    message[helperkeys::kPath] = PlistValue(pathData(path));
    return message;
}

PlistDict HelperToolClient::purgeRequest(const std::string& uuid) { return request("purge", uuid); }

double HelperToolClient::doubleValue(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')) ++begin;
    if (begin < end && *begin == '+') ++begin;
    double value = 0;
    // from_chars ignores the locale: a decimal point is always ".".
    auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc()) return 0;
    return value;
}

}  // namespace engine
