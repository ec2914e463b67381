// The helper-tool client against a scripted stand-in tool serving the job's
// socket in this process: installation and version checks, the operation
// follow-up (polls, aborts) and the endings that must never hang a clean.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Clock.h"
#include "HelperConnection.h"
#include "HelperInstaller.h"
#include "HelperToolClient.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using engine::HelperToolClient;
using platform::HelperInstaller;
using platform::PlistDict;
using platform::PlistValue;
namespace wire = platform::helperwire;

namespace {

const std::string kLabel = engine::kHelperToolLabel;

std::string text(const PlistDict& dict, const std::string& key) {
    auto it = dict.find(key);
    return it == dict.end() ? std::string("<missing>") : it->second.toString("<not text>");
}

PlistDict replyWith(const std::string& word) { return PlistDict{{"reply", PlistValue(word)}}; }
PlistDict replyWith(const std::string& word, const std::string& reason) {
    return PlistDict{{"reply", PlistValue(word)}, {"reason", PlistValue(reason)}};
}

// A fake reply holding these bytes is sent as they are, unframed.
const char* const kRawBytes = "raw bytes for the wire";

// Waits for a condition, up to a cap that a loaded machine never reaches.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// A stand-in tool on a Unix socket. The responder answers each request; an
// answer of nullopt sends nothing back.
class FakeTool {
public:
    using Responder = std::function<std::optional<PlistDict>(const PlistDict& request)>;

    explicit FakeTool(fs::path socketPath) : path_(std::move(socketPath)) {}
    ~FakeTool() { stop(); }

    void start() {
        fs::create_directories(path_.parent_path());
        ::unlink(path_.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // However long the temporary folder's path, as the tool itself binds it.
        ASSERT_TRUE(wire::bindUnixSocket(listener_, path_)) << path_ << ": " << std::strerror(errno);
        ASSERT_EQ(::listen(listener_, 8), 0);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    // The tool dies: the socket stops answering, every connection ends.
    void stop() {
        if (listener_ < 0) return;
        ::shutdown(listener_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        ::close(listener_);
        listener_ = -1;
        ::unlink(path_.c_str());
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
            threads.swap(threads_);
        }
        for (std::thread& t : threads) t.join();
    }

    void setResponder(Responder responder) {
        std::lock_guard<std::mutex> lock(mutex_);
        responder_ = std::move(responder);
    }

    std::vector<PlistDict> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<PlistDict> requestsNamed(const std::string& name) {
        std::vector<PlistDict> out;
        for (const PlistDict& r : requests())
            if (text(r, "request") == name) out.push_back(r);
        return out;
    }
    std::vector<std::string> requestNames() {
        std::vector<std::string> out;
        for (const PlistDict& r : requests()) out.push_back(text(r, "request"));
        return out;
    }

private:
    void acceptLoop() {
        for (;;) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::lock_guard<std::mutex> lock(mutex_);
            open_.insert(fd);
            threads_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        for (;;) {
            PlistDict in;
            if (wire::readMessage(fd, in) != wire::ReadStatus::Message) break;
            Responder responder;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                PlistDict recorded = in;
                recorded.erase(wire::kSequenceKey);
                requests_.push_back(recorded);
                responder = responder_;
            }
            std::optional<PlistDict> out = responder ? responder(in) : std::nullopt;
            if (!out) continue;
            // A reply may say how it goes on the wire instead (kRawBytes), or
            // carry its own sequence number.
            if (auto raw = out->find(kRawBytes); raw != out->end()) {
                const std::string bytes = raw->second.toString();
                if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size())) break;
                continue;
            }
            if (!out->count(wire::kSequenceKey)) (*out)[wire::kSequenceKey] = in[wire::kSequenceKey];
            if (!wire::writeMessage(fd, *out)) break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(fd);
        ::close(fd);
    }

    fs::path path_;
    int listener_ = -1;
    std::thread acceptor_;
    std::mutex mutex_;
    std::set<int> open_;
    std::vector<std::thread> threads_;
    std::vector<PlistDict> requests_;
    Responder responder_;
};

class HelperToolClientTest : public testing::Test {
protected:
    void SetUp() override {
        // Half a second of program time is 20 ms here.
        platform::Clock::setTimeScale(0.04);
        tool = std::make_unique<FakeTool>(HelperInstaller::socketPath(kLabel));
        tool->start();
        tool->setResponder([this](const PlistDict& r) { return standardAnswer(r); });
    }
    void TearDown() override {
        client.reset();
        tool->stop();
        // No handler of this test may still be following an operation.
        EXPECT_TRUE(eventually([&] { return !helperOpsRunning; }));
    }

