// The helper-tool connection (framing, reply matching, endings) and the job
// installer's file work, without the real tool.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "BoundSocket.h"
#include "HelperConnection.h"
#include "HelperInstaller.h"
#include "Paths.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::HelperConnection;
using platform::HelperInstaller;
using platform::PlistDict;
using platform::PlistValue;
namespace wire = platform::helperwire;

namespace {

// The label every installer and connection test uses; the tool path, job plist path and socket
// path are all derived from it by HelperInstaller.
const std::string kLabel = "com.PradixSoftware.QuandrelHelperTool";

// Collects what handlers are given, from whichever thread.
template <typename T>
class Inbox {
public:
    // Appends under the lock and wakes every waiter, so a waitFor running on another thread sees
    // each new item as it arrives.
    void put(T value) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(std::move(value));
        cv_.notify_all();
    }
    // Waits for `count` items (with a cap a loaded machine never reaches) and answers them all.
    std::vector<T> waitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate guards against spurious wakeups. On timeout the wait returns with whatever
        // has arrived, so callers check the count with ASSERT_EQ rather than hanging.
        cv_.wait_for(lock, std::chrono::seconds(30), [&] { return items_.size() >= count; });
        // Returns a copy of every item so far, not only new ones, so indexes stay stable across
        // waits: waitFor(4) after waitFor(3) yields four items, the fourth being the newest.
        return items_;
    }
    std::size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<T> items_;
};

// Builds the smallest request the tests send: a dictionary with the single key "request" holding
// the name.
PlistDict request(const std::string& name) { return PlistDict{{"request", PlistValue(name)}}; }

// Distinguishes an absent key ("<missing>") from a value that is not text ("<not text>", the
// fallback handed to toString), so a failed expectation shows which case occurred.
std::string text(const PlistDict& dict, const std::string& key) {
    auto it = dict.find(key);
    return it == dict.end() ? std::string("<missing>") : it->second.toString("<not text>");
}

// A socketpair: the client end goes into a HelperConnection, the test plays
// the tool on the other.
struct Pair {
    // Uses EXPECT rather than ASSERT because a constructor cannot return from the test; if
    // socketpair fails, both descriptors stay -1.
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        client = fds[0];
        server = fds[1];
    }
    // Closes only the server end. The client end is either handed to a HelperConnection or closed
    // by the test itself, so closing it here would close it twice.
    ~Pair() {
        if (server >= 0) ::close(server);
    }
    // Setting server to -1 keeps the destructor from closing the same descriptor again.
    void closeServer() {
        ::close(server);
        server = -1;
    }
    int client = -1;
    int server = -1;
};

// Builds the 4-byte big-endian length prefix by hand, apart from wire::frame, so a test can send a
// length that disagrees with the body. Length 100 with body "short" gives 00 00 00 64 followed by
// five body bytes.
std::string rawBytes(std::uint32_t length, const std::string& body) {
    std::string out;
    out.push_back(char(length >> 24));
    out.push_back(char(length >> 16));
    out.push_back(char(length >> 8));
    out.push_back(char(length));
    return out + body;
}

}  // namespace

// --- framing -------------------------------------------------------------

TEST(HelperWire, FrameIsBigEndianLengthAndBinaryPlistAndReadsBack) {
    // Holds a string, an unsigned integer and binary data with an embedded zero byte, so the round
    // trip covers each kind of value.
    PlistDict message{{"request", PlistValue("erase")},
                      {"erase option", PlistValue(std::uint64_t(7))},
                      {"path", PlistValue(platform::PlistData{'/', 'x', 0})}};
    std::string framed = wire::frame(message);
    // More than 12 bytes guarantees the 4-byte prefix and the 8-byte "bplist00" magic are both
    // present before they are read below.
    ASSERT_GT(framed.size(), 12u);
    // Reassembles the prefix most significant byte first; casting each char through uint8_t keeps
    // a byte of 0x80 or above from sign-extending into the high bits.
    const std::uint32_t length = (std::uint32_t(std::uint8_t(framed[0])) << 24) |
                                 (std::uint32_t(std::uint8_t(framed[1])) << 16) |
                                 (std::uint32_t(std::uint8_t(framed[2])) << 8) | std::uint8_t(framed[3]);
    // The prefix counts only the body, not its own four bytes.
    EXPECT_EQ(length, framed.size() - 4);
    EXPECT_EQ(framed.substr(4, 8), "bplist00");

    Pair pair;
    // A socketpair is bidirectional, so the server end can write while the client end reads.
    ASSERT_TRUE(wire::writeMessage(pair.server, message));
    PlistDict read;
    ASSERT_EQ(wire::readMessage(pair.client, read), wire::ReadStatus::Message);
    // Decoding must give back exactly the dictionary that was framed, data value included.
    EXPECT_EQ(read, message);
    ::close(pair.client);
}