    // The tool's job, as the installer registers it, naming the fake's socket.
    static void registerJob() {
        PlistDict job{{HelperInstaller::kLabelKey, PlistValue(kLabel)},
                      {HelperInstaller::kSocketPathKey, PlistValue(HelperInstaller::socketPath(kLabel).string())}};
        fs::create_directories(HelperInstaller::jobPlistPath(kLabel).parent_path());
        ASSERT_TRUE(platform::plistToFile(PlistValue(job), HelperInstaller::jobPlistPath(kLabel),
                                          platform::PlistFormat::Xml));
    }

    void makeClient() {
        engine::HelperToolServices services = engine::HelperToolServices::system();
        services.blessJob = [this](const std::string& label, std::string* error) {
            ++blessCount;
            EXPECT_EQ(label, kLabel);
            if (!blessSucceeds) {
                *error = "refused";
                return false;
            }
            registerJob();
            return true;
        };
        if (probeReplyWait) services.probeReplyWait = *probeReplyWait;
        client = std::make_unique<HelperToolClient>(helperOpsRunning, abortCleaning,
                                                    [this] { return fileDeletionOption.load(); }, services);
    }

    std::optional<PlistDict> standardAnswer(const PlistDict& r) {
        const std::string name = text(r, "request");
        if (name == "test") return replyWith("ok");
        if (name == "Get Version Number") return replyWith(installedVersion);
        if (name == "delete" || name == "erase" || name == "purge") return replyWith(firstReply);
        if (name == "ops running") return replyWith(++polls >= pollsUntilDone ? "no" : "yes");
        if (name == "abort") return replyWith(++aborts >= abortsUntilDone ? "done" : "later");
        return replyWith("refused");
    }

    std::atomic<bool> helperOpsRunning{false};
    std::atomic<bool> abortCleaning{false};
    std::atomic<int> fileDeletionOption{-1};
    std::atomic<int> blessCount{0};
    bool blessSucceeds = true;
    // The client's wait for a probe's reply, when not its own.
    std::optional<double> probeReplyWait;
    std::string installedVersion = "1.0";
    std::string firstReply = "started";
    std::atomic<int> polls{0};
    int pollsUntilDone = 2;
    std::atomic<int> aborts{0};
    int abortsUntilDone = 1;
    std::unique_ptr<FakeTool> tool;
    std::unique_ptr<HelperToolClient> client;
};

}  // namespace

// --- request shapes ----------------------------------------------------------

TEST(HelperToolRequests, DeleteCarriesThePathBytesAndTheirZero) {
    PlistDict r = HelperToolClient::deletionRequest("/tmp/a b", -1, "U");
    EXPECT_EQ(text(r, "request"), "delete");
    EXPECT_EQ(text(r, "uuid"), "U");
    EXPECT_FALSE(r.count("erase option"));
    ASSERT_TRUE(r.at("path").isData());
    const platform::PlistData expected{'/', 't', 'm', 'p', '/', 'a', ' ', 'b', 0};
    EXPECT_EQ(*r.at("path").data(), expected);
    EXPECT_EQ(r.at("path").data()->size(), 9u);
}

TEST(HelperToolRequests, EraseCarriesTheMethodAsAnUnsignedInteger) {
    PlistDict r = HelperToolClient::deletionRequest("/x", 7, "U");
    EXPECT_EQ(text(r, "request"), "erase");
    ASSERT_TRUE(r.count("erase option"));
    EXPECT_TRUE(r.at("erase option").isInteger());
    EXPECT_EQ(r.at("erase option").toInt(), 7);
    // As it travels.
    PlistDict travelled;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_TRUE(wire::writeMessage(fds[0], r));
    ASSERT_EQ(wire::readMessage(fds[1], travelled), wire::ReadStatus::Message);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(travelled.at("erase option").toInt(), 7);
    EXPECT_EQ(travelled.at("path").data()->size(), 3u);

    // Method 0 is an erase too; only -1 means plain removal.
    EXPECT_EQ(text(HelperToolClient::deletionRequest("/x", 0, "U"), "request"), "erase");
}

TEST(HelperToolRequests, PurgeCarriesOnlyItsIdentifier) {
    PlistDict r = HelperToolClient::purgeRequest("U");
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(text(r, "request"), "purge");
    EXPECT_EQ(text(r, "uuid"), "U");
}

TEST(HelperToolRequests, UUIDStringIsCanonicalUpperCaseAndNew) {
    const std::regex canonical("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string uuid = HelperToolClient::UUIDString();
        EXPECT_TRUE(std::regex_match(uuid, canonical)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(HelperToolRequests, VersionTextsReadAsNumbers) {
    const std::pair<const char*, double> cases[] = {
        {"1.0", 1.0}, {"1.1", 1.1}, {"1.2", 1.2}, {" 2.5", 2.5}, {"+3", 3.0},
        {"1.1beta", 1.1}, {"(null)", 0.0}, {"", 0.0}, {"abc", 0.0},
    };
    for (const auto& [input, expected] : cases) EXPECT_DOUBLE_EQ(HelperToolClient::doubleValue(input), expected) << input;

    EXPECT_EQ(HelperToolClient::versionFromInfoDictionary(PlistValue(PlistDict{{"HTVersion", PlistValue("1.1")}})), "1.1");
    EXPECT_EQ(HelperToolClient::versionFromInfoDictionary(PlistValue(PlistDict{})), "1.0");
}

// --- installation and version ------------------------------------------------

TEST_F(HelperToolClientTest, FirstDeletionInstallsWithoutAskingTheVersion) {
    makeClient();
    client->deleteViaHelperTool("/tmp/a b");
    EXPECT_EQ(blessCount, 1);
    ASSERT_TRUE(eventually([&] { return !helperOpsRunning; }));
    auto names = tool->requestNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "delete");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Get Version Number"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "test"), 0);
    PlistDict sent = tool->requestsNamed("delete").at(0);
    EXPECT_EQ(sent.at("path").data()->size(), 9u);
}

TEST_F(HelperToolClientTest, OlderInstalledToolIsReinstalledAndTheConnectionDropped) {
    struct Case {
        const char* installed;
        bool reinstall;
    };
    const Case cases[] = {{"1.0", true}, {"1.1", false}, {"1.2", false}, {"", true}};
    // The check waits a fixed half second of program time for the version
    // reply: two real seconds here, far beyond any reply's delay on a loaded
    // machine (the wait itself cannot be held from outside).
    platform::Clock::setTimeScale(4.0);
    registerJob();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        installedVersion = c.installed;
        if (installedVersion.empty()) {
            // A version reply without its "reply" text reads as 0.
            tool->setResponder([this](const PlistDict& r) -> std::optional<PlistDict> {
                if (text(r, "request") == "Get Version Number") return PlistDict{{"other", PlistValue("x")}};
                return standardAnswer(r);
            });
        }
        blessCount = 0;
        const std::size_t asked = tool->requestsNamed("Get Version Number").size();
        makeClient();
        client->setHelperToolCurrentVersionString("1.1");
        client->initialConnectionWithHelperToolThread();
        EXPECT_EQ(blessCount, c.reinstall ? 1 : 0);
        EXPECT_EQ(client->connection() == nullptr, c.reinstall);
        EXPECT_EQ(tool->requestsNamed("Get Version Number").size(), asked + 1);
    }
}

TEST_F(HelperToolClientTest, FailedInstallationStillEndsTheOperation) {
    blessSucceeds = false;
    makeClient();
    client->deleteViaHelperTool("/tmp/x");
    EXPECT_EQ(blessCount, 1);
    EXPECT_TRUE(eventually([&] { return !helperOpsRunning; }));
    EXPECT_EQ(client->connection(), nullptr);
    EXPECT_TRUE(tool->requests().empty());
    EXPECT_TRUE(client->couldNotBeInstalled());
    // An installation that then succeeds clears it.
    blessSucceeds = true;
    client->deleteViaHelperTool("/tmp/x");
    EXPECT_EQ(blessCount, 2);
    EXPECT_FALSE(client->couldNotBeInstalled());
    EXPECT_TRUE(eventually([&] { return !helperOpsRunning; }));
}

// A tool installed by another user runs and refuses this one: installing
// ours fails, yet what is told is the running tool's refusal, never that no
// tool could be installed.
TEST_F(HelperToolClientTest, ARunningToolsRefusalIsToldRatherThanAFailedInstallation) {
    // The version check waits half a second of program time for its reply:
    // two real seconds here, as in the reinstall test above.
    platform::Clock::setTimeScale(4.0);
    registerJob();
    blessSucceeds = false;
    const std::string anotherUsers = "the helper tool running belongs to another user and refuses this one";
    tool->setResponder([&](const PlistDict&) -> std::optional<PlistDict> { return replyWith("refused", anotherUsers); });
    makeClient();
    client->deleteViaHelperTool("/tmp/x");
    EXPECT_EQ(blessCount, 1);  // its version reads as 0: ours was tried
    ASSERT_TRUE(eventually([&] { return !helperOpsRunning; }));
    EXPECT_EQ(tool->requestsNamed("delete").size(), 1u);
    EXPECT_FALSE(client->couldNotBeInstalled());
    EXPECT_EQ(client->lastOperationReason(), anotherUsers);
}

// --- operations -------------------------------------------------------------

TEST_F(HelperToolClientTest, OperationIsFollowedUntilTheToolSaysNo) {
    registerJob();
    pollsUntilDone = 2;  // "yes", then "no"
    fileDeletionOption = 7;
    makeClient();
    client->deleteViaHelperTool("/tmp/x");
    EXPECT_TRUE(helperOpsRunning);
    ASSERT_TRUE(eventually([&] { return !helperOpsRunning; }));

    auto erase = tool->requestsNamed("erase");
    ASSERT_EQ(erase.size(), 1u);
    EXPECT_EQ(erase[0].at("erase option").toInt(), 7);
    const std::string uuid = text(erase[0], "uuid");
    // Once over, the operation is no longer polled: one poll sent before the
    // "no" came back may still be on its way (however late a loaded machine
    // delivers it), but none follows it over five more intervals.
    const std::size_t atEnd = tool->requestsNamed("ops running").size();
    ASSERT_GE(atEnd, 2u);
    platform::Clock::sleepFor(2.5);
    auto sentPolls = tool->requestsNamed("ops running");
    EXPECT_LE(sentPolls.size(), atEnd + 1);
    for (const PlistDict& p : sentPolls) EXPECT_EQ(text(p, "uuid"), uuid);
    EXPECT_TRUE(tool->requestsNamed("abort").empty());
}

TEST_F(HelperToolClientTest, AnyFirstReplyButStartedEndsAtOnceWithoutPolling) {
    registerJob();
    firstReply = "refused";
    makeClient();
    client->deleteViaHelperTool("/tmp/x");
    ASSERT_TRUE(eventually([&] { return !helperOpsRunning; }));
    // Three poll intervals later still no poll.
    platform::Clock::sleepFor(1.5);
    EXPECT_TRUE(tool->requestsNamed("ops running").empty());
}

TEST_F(HelperToolClientTest, CancelSendsAbortEveryIterationUntilDone) {
    registerJob();
    pollsUntilDone = 1000;  // the operation never ends by itself
    abortsUntilDone = 3;
    makeClient();
    client->deleteViaHelperTool("/tmp/x");
    ASSERT_TRUE(eventually([&] { return polls >= 2; }));
    abortCleaning = true;
    ASSERT_TRUE(eventually([&] { return !helperOpsRunning; }));
    auto sentAborts = tool->requestsNamed("abort");
    ASSERT_GE(sentAborts.size(), 3u);
    const std::string uuid = text(tool->requestsNamed("delete").at(0), "uuid");
    for (const PlistDict& a : sentAborts) EXPECT_EQ(text(a, "uuid"), uuid);
}

TEST_F(HelperToolClientTest, ToolDyingMidOperationNeverHangsTheClean) {
    registerJob();
    std::atomic<bool> sawPoll{false};
    tool->setResponder([&](const PlistDict& r) -> std::optional<PlistDict> {
        if (text(r, "request") == "ops running") {
            sawPoll = true;
            return std::nullopt;  // the tool never answers; it is about to die
        }
        return standardAnswer(r);
    });
    makeClient();
    client->deleteViaHelperTool("/tmp/x");
    ASSERT_TRUE(eventually([&] { return sawPoll.load(); }));
    EXPECT_TRUE(helperOpsRunning);
    tool->stop();
    EXPECT_TRUE(eventually([&] { return !helperOpsRunning; }));
}

TEST_F(HelperToolClientTest, FreeingMemorySendsPurgeWithoutInstallingOrCheckingTheVersion) {
    registerJob();
    makeClient();
    client->freeRAMViaHelperTool();
    EXPECT_TRUE(helperOpsRunning);
    ASSERT_TRUE(eventually([&] { return !helperOpsRunning; }));
    auto names = tool->requestNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "purge");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Get Version Number"), 0);
    EXPECT_EQ(blessCount, 0);
    auto purge = tool->requestsNamed("purge").at(0);
    EXPECT_FALSE(purge.count("path"));
    EXPECT_FALSE(purge.count("erase option"));
}