TEST(HelperWire, BadInputIsMalformedOrClosed) {
    struct Case {
        const char* name;
        std::string bytes;
        wire::ReadStatus expected;
    };
    const std::string notPlist = "this is no property list";
    const std::string arrayPlist = platform::plistToBytes(
        PlistValue(platform::PlistArray{PlistValue("a")}), platform::PlistFormat::Binary);
    // Malformed cases deliver a header or body that the reader rejects: a zero or over-limit
    // length, bytes that do not parse, or a plist whose top level is an array. Closed cases end
    // before a full header or the promised body, as "cut short" promises 100 bytes but sends 5.
    const Case cases[] = {
        {"zero length", rawBytes(0, ""), wire::ReadStatus::Malformed},
        {"oversized length", rawBytes(wire::kMaxMessageBytes + 1, "x"), wire::ReadStatus::Malformed},
        {"not a plist", rawBytes(std::uint32_t(notPlist.size()), notPlist), wire::ReadStatus::Malformed},
        {"not a dictionary", rawBytes(std::uint32_t(arrayPlist.size()), arrayPlist), wire::ReadStatus::Malformed},
        {"cut short", rawBytes(100, "short"), wire::ReadStatus::Closed},
        {"half a header", std::string("\0\0", 2), wire::ReadStatus::Closed},
        {"nothing", "", wire::ReadStatus::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        // Each case goes out in one send before the close, so readMessage sees exactly these bytes
        // followed by end of stream.
        ASSERT_EQ(::send(pair.server, c.bytes.data(), c.bytes.size(), 0), ssize_t(c.bytes.size()));
        // Closing the writer turns a truncated frame into end of stream, so readMessage cannot
        // block waiting for more.
        pair.closeServer();
        PlistDict read;
        EXPECT_EQ(wire::readMessage(pair.client, read), c.expected);
        ::close(pair.client);
    }
}

// A socket path longer than an address holds is bound and reached through
// its folder, at its full path; a name too long even for that is refused
// with ENAMETOOLONG, never shortened into another path.
TEST(HelperWire, LongSocketPathsAreReachedThroughTheirFolderNeverShortened) {
    // Using 120 'f's plus the scratch folder makes the full path longer than sun_path (108 bytes
    // on Linux, 104 on macOS), so the path cannot go into the address as it stands.
    const fs::path folder = testenv::scratch() / std::string(120, 'f');
    fs::create_directories(folder);
    const fs::path path = folder / "tool.sock";
    ASSERT_GE(path.string().size(), sizeof(sockaddr_un::sun_path));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_TRUE(wire::bindUnixSocket(listener, path)) << std::strerror(errno);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The socket file must appear at the full path that was asked for, not at a cut-down one.
    EXPECT_TRUE(fs::is_socket(path));
    const int client = wire::connectUnixSocket(path);
    EXPECT_GE(client, 0) << std::strerror(errno);

    // The last component alone is 105 characters, too long for sun_path even when the socket is
    // reached relative to its folder.
    const fs::path tooLong = folder / (std::string(100, 'n') + ".sock");
    const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Clearing errno first shows that the failing call itself set ENAMETOOLONG, not something
    // earlier.
    errno = 0;
    EXPECT_FALSE(wire::bindUnixSocket(other, tooLong));
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    EXPECT_EQ(wire::connectUnixSocket(tooLong), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    // Nothing but the one socket was made, under no shortened name either.
    std::vector<fs::path> made;
    // Lists the folder so that any extra file, such as a socket bound under a truncated name,
    // would make the comparison fail.
    for (const auto& entry : fs::directory_iterator(folder)) made.push_back(entry.path());
    EXPECT_EQ(made, std::vector<fs::path>{path});
    // Skips descriptors left below zero by a failed socket or connect.
    for (int fd : {listener, client, other})
        if (fd >= 0) ::close(fd);
}

TEST(HelperWire, WritingToAPeerThatHasGoneFailsWithoutSigpipe) {
    // Closing the server end before writing means the write reaches a peer that no longer reads.
    Pair pair;
    pair.closeServer();
    // Would end the test program with SIGPIPE if the write let it through.
    EXPECT_FALSE(wire::writeMessage(pair.client, request("test")));
    ::close(pair.client);
}

// --- connection ----------------------------------------------------------

TEST(HelperConnectionTest, RepliesFindTheirRequestsInAnyOrder) {
    Pair pair;
    // The connection takes over the client descriptor: Pair's destructor never closes it, and the
    // dropped-connection test sees it closed once the connection is gone.
    auto connection = HelperConnection::adoptSocket(pair.client);
    connection->resume();
    // Each reply is tagged with the send it belongs to, so a reply handed to the wrong handler
    // shows up as a mismatch.
    Inbox<std::pair<int, PlistDict>> replies;
    connection->send(request("first"), [&](const PlistDict& r) { replies.put({1, r}); });
    connection->send(request("second"), [&](const PlistDict& r) { replies.put({2, r}); });

    PlistDict one, two;
    ASSERT_EQ(wire::readMessage(pair.server, one), wire::ReadStatus::Message);
    ASSERT_EQ(wire::readMessage(pair.server, two), wire::ReadStatus::Message);
    // The connection adds a sequence key to each outgoing request; the fake tool echoes it back so
    // the connection can match the reply.
    ASSERT_TRUE(one.count(wire::kSequenceKey));
    ASSERT_TRUE(two.count(wire::kSequenceKey));
    EXPECT_NE(one[wire::kSequenceKey], two[wire::kSequenceKey]);
    // Answer the second first.
    ASSERT_TRUE(wire::writeMessage(pair.server, {{"reply", PlistValue("to " + text(two, "request"))},
                                                 {wire::kSequenceKey, two[wire::kSequenceKey]}}));
    ASSERT_TRUE(wire::writeMessage(pair.server, {{"reply", PlistValue("to " + text(one, "request"))},
                                                 {wire::kSequenceKey, one[wire::kSequenceKey]}}));
    // Both replies must arrive even though they come back in the opposite order to the requests.
    auto got = replies.waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    for (const auto& [which, reply] : got) {
        EXPECT_EQ(text(reply, "reply"), which == 1 ? "to first" : "to second");
        // The sequence key is stripped before a handler sees its reply.
        EXPECT_FALSE(reply.count(wire::kSequenceKey));
    }
}

TEST(HelperConnectionTest, AHandlerMayWaitForTheReplyToItsOwnFollowUp) {
    Pair pair;
    auto connection = HelperConnection::adoptSocket(pair.client);
    connection->resume();
    Inbox<std::string> done;
    // The poll's reply arrives while this handler is still running. If its delivery had to wait
    // for this handler to return, waitFor would run its full 30 seconds and the result would be
    // "no answer".
    connection->send(request("operation"), [&](const PlistDict&) {
        // As an operation's handler does: send a poll and wait for its answer
        // while still inside this handler.
        Inbox<std::string> poll;
        connection->send(request("poll"), [&](const PlistDict& r) { poll.put(text(r, "reply")); });
        auto answer = poll.waitFor(1);
        done.put(answer.empty() ? "no answer" : answer[0]);
    });
    // The fake tool answers exactly two requests, the operation and then its poll, echoing each
    // sequence key and replying with the request name plus " answered".
    std::thread tool([&] {
        for (int i = 0; i < 2; ++i) {
            PlistDict in;
            if (wire::readMessage(pair.server, in) != wire::ReadStatus::Message) return;
            wire::writeMessage(pair.server, {{"reply", PlistValue(text(in, "request") + " answered")},
                                             {wire::kSequenceKey, in[wire::kSequenceKey]}});
        }
    });
    auto got = done.waitFor(1);
    // Joined only after the handler reported, by which time the tool has answered both requests.
    tool.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "poll answered");
}

TEST(HelperConnectionTest, ToolGoingAwayAnswersEveryPendingRequestAndInterrupts) {
    Pair pair;
    auto connection = HelperConnection::adoptSocket(pair.client);
    Inbox<HelperConnection::Event> events;
    connection->setEventHandler([&](HelperConnection::Event e) { events.put(e); });
    connection->resume();
    Inbox<PlistDict> replies;
    // Three requests are pending. The tool reads just one before hanging up, and all three must
    // still be answered.
    for (int i = 0; i < 3; ++i) connection->send(request("ops running"), [&](const PlistDict& r) { replies.put(r); });
    PlistDict in;
    ASSERT_EQ(wire::readMessage(pair.server, in), wire::ReadStatus::Message);
    pair.closeServer();

    auto got = replies.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    // Each pending handler gets a dictionary carrying the error key instead of a reply.
    for (const PlistDict& reply : got) {
        EXPECT_FALSE(reply.count("reply"));
        EXPECT_TRUE(reply.count(wire::kErrorKey));
    }
    auto seen = events.waitFor(1);
    ASSERT_EQ(seen.size(), 1u);
    // Losing a peer that was connected is reported as Interrupted. A connection that never reached
    // anything, or that was cancelled, reports Invalid, as the tests below show.
    EXPECT_EQ(seen[0], HelperConnection::Event::Interrupted);
    EXPECT_FALSE(connection->isConnected());

    // A send on the connection that has gone is a missing reply, not a crash.
    connection->send(request("test"), [&](const PlistDict& r) { replies.put(r); });
    // Inbox keeps every item, so this wait returns four and index 3 is the reply to the late send.
    got = replies.waitFor(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FALSE(got[3].count("reply"));
}

TEST(HelperConnectionTest, MalformedReplyEndsTheConnection) {
    Pair pair;
    auto connection = HelperConnection::adoptSocket(pair.client);
    connection->resume();
    Inbox<PlistDict> replies;
    connection->send(request("test"), [&](const PlistDict& r) { replies.put(r); });
    PlistDict in;
    ASSERT_EQ(wire::readMessage(pair.server, in), wire::ReadStatus::Message);
    // A zero-length frame, which readMessage reports as Malformed, is sent as the answer.
    std::string junk = rawBytes(0, "");
    ASSERT_EQ(::send(pair.server, junk.data(), junk.size(), 0), ssize_t(junk.size()));
    // The pending request is answered without a "reply" key, so the connection ended rather than
    // skipping the bad frame and waiting on.
    auto got = replies.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].count("reply"));
}