// --- the kept connection ---------------------------------------------------

TEST_F(HelperToolClientTest, DeadKeptConnectionIsReplacedAfterItsProbe) {
    registerJob();
    // Every probe here is judged by its answer: a live tool's reply, or the
    // dead connection's missing one, however late a loaded machine hands it
    // over (up to thirty real seconds, as `eventually` waits).
    probeReplyWait = 30 / platform::Clock::timeScale();
    makeClient();
    client->ensureHelperToolConnection();
    auto first = client->connection();
    ASSERT_NE(first, nullptr);
    client->ensureHelperToolConnection();  // a live probe keeps it
    EXPECT_EQ(client->connection(), first);
    EXPECT_EQ(tool->requestsNamed("test").size(), 1u);

    // The tool restarts: the kept connection is dead, its probe gets no reply.
    tool->stop();
    tool = std::make_unique<FakeTool>(HelperInstaller::socketPath(kLabel));
    tool->start();
    tool->setResponder([this](const PlistDict& r) { return standardAnswer(r); });
    client->ensureHelperToolConnection();
    auto second = client->connection();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    client->ensureHelperToolConnection();
    EXPECT_EQ(client->connection(), second);
    EXPECT_EQ(tool->requestsNamed("test").size(), 1u);
}

TEST_F(HelperToolClientTest, ConnectionThatCannotBeMadeIsDropped) {
    registerJob();
    tool->stop();
    makeClient();
    client->ensureHelperToolConnection();
    // Made, then found invalid by its event handler and released.
    EXPECT_TRUE(eventually([&] { return client->connection() == nullptr; }));
}