TEST(HelperConnectionTest, NothingServingTheSocketMakesItInvalid) {
    // Nothing listens at this path, so the connection cannot be made when it is resumed.
    auto connection = HelperConnection::createForSocket(testenv::scratch() / "nobody.sock");
    Inbox<HelperConnection::Event> events;
    connection->setEventHandler([&](HelperConnection::Event e) { events.put(e); });
    connection->resume();
    auto seen = events.waitFor(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], HelperConnection::Event::Invalid);
    Inbox<PlistDict> replies;
    // A send after the Invalid event is still answered, with a dictionary that has no reply in it.
    connection->send(request("test"), [&](const PlistDict& r) { replies.put(r); });
    auto got = replies.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].count("reply"));
}

TEST(HelperConnectionTest, CancelAnswersPendingRequestsAndInvalidates) {
    Pair pair;
    auto connection = HelperConnection::adoptSocket(pair.client);
    Inbox<HelperConnection::Event> events;
    connection->setEventHandler([&](HelperConnection::Event e) { events.put(e); });
    connection->resume();
    Inbox<PlistDict> replies;
    connection->send(request("test"), [&](const PlistDict& r) { replies.put(r); });
    // Cancelled straight after the send, before the fake tool has read anything.
    connection->cancel();
    auto got = replies.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].count("reply"));
    auto seen = events.waitFor(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], HelperConnection::Event::Invalid);
}