// --- what the replies tell, and replies that cannot be trusted ---------------

// Why the tool did not do what it was handed is kept, in the tool's own words
// where it gave them, for the deletion to tell with what stayed; an
// operation the tool did leaves no reason.
TEST_F(HelperToolClientTest, TheToolsOwnReasonIsKeptForWhatItDidNotDo) {
    registerJob();
    const std::string untrusted = "the home folder is not served: /home is writable by others than root";
    struct Case {
        const char* name;
        std::function<std::optional<PlistDict>(const PlistDict&)> answer;
        std::string reason;
    };
    const Case cases[] = {
        {"refused with its reason",
         [&](const PlistDict& r) -> std::optional<PlistDict> {
             if (text(r, "request") == "delete") return replyWith("refused", untrusted);
             return standardAnswer(r);
         },
         untrusted},
        {"refused without one",
         [&](const PlistDict& r) -> std::optional<PlistDict> {
             if (text(r, "request") == "delete") return replyWith("refused");
             return standardAnswer(r);
         },
         "the helper tool answered \"refused\""},
        {"failed after it started",
         [&](const PlistDict& r) -> std::optional<PlistDict> {
             if (text(r, "request") == "ops running") return replyWith("no", "Permission denied");
             return standardAnswer(r);
         },
         "Permission denied"},
        {"done", [&](const PlistDict& r) { return standardAnswer(r); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool->setResponder(c.answer);
        makeClient();
        client->deleteViaHelperTool("/tmp/x");
        ASSERT_TRUE(eventually([&] { return !helperOpsRunning; }));
        EXPECT_EQ(client->lastOperationReason(), c.reason);
    }
}

// A reply that cannot be matched to its request (a wrong sequence number, or
// none that is a number), one that is no property list, or one whose frame
// runs past its body and never completes ends the operation as failed, with
// a reason and a log line, instead of leaving "helper ops running" set for as
// long as the connection stays open. Both the first reply and a poll's.
TEST_F(HelperToolClientTest, AMalformedOrOutOfSequenceReplyEndsTheOperationAsFailed) {
    registerJob();
    const auto frameOf = [](const std::string& body, std::uint32_t length) {
        std::string bytes{char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
        return bytes + body;
    };
    const std::string validBody = wire::frame(replyWith("yes")).substr(4);
    struct Bad {
        const char* name;
        std::function<PlistDict(const PlistDict& request)> reply;
        bool neverCompletes = false;  // only giving the connection up ends it
    };
    const Bad bads[] = {
        {"a wrong sequence number",
         [](const PlistDict& r) {
             PlistDict out = replyWith("started");
             out[wire::kSequenceKey] = PlistValue(std::uint64_t(r.at(wire::kSequenceKey).toInt() + 1000));
             return out;
         }},
        {"a sequence that is no number",
         [](const PlistDict&) {
             PlistDict out = replyWith("started");
             out[wire::kSequenceKey] = PlistValue("first");
             return out;
         }},
        {"no property list",
         [&](const PlistDict&) {
             return PlistDict{{kRawBytes, PlistValue(frameOf("hello", 5))}};
         }},
        {"a frame longer than its body",
         [&](const PlistDict&) {
             return PlistDict{{kRawBytes, PlistValue(frameOf(validBody, std::uint32_t(validBody.size() + 100)))}};
         },
         true},
    };
    for (const char* which : {"delete", "ops running"}) {
        for (const Bad& bad : bads) {
            SCOPED_TRACE(testing::Message() << bad.name << " answering " << which);
            std::atomic<bool> badSent{false};
            tool->setResponder([&](const PlistDict& r) -> std::optional<PlistDict> {
                if (text(r, "request") != which) return standardAnswer(r);
                badSent = true;
                return bad.reply(r);
            });
            pollsUntilDone = 1000;  // only the bad reply can end it
            makeClient();
            testing::internal::CaptureStderr();
            client->deleteViaHelperTool("/tmp/x");
            if (bad.neverCompletes) {
                // The wait for the rest of the frame is bounded on the
                // program's clock: faked from here, the client's own sleeps
                // move it on.
                EXPECT_TRUE(eventually([&] { return badSent.load(); }));
                platform::Clock::advance(0);
            }
            const bool ended = eventually([&] { return !helperOpsRunning; });
            platform::Clock::resetToRealTime();
            const std::string log = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(ended);
            EXPECT_FALSE(client->lastOperationReason().empty());
            EXPECT_NE(log.find("was not done: " + client->lastOperationReason()), std::string::npos) << log;
        }
    }
    tool->setResponder([this](const PlistDict& r) { return standardAnswer(r); });
}

// Replies that come after the client's owner has gone (its flags with it)
// write nothing of the owner's: the client's own shared state takes them, the
// operation is aborted and ends. Under the address sanitizer a write to the
// owner's freed flags is caught.
TEST_F(HelperToolClientTest, RepliesAfterTheOwnerIsGoneWriteNothingOfTheOwners) {
    registerJob();
    pollsUntilDone = 1000;
    for (const char* late : {"delete", "ops running"}) {
        SCOPED_TRACE(late);
        struct Owner {
            std::atomic<bool> running{false};
            std::atomic<bool> abort{false};
            std::unique_ptr<HelperToolClient> client;
        };
        auto owner = std::make_unique<Owner>();
        // Held by the client's shared state: gone once nothing of the client is left.
        auto alive = std::make_shared<int>(0);
        const std::weak_ptr<int> clientState = alive;
        {
            engine::HelperToolServices services = engine::HelperToolServices::system();
            services.blessJob = [](const std::string&, std::string*) { return true; };
            services.makeConnection = [alive, make = services.makeConnection](const std::string& label) {
                return make(label);
            };
            owner->client = std::make_unique<HelperToolClient>(owner->running, owner->abort, [] { return -1; },
                                                               std::move(services));
        }
        alive.reset();
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        struct Release {
            std::promise<void>& promise;
            bool done = false;
            void operator()() {
                if (!done) promise.set_value();
                done = true;
            }
            ~Release() { (*this)(); }
        } letGo{release};
        std::atomic<bool> holding{false};
        tool->setResponder([&, released](const PlistDict& r) -> std::optional<PlistDict> {
            if (text(r, "request") == late) {
                holding = true;
                released.wait();
            }
            return standardAnswer(r);
        });
        owner->client->deleteViaHelperTool("/tmp/x");
        ASSERT_TRUE(eventually([&] { return holding.load(); }));
        owner.reset();
        letGo();
        // Every reply handler and the operation's follower are done with it.
        EXPECT_TRUE(eventually([&] { return clientState.expired(); }));
        tool->setResponder([this](const PlistDict& r) { return standardAnswer(r); });
    }
}