TEST(HelperConnectionTest, DroppedConnectionStillDeliversPendingReplies) {
    Pair pair;
    Inbox<PlistDict> replies;
    {
        // The only owning pointer goes out of scope at the closing brace while the request is
        // still unanswered.
        auto connection = HelperConnection::adoptSocket(pair.client);
        connection->resume();
        connection->send(request("test"), [&](const PlistDict& r) { replies.put(r); });
    }
    PlistDict in;
    // The request was written before the drop and still reaches the tool.
    ASSERT_EQ(wire::readMessage(pair.server, in), wire::ReadStatus::Message);
    ASSERT_TRUE(wire::writeMessage(pair.server, {{"reply", PlistValue("ok")}, {wire::kSequenceKey, in[wire::kSequenceKey]}}));
    auto got = replies.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(text(got[0], "reply"), "ok");
    // Nothing is owed any more: the connection closes its end.
    PlistDict after;
    EXPECT_EQ(wire::readMessage(pair.server, after), wire::ReadStatus::Closed);
}

// --- installer -------------------------------------------------------------

class HelperInstallerTest : public testing::Test {
protected:
    // Writes an executable shell script that exits 0 at scratch/bundle/<label>, as the source file
    // that bless copies.
    fs::path makeSourceTool() {
        fs::path tool = testenv::scratch() / "bundle" / kLabel;
        testenv::writeFile(tool, "#!/bin/sh\nexit 0\n");
        ::chmod(tool.c_str(), 0755);
        return tool;
    }
};

TEST_F(HelperInstallerTest, NoJobWithoutInstallation) {
    // With no job installed for the label, there is no job dictionary and createMachService gives
    // nullptr.
    EXPECT_FALSE(HelperInstaller::jobDictionary(kLabel).has_value());
    EXPECT_EQ(HelperConnection::createMachService(kLabel), nullptr);
}

TEST_F(HelperInstallerTest, PathsLieUnderTheSystemRoot) {
    // Every path is derived from testenv::root(), so these tests only touch folders under the test
    // environment's root.
    EXPECT_EQ(HelperInstaller::toolPath(kLabel), testenv::root() / "Library/PrivilegedHelperTools" / kLabel);
    EXPECT_EQ(HelperInstaller::jobPlistPath(kLabel), testenv::root() / "Library/LaunchDaemons" / (kLabel + ".plist"));
    // Only the socket's folder is fixed here; its file name is left to socketPath.
    EXPECT_EQ(HelperInstaller::socketPath(kLabel).parent_path(), testenv::root() / "Library/PrivilegedHelperTools");
}

TEST_F(HelperInstallerTest, BlessInstallsTheToolAndRegistersItsJob) {
    fs::path source = makeSourceTool();
    platform::HelperInstallOptions options;
    options.sourceTool = source;
    options.applicationExecutable = "/opt/Ostrelle.app/Contents/MacOS/Ostrelle";
    // Each installer test sets launch to None; where a running tool is needed, the test plays it.
    options.launch = platform::HelperLaunch::None;
    std::string error;
    ASSERT_TRUE(HelperInstaller::bless(kLabel, &error, options)) << error;

    const fs::path tool = HelperInstaller::toolPath(kLabel);
    // The installed tool is byte-for-byte the source tool.
    EXPECT_EQ(testenv::readFile(tool), testenv::readFile(source));
    struct stat st{};
    ASSERT_EQ(::stat(tool.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat(HelperInstaller::jobPlistPath(kLabel).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Nothing is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(tool.parent_path()), fs::directory_iterator()), 1);

    auto job = HelperInstaller::jobDictionary(kLabel);
    ASSERT_TRUE(job.has_value());
    // The job dictionary read back records the label, the installed tool, the socket, the caller's
    // user id, the application and the system root.
    EXPECT_EQ(text(*job, HelperInstaller::kLabelKey), kLabel);
    EXPECT_EQ(text(*job, HelperInstaller::kProgramKey), tool.string());
    EXPECT_EQ(text(*job, HelperInstaller::kSocketPathKey), HelperInstaller::socketPath(kLabel).string());
    // Compared as an integer with -1 as the fallback, so a missing or non-integer user id fails.
    EXPECT_EQ(job->at(HelperInstaller::kUserIDKey).toInt(-1), std::int64_t(::getuid()));
    EXPECT_EQ(text(*job, HelperInstaller::kApplicationKey), "/opt/Ostrelle.app/Contents/MacOS/Ostrelle");
    EXPECT_EQ(text(*job, HelperInstaller::kSystemRootKey), testenv::root().string());

    // Blessing again replaces both.
    testenv::writeFile(source, "#!/bin/sh\nexit 1\n");
    // Blessing over existing files succeeds, and the tool's content follows the new source.
    ASSERT_TRUE(HelperInstaller::bless(kLabel, &error, options)) << error;
    EXPECT_EQ(testenv::readFile(tool), "#!/bin/sh\nexit 1\n");
}

TEST_F(HelperInstallerTest, BlessFailsWithAReason) {
    platform::HelperInstallOptions options;
    options.launch = platform::HelperLaunch::None;
    options.sourceTool = testenv::scratch() / "missing";
    std::string error;
    // A missing source tool fails with an error that names it, and no job is left registered.
    EXPECT_FALSE(HelperInstaller::bless(kLabel, &error, options));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(HelperInstaller::jobDictionary(kLabel).has_value());

    options.sourceTool = makeSourceTool();
    // Labels that are empty, contain a slash, or are "..": each one is refused with a non-empty
    // error.
    for (const std::string label : {"", "../escape", "a/b", ".."}) {
        error.clear();
        EXPECT_FALSE(HelperInstaller::bless(label, &error, options)) << label;
        EXPECT_FALSE(error.empty());
    }
    // The "../escape" label must not have created anything named escape at the root.
    EXPECT_FALSE(fs::exists(testenv::root() / "escape"));
}

TEST_F(HelperInstallerTest, MachServiceConnectionReachesTheSocketOfTheJob) {
    fs::path source = makeSourceTool();
    platform::HelperInstallOptions options;
    options.sourceTool = source;
    options.launch = platform::HelperLaunch::None;
    std::string error;
    ASSERT_TRUE(HelperInstaller::bless(kLabel, &error, options)) << error;

    const fs::path socketPath = HelperInstaller::socketPath(kLabel);
    // The test plays the tool, binding the job's socket path with the same helper the tool uses.
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // However long the temporary folder's path, as the tool itself binds it.
    ASSERT_TRUE(wire::bindUnixSocket(listener, socketPath)) << socketPath << ": " << std::strerror(errno);
    ASSERT_EQ(::listen(listener, 4), 0);

    // The kernel names the listening process: this one.
    EXPECT_EQ(HelperInstaller::servingPid(socketPath), ::getpid());
    // Stopping an older tool never touches a process that is not the tool.
    EXPECT_FALSE(HelperInstaller::stopServingTool(socketPath, kLabel));

    // createMachService reaches the socket through the installed job; this connection is used
    // without a resume call.
    auto connection = HelperConnection::createMachService(kLabel);
    ASSERT_NE(connection, nullptr);
    Inbox<PlistDict> replies;
    connection->send(request("test"), [&](const PlistDict& r) { replies.put(r); });
    int served = ::accept(listener, nullptr, nullptr);
    // The probes above were accepted first and have closed already.
    PlistDict in;
    // Skips accepted connections that end without a full message, and keeps accepting until one
    // carries the request.
    while (served >= 0 && wire::readMessage(served, in) != wire::ReadStatus::Message) {
        ::close(served);
        served = ::accept(listener, nullptr, nullptr);
    }
    ASSERT_GE(served, 0);
    EXPECT_EQ(text(in, "request"), "test");
    ASSERT_TRUE(wire::writeMessage(served, {{"reply", PlistValue("ok")}, {wire::kSequenceKey, in[wire::kSequenceKey]}}));
    auto got = replies.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(text(got[0], "reply"), "ok");
    ::close(served);
    ::close(listener);
    // Once the listener is closed, no process is reported as serving the socket.
    EXPECT_FALSE(HelperInstaller::servingPid(socketPath).has_value());
}
