// The real helper tool, run as this user under the test's system root: this
// test program registers itself as the application the tool serves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AttributeErasure.h"
#include "AttributeKeeping.h"
#include "Clock.h"
#include "DisplayName.h"
#include "EraseWriter.h"
#include "ExtendedAttributes.h"
#include "FileOperations.h"
#include "HelperConnection.h"
#include "HelperInstaller.h"
#include "HelperToolClient.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::HelperConnection;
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

bool stillRunning(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

fs::path thisExecutable() { return fs::read_symlink("/proc/self/exe"); }

// Makes the account database under the test's system root give this user
// `home` (the owner of the system root plays root there), with every folder
// from the root down to it made and writable by its owner alone.
void setAccountHome(const std::string& home) {
    const fs::path root = testenv::root();
    testenv::writeFile(root / "etc" / "passwd",
                       "tester:x:" + std::to_string(::getuid()) + ":" + std::to_string(::getgid()) + "::" + home +
                           ":/bin/sh\n");
    fs::permissions(root / "etc" / "passwd", fs::perms(0644));
    fs::path folder = root;
    fs::permissions(folder, fs::perms(0755));
    for (const fs::path& part : fs::path(home).relative_path()) {
        folder /= part;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms(0755));
    }
}

// The home folder the tool serves this user in, set up by startTool().
fs::path servedHome() { return testenv::root() / "home" / "tester"; }

class HelperToolTest : public testing::Test {
protected:
    void TearDown() override {
        // Every tool a test started is stopped here, whatever happened.
        for (pid_t pid : started_) {
            ::kill(pid, SIGKILL);
            EXPECT_TRUE(eventually([pid] { return !stillRunning(pid); }));
        }
    }

    // Installs the built tool and starts it as this user, serving `application`.
    pid_t startTool(const fs::path& application = thisExecutable()) {
        setAccountHome("/home/tester");
        platform::HelperInstallOptions options;
        options.sourceTool = fs::path(OSTRELLE_BUNDLE_DIR) / "Contents/Library/LaunchServices" / kLabel;
        options.applicationExecutable = application;
        options.launch = platform::HelperLaunch::Direct;
        std::string error;
        pid_t pid = -1;
        bool blessed = HelperInstaller::bless(kLabel, &error, options, &pid);
        if (pid > 0) started_.push_back(pid);
        EXPECT_TRUE(blessed) << error;
        return pid;
    }

    // Sends one request on a fresh connection and waits for its answer.
    PlistDict call(const PlistDict& request) {
        auto connection = HelperConnection::createMachService(kLabel);
        if (!connection) return {};
        return call(connection, request);
    }
    static PlistDict call(const std::shared_ptr<HelperConnection>& connection, const PlistDict& request) {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<PlistDict> answer;
        connection->send(request, [&](const PlistDict& reply) {
            std::lock_guard<std::mutex> lock(mutex);
            answer = reply;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return answer.has_value(); });
        return answer.value_or(PlistDict{});
    }

    static PlistDict operation(const std::string& name, const std::string& path, const std::string& uuid,
                               std::optional<int> method = std::nullopt) {
        PlistDict r{{"request", PlistValue(name)}, {"uuid", PlistValue(uuid)}};
        if (!path.empty() || name != "purge") r["path"] = PlistValue(engine::HelperToolClient::pathData(path));
        if (method) r["erase option"] = PlistValue(std::uint64_t(*method));
        return r;
    }

    // Runs an operation to its end on one connection; answers its first reply.
    std::string runOperation(const PlistDict& request) { return text(runOperationReply(request), "reply"); }
    PlistDict runOperationReply(const PlistDict& request) {
        auto connection = HelperConnection::createMachService(kLabel);
        EXPECT_NE(connection, nullptr);
        if (!connection) return {};
        const PlistDict first = call(connection, request);
        if (text(first, "reply") != "started") return first;
        const PlistDict poll{{"request", PlistValue("ops running")}, {"uuid", request.at("uuid")}};
        EXPECT_TRUE(eventually([&] { return text(call(connection, poll), "reply") == "no"; }));
        return first;
    }

    std::vector<pid_t> started_;
};

}  // namespace

TEST_F(HelperToolTest, AnswersTestAndVersion) {
    ASSERT_GT(startTool(), 0);
    EXPECT_EQ(text(call({{"request", PlistValue("test")}}), "reply"), "ok");
    EXPECT_EQ(text(call({{"request", PlistValue("Get Version Number")}}), "reply"), "1.0");
    EXPECT_EQ(text(call({{"request", PlistValue("ops running")}, {"uuid", PlistValue("UNKNOWN")}}), "reply"), "no");
    EXPECT_EQ(text(call({{"request", PlistValue("abort")}, {"uuid", PlistValue("UNKNOWN")}}), "reply"), "done");
    EXPECT_EQ(text(call({{"request", PlistValue("reboot")}}), "reply"), "refused");
}

TEST_F(HelperToolTest, DeletesFilesAndFoldersWithoutFollowingLinks) {
    ASSERT_GT(startTool(), 0);
    const fs::path work = servedHome() / "work";
    const fs::path outside = servedHome() / "outside";
    testenv::writeFile(outside / "keep.txt", "precious");
    testenv::writeFile(work / "file.txt", "x");
    testenv::writeFile(work / "folder" / "deep" / "a.txt", "a");
    fs::create_symlink(outside / "keep.txt", work / "folder" / "link-to-keep");
    fs::create_symlink(outside, work / "folder" / "link-to-outside");
    fs::create_symlink(outside / "keep.txt", work / "lone-link");
    fs::create_directory_symlink(outside, work / "linked-dir");

    EXPECT_EQ(runOperation(operation("delete", (work / "file.txt").string(), "A")), "started");
    EXPECT_FALSE(fs::exists(work / "file.txt"));
    EXPECT_EQ(runOperation(operation("delete", (work / "folder").string(), "B")), "started");
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "folder")));
    EXPECT_EQ(runOperation(operation("delete", (work / "lone-link").string(), "C")), "started");
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "lone-link")));
    // A link among the folders leading to the path is not followed either:
    // the request is refused, with the reason.
    const PlistDict throughLink = runOperationReply(operation("delete", (work / "linked-dir" / "keep.txt").string(), "D"));
    EXPECT_EQ(text(throughLink, "reply"), "refused");
    EXPECT_NE(text(throughLink, "reason").find("is a link or not a folder"), std::string::npos)
        << text(throughLink, "reason");
    // A folder on the way that is not there: the system's reason, in lower case as every reason is.
    const PlistDict missing = runOperationReply(operation("delete", (work / "gone" / "file.txt").string(), "D2"));
    EXPECT_EQ(text(missing, "reason"), (work / "gone").string() + " cannot be reached: no such file or directory");

    EXPECT_EQ(testenv::readFile(outside / "keep.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(work / "linked-dir"));
}

TEST_F(HelperToolTest, ErasesByOverwritingBeforeRemoving) {
    ASSERT_GT(startTool(), 0);
    const fs::path work = servedHome() / "work";
    const fs::path file = work / "secret.bin";
    testenv::writeFile(file, std::string(40000, 'A'));  // one full chunk and a part
    const fs::path outside = servedHome() / "outside.txt";
    testenv::writeFile(outside, "precious");
    fs::create_symlink(outside, work / "link");
    // Keeps the data reachable after the name is gone.
    int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    EXPECT_EQ(runOperation(operation("erase", file.string(), "E", 0)), "started");
    EXPECT_EQ(runOperation(operation("erase", (work / "link").string(), "F", 0)), "started");

    EXPECT_FALSE(fs::exists(file));
    std::string after(40000, '?');
    ASSERT_EQ(::pread(held, after.data(), after.size(), 0), ssize_t(after.size()));
    ::close(held);
    EXPECT_EQ(after, std::string(40000, '\0'));
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "link")));
    EXPECT_EQ(testenv::readFile(outside), "precious");
}

// The tool's erase takes the file's extended attributes too: kept open past
// its removal, the file has none left, the access control list included.
TEST_F(HelperToolTest, ErasesTheFilesAttributesBeforeRemovingIt) {
    ASSERT_GT(startTool(), 0);
    const fs::path file = servedHome() / "work" / "noted.txt";
    testenv::writeFile(file, std::string(5000, 'A'));
    if (const auto cannot = testenv::setAttribute(file, "user.note", "the note's text")) GTEST_SKIP() << *cannot;
    ASSERT_EQ(testenv::setAttribute(file, "user.long", std::string(3000, 'L')), std::nullopt);
    const bool withAcl = !testenv::setAttribute(file, "system.posix_acl_access", testenv::accessControlList());
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(testenv::attributesOf(held).size(), withAcl ? 3u : 2u);

    EXPECT_EQ(runOperation(operation("erase", file.string(), "G", 1)), "started");

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(testenv::attributesOf(held), std::vector<std::string>{});
    ::close(held);
}

TEST_F(HelperToolTest, RefusesWhatItCannotServe) {
    ASSERT_GT(startTool(), 0);
    const fs::path victim = servedHome() / "victim.txt";
    testenv::writeFile(victim, "v");
    fs::create_directories(servedHome() / "sub");
    const std::string climbing = (servedHome() / "sub" / ".." / "victim.txt").string();
    const std::string relative = fs::relative(victim, fs::current_path()).string();

    struct Case {
        const char* name;
        PlistDict request;
    };
    PlistDict noUuid = operation("delete", victim.string(), "X");
    noUuid.erase("uuid");
    PlistDict noPath = operation("delete", victim.string(), "X");
    noPath.erase("path");
    PlistDict textPath = operation("delete", victim.string(), "X");
    textPath["path"] = PlistValue(victim.string());
    PlistDict zeroInside = operation("delete", victim.string() + std::string(1, '\0') + "x", "X");
    PlistDict noName = operation("delete", victim.string(), "X");
    noName.erase("request");
    const Case cases[] = {
        {"relative path", operation("delete", relative, "R1")},
        {"dot-dot", operation("delete", climbing, "R2")},
        {"dot-dot erase", operation("erase", climbing, "R3", 0)},
        {"the root itself", operation("delete", "/", "R4")},
        {"the root itself, twice", operation("erase", "//", "R7", 0)},
        {"an empty path", operation("delete", "", "R8")},
        {"erase option beyond 8", operation("erase", victim.string(), "R5", 9)},
        {"erase without option", operation("erase", victim.string(), "R6")},
        {"no uuid", noUuid},
        {"no path", noPath},
        {"path as text", textPath},
        {"zero inside the path", zeroInside},
        {"no request name", noName},
        {"an unknown request", operation("format", victim.string(), "R9")},
    };
    auto connection = HelperConnection::createMachService(kLabel);
    ASSERT_NE(connection, nullptr);
    for (const Case& c : cases) {
        const PlistDict answer = call(connection, c.request);
        EXPECT_EQ(text(answer, "reply"), "refused") << c.name;
        // Every refusal says why.
        EXPECT_NE(text(answer, "reason"), "<missing>") << c.name;
        EXPECT_FALSE(text(answer, "reason").empty()) << c.name;
    }
    EXPECT_EQ(testenv::readFile(victim), "v");
    // The connection still serves after all those refusals.
    EXPECT_EQ(text(call(connection, {{"request", PlistValue("test")}}), "reply"), "ok");
}

// A program posing as the application gets nothing outside what the suite
// cleans: the user's own home (from the peer's account, not the request) and
// the system folders the application hands to deletion. Anything else is
// refused and stays as it is, whatever the request says.
TEST_F(HelperToolTest, ServesOnlyTheUsersHomeAndTheCleanedSystemFolders) {
    ASSERT_GT(startTool(), 0);
    const fs::path elsewhere = testenv::scratch() / "elsewhere";
    const fs::path systemFile = testenv::root() / "etc" / "shadow";
    const fs::path otherLibrary = testenv::root() / "Library" / "Preferences" / "system.plist";
    const fs::path plugIn = testenv::root() / "Library" / "Internet Plug-Ins" / "Old.plugin" / "x";
    const fs::path leftover = testenv::root() / "Applications" / "Ostrelle" / "Ostrelle.zip";
    const fs::path home = servedHome();
    for (const fs::path& f : {elsewhere / "a", systemFile, otherLibrary, plugIn, leftover, home / "mine"})
        testenv::writeFile(f, "data");
    // A link inside the home leading out of it is not a way out either.
    fs::create_directory_symlink(elsewhere, home / "out");

    const struct {
        const char* name;
        fs::path path;
        const char* request;
        bool served;
    } cases[] = {
        {"outside every served folder", elsewhere / "a", "delete", false},
        {"outside, erased", elsewhere / "a", "erase", false},
        {"a system file", systemFile, "delete", false},
        {"a system folder nobody cleans", otherLibrary, "erase", false},
        {"the home folder itself", home, "delete", false},
        {"the system root itself", testenv::root(), "delete", false},
        {"a cleaned system folder itself", testenv::root() / "Library" / "Internet Plug-Ins", "delete", false},
        {"an add-on in a cleaned system folder", plugIn.parent_path(), "erase", true},
        {"an update leftover", leftover, "delete", true},
        {"a file of the user", home / "mine", "erase", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<int> method;
        if (std::string(c.request) == "erase") method = 0;
        std::string uuid = "S";
        uuid += std::to_string(n++);
        const std::string first = runOperation(operation(c.request, c.path.string(), uuid, method));
        EXPECT_EQ(first, c.served ? "started" : "refused");
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.served);
    }
    // Through the link: refused by the walk (the link is never followed).
    EXPECT_EQ(runOperation(operation("delete", (home / "out" / "a").string(), "L")), "refused");
    for (const fs::path& f : {elsewhere / "a", systemFile, otherLibrary}) EXPECT_EQ(testenv::readFile(f), "data");
    EXPECT_TRUE(fs::is_symlink(home / "out"));
}

// The home comes from the account and is served only where nobody but root
// can replace it or a folder above it; each connection looks it up afresh.
TEST_F(HelperToolTest, ServesAHomeOnlyWhereOnlyRootCanReplaceIt) {
    ASSERT_GT(startTool(), 0);
    const fs::path root = testenv::root();
    const fs::path secret = root / "etc" / "secret";
    testenv::writeFile(secret, "system");
    const bool asRoot = ::geteuid() == 0;

    struct Case {
        const char* name;
        const char* account;           // the home in the account database
        std::function<void()> arrange;  // after the account's folders are made
        fs::path target;                // the path asked for
        bool served;
        fs::path keeps;                 // what must stay whatever is asked
    };
    // /linked -> var/home, a link of root's, and a file in the home behind it.
    const auto linkedHomeWith = [&root](const char* file) {
        return [&root, file] {
            testenv::writeFile(root / "var/home/user" / file, "x");
            fs::remove_all(root / "linked");
            fs::create_directory_symlink("var/home", root / "linked");
        };
    };
    const std::vector<Case> cases = {
        {"plain home", "/home/plain", [&] { testenv::writeFile(root / "home/plain/file", "x"); },
         root / "home/plain/file", true, secret},
        {"a link of root's above the home, as the account spells it", "/linked/user", linkedHomeWith("a"),
         root / "linked/user/a", true, secret},
        {"a link of root's above the home, at its real path", "/linked/user", linkedHomeWith("b"),
         root / "var/home/user/b", true, secret},
        {"a home in a sticky folder writable by all", "/tmp/plain",
         [&] {
             testenv::writeFile(root / "tmp/plain/file", "x");
             fs::permissions(root / "tmp", fs::perms(01777));
         },
         root / "tmp/plain/file", false, root / "tmp/plain/file"},
        {"a home in a sticky folder writable by all, swapped for a link", "/tmp/victim",
         [&] {
             fs::permissions(root / "tmp", fs::perms(01777));
             fs::remove(root / "tmp/victim");
             fs::create_directory_symlink(root / "etc", root / "tmp/victim");
         },
         root / "tmp/victim/secret", false, secret},
        {"a home of the root folder", "/", [] {}, secret, false, secret},
    };
    std::vector<Case> all = cases;
    // Links of another user need root to make: the suite runs as root in CI.
    if (asRoot)
        all.push_back({"a link of another user's above the home", "/theirs/user",
                       [&] {
                           testenv::writeFile(root / "var/home/user/c", "x");
                           fs::remove_all(root / "theirs");
                           fs::create_directory_symlink("var/home", root / "theirs");
                           ASSERT_EQ(::lchown((root / "theirs").c_str(), 65534, 65534), 0);
                       },
                       root / "theirs/user/c", false, root / "var/home/user/c"});
    else
        std::printf("Not checked here: a link of another user above the home (making one needs root)\n");

    int n = 0;
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        setAccountHome(c.account);
        c.arrange();
        for (const char* request : {"delete", "erase"}) {
            if (c.served && std::string(request) == "erase") continue;  // the first request took it
            std::optional<int> method;
            if (std::string(request) == "erase") method = 0;
            const PlistDict answer =
                runOperationReply(operation(request, c.target.string(), "H" + std::to_string(n++), method));
            EXPECT_EQ(text(answer, "reply"), c.served ? "started" : "refused") << request;
            if (!c.served) {
                EXPECT_NE(text(answer, "reason"), "<missing>") << request;
            }
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(c.target)), !c.served);
        EXPECT_TRUE(fs::exists(c.keeps));
        std::error_code ec;
        fs::permissions(root / "tmp", fs::perms(0755), ec);
    }
    EXPECT_EQ(testenv::readFile(secret), "system");
}

// The cleaned system folders are reached without following a link either.
TEST_F(HelperToolTest, DoesNotFollowALinkAtACleanedSystemFolder) {
    ASSERT_GT(startTool(), 0);
    const fs::path elsewhere = testenv::scratch() / "elsewhere";
    testenv::writeFile(elsewhere / "agent.plist", "keep");
    fs::create_directories(testenv::root() / "Library");
    fs::create_directory_symlink(elsewhere, testenv::root() / "Library" / "LaunchAgents");
    EXPECT_EQ(runOperation(operation("delete", (testenv::root() / "Library/LaunchAgents/agent.plist").string(), "G")),
              "refused");
    EXPECT_EQ(testenv::readFile(elsewhere / "agent.plist"), "keep");
}

TEST_F(HelperToolTest, MalformedInputClosesOnlyThatConnection) {
    ASSERT_GT(startTool(), 0);
    int raw = wire::connectUnixSocket(HelperInstaller::socketPath(kLabel));
    ASSERT_GE(raw, 0);
    const char junk[] = {0x7f, 0x7f, 0x7f, 0x7f, 'x'};
    ASSERT_EQ(::send(raw, junk, sizeof junk, MSG_NOSIGNAL), ssize_t(sizeof junk));
    PlistDict answer;
    EXPECT_EQ(wire::readMessage(raw, answer), wire::ReadStatus::Closed);
    ::close(raw);
    EXPECT_EQ(text(call({{"request", PlistValue("test")}}), "reply"), "ok");
}

TEST_F(HelperToolTest, RefusesAPeerThatIsNotTheRegisteredApplication) {
    ASSERT_GT(startTool("/usr/bin/some-other-application"), 0);
    const fs::path file = servedHome() / "file.txt";
    testenv::writeFile(file, "x");
    PlistDict answer = call(operation("delete", file.string(), "P"));
    EXPECT_FALSE(answer.count("reply"));
    int raw = wire::connectUnixSocket(HelperInstaller::socketPath(kLabel));
    ASSERT_GE(raw, 0);
    // The tool may have closed before the request even arrives.
    wire::writeMessage(raw, {{"request", PlistValue("test")}});
    EXPECT_EQ(wire::readMessage(raw, answer), wire::ReadStatus::Closed);
    ::close(raw);
    EXPECT_TRUE(fs::exists(file));
}

namespace {

// The installed tool started again, its log (standard error) going to `log`;
// -1 when it cannot be started.
pid_t startToolLoggingTo(const fs::path& log) {
    const std::string tool = HelperInstaller::toolPath(kLabel).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(tool.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// A tool started by the test, killed and reaped as the test ends.
struct Reaped {
    pid_t pid;
    ~Reaped() {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
};

std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// A tool installed by another user serves nothing of this one, and says so:
// the one request it reads gets "refused" with the reason, which its log
// tells as well, and the connection ends. Our client then tells that reason
// rather than that no tool could be installed.
TEST_F(HelperToolTest, RefusesAnotherUserAndSaysWhy) {
    ASSERT_GT(startTool(), 0);  // installs the tool
    const uid_t other = ::getuid() + 1;
    const fs::path jobPath = HelperInstaller::jobPlistPath(kLabel);
    auto job = platform::plistFromFile(jobPath);
    ASSERT_TRUE(job && job->isDict());
    PlistDict edited = *job->dict();
    edited[HelperInstaller::kUserIDKey] = PlistValue(static_cast<std::int64_t>(other));
    ASSERT_TRUE(platform::plistToFile(PlistValue(edited), jobPath, platform::PlistFormat::Xml));
    fs::permissions(jobPath, fs::perms(0644));

    const fs::path log = testenv::scratch() / "tool.log";
    const pid_t tool = startToolLoggingTo(log);
    ASSERT_GT(tool, 0);
    const Reaped reap{tool};
    // It takes the socket over from the one started above.
    ASSERT_TRUE(eventually([&] { return HelperInstaller::servingPid(HelperInstaller::socketPath(kLabel)) == tool; }));

    const std::string reason = "the helper tool running belongs to another user and refuses this one";
    const fs::path file = servedHome() / "file.txt";
    testenv::writeFile(file, "x");
    int raw = wire::connectUnixSocket(HelperInstaller::socketPath(kLabel));
    ASSERT_GE(raw, 0);
    PlistDict request = operation("delete", file.string(), "O");
    request[wire::kSequenceKey] = PlistValue(std::uint64_t(7));
    ASSERT_TRUE(wire::writeMessage(raw, request));
    PlistDict answer;
    ASSERT_EQ(wire::readMessage(raw, answer), wire::ReadStatus::Message);
    EXPECT_EQ(text(answer, "reply"), "refused");
    EXPECT_EQ(text(answer, "reason"), reason);
    EXPECT_EQ(answer.count(wire::kSequenceKey) ? answer.at(wire::kSequenceKey).toInt() : 0, 7);
    EXPECT_EQ(wire::readMessage(raw, answer), wire::ReadStatus::Closed);
    ::close(raw);
    EXPECT_TRUE(fs::exists(file));
    const std::string expected = "Refused a connection from uid " + std::to_string(::getuid()) + " (pid " +
                                 std::to_string(::getpid()) + "): the tool serves only uid " +
                                 std::to_string(other) + ", who installed it";
    EXPECT_TRUE(eventually([&] { return fileText(log).find(expected) != std::string::npos; })) << fileText(log);

    platform::Clock::setTimeScale(0.04);
    std::atomic<bool> running{false}, abort{false};
    engine::HelperToolServices services = engine::HelperToolServices::system();
    services.blessJob = [](const std::string&, std::string* error) {
        *error = "no administrator to ask";
        return false;
    };
    {
        engine::HelperToolClient client(running, abort, [] { return -1; }, services);
        client.deleteViaHelperTool(file.string());
        ASSERT_TRUE(eventually([&] { return !running; }));
        EXPECT_EQ(client.lastOperationReason(), reason);
        EXPECT_FALSE(client.couldNotBeInstalled());
    }
    EXPECT_TRUE(fs::exists(file));
}

// Every line of the tool's log shows a name that is no text as the programs
// show it (platform::displayName): the request's path, and the reason that
// names a folder of it, which the application is told in the same form.
TEST_F(HelperToolTest, TheLogShowsNamesThatAreNoTextEscaped) {
    ASSERT_GT(startTool(), 0);  // installs the tool
    const fs::path log = testenv::scratch() / "tool.log";
    const pid_t tool = startToolLoggingTo(log);
    ASSERT_GT(tool, 0);
    const Reaped reap{tool};
    ASSERT_TRUE(eventually([&] { return HelperInstaller::servingPid(HelperInstaller::socketPath(kLabel)) == tool; }));

    const std::string odd = "\xFF\xFE";
    const fs::path outside = servedHome().parent_path() / ("other" + odd) / "file";
    const fs::path linked = servedHome() / odd;
    fs::create_directories(servedHome() / "real");
    fs::create_directory_symlink(servedHome() / "real", linked);
    const std::string shownOutside = platform::displayName(outside.string());
    const std::string shownLinked = platform::displayName(linked.string());
    ASSERT_NE(shownLinked, linked.string());
    EXPECT_EQ(runOperation(operation("delete", outside.string(), "E1")), "refused");
    // The application is told the reason as it shows it: only text goes on
    // the wire, and a reason of raw bytes would lose the whole answer.
    const PlistDict refused = runOperationReply(operation("erase", (linked / "file").string(), "E2", 0));
    EXPECT_EQ(text(refused, "reply"), "refused");
    EXPECT_EQ(text(refused, "reason"), shownLinked + " is a link or not a folder, and is not followed");
    EXPECT_TRUE(eventually([&] {
        const std::string text = fileText(log);
        return text.find("Refused delete " + shownOutside + " for uid") != std::string::npos &&
               text.find("Refused erase " + shownLinked + "/file for uid " + std::to_string(::getuid()) + ": " +
                         shownLinked + " is a link") != std::string::npos;
    })) << fileText(log);
    EXPECT_EQ(fileText(log).find(odd), std::string::npos) << "no name in its raw bytes";
}

TEST_F(HelperToolTest, PurgeFinishes) {
    ASSERT_GT(startTool(), 0);
    PlistDict purge{{"request", PlistValue("purge")}, {"uuid", PlistValue("M")}};
    EXPECT_EQ(runOperation(purge), "started");
}

TEST_F(HelperToolTest, BlessingAgainReplacesTheRunningTool) {
    const pid_t first = startTool();
    ASSERT_GT(first, 0);
    const pid_t second = startTool();
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_TRUE(eventually([first] { return !stillRunning(first); }));
    EXPECT_EQ(HelperInstaller::servingPid(HelperInstaller::socketPath(kLabel)), second);
    EXPECT_EQ(text(call({{"request", PlistValue("test")}}), "reply"), "ok");
}

TEST_F(HelperToolTest, ClientDeletesThroughTheInstalledTool) {
    ASSERT_GT(startTool(), 0);
    platform::Clock::setTimeScale(0.04);
    const fs::path file = servedHome() / "locked" / "file.txt";
    testenv::writeFile(file, "x");
    std::atomic<bool> running{false}, abort{false};
    engine::HelperToolServices services = engine::HelperToolServices::system();
    std::atomic<int> blessed{0};
    services.blessJob = [&](const std::string&, std::string*) {
        ++blessed;
        return false;
    };
    {
        engine::HelperToolClient client(running, abort, [] { return -1; }, services);
        client.deleteViaHelperTool(file.string());
        EXPECT_TRUE(eventually([&] { return !running; }));
    }
    EXPECT_EQ(blessed, 0);  // the installed tool answered version 1.0, as expected
    EXPECT_FALSE(fs::exists(file));
}

namespace {

// The installed tool started again in a mount namespace of its own, private
// to it, with each (from, onto) bound in order: what an administrator's bind
// mounts look like to the tool. The pid of the tool, or -1 with the reason
// in `why` when no such namespace can be made here.
pid_t startToolWithBindMounts(const std::vector<std::pair<fs::path, fs::path>>& binds, std::string* why) {
    const std::string tool = HelperInstaller::toolPath(kLabel).string();
    std::vector<std::pair<std::string, std::string>> mounts;
    for (const auto& [from, onto] : binds) mounts.emplace_back(from.string(), onto.string());
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        *why = "no fork";
        return -1;
    }
    if (child == 0) {
        // Only system calls here: the test program has threads.
        auto fail = [&](const char* step) {
            const int error = errno;
            (void)!::write(channel[1], step, std::strlen(step));
            (void)!::write(channel[1], ": ", 2);
            const char* text = std::strerror(error);
            (void)!::write(channel[1], text, std::strlen(text));
            ::_exit(1);
        };
        if (::unshare(CLONE_NEWNS) != 0) fail("unshare");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("making the mounts private");
        for (const auto& [source, target] : mounts)
            if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) fail("bind mount");
        ::execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
        fail("exec");
    }
    ::close(channel[1]);
    std::string failed;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        failed.append(buffer, std::size_t(n));
    }
    ::close(channel[0]);
    if (!failed.empty()) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        *why = "no private mount namespace with a bind mount here (" + failed + ")";
        return -1;
    }
    return child;
}

}  // namespace

// A tree an administrator binds inside the user's home is not the user's:
// the tool refuses every path whose way reaches it, at the mount point or
// below it, for removal and erasure alike, says why, and leaves it whole.
// The same file system bound at another place keeps its device: only the
// mount tells it apart. A home that is itself a bind mount is the
// administrator's choice, and served on its own mount.
TEST_F(HelperToolTest, NeverActsAcrossAMountInsideTheHome) {
    // An ordinary user's mount namespace comes with a user namespace of its
    // own, from which the tool cannot read its peer's executable: it refuses
    // every peer there, as it must.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a tool in an unprivileged user namespace cannot check its peer";
    ASSERT_GT(startTool(), 0);  // installs the tool
    const fs::path home = servedHome();
    const fs::path caches = home / "Library" / "Caches";
    const fs::path bound = caches / "bound";
    const fs::path source = testenv::scratch() / "srv";  // root's tree
    const fs::path homeSource = testenv::scratch() / "homes" / "tester";  // bound as the home
    testenv::writeFile(source / "data" / "a", "root's a");
    testenv::writeFile(source / "data" / "b", "root's b");
    testenv::writeFile(source / "top", "root's top");
    testenv::writeFile(homeSource / "Library" / "Caches" / "mine", "the user's");
    fs::create_directories(homeSource / "Library" / "Caches" / "bound");

    std::string why;
    const pid_t tool = startToolWithBindMounts({{homeSource, home}, {source, bound}}, &why);
    if (tool < 0) GTEST_SKIP() << why;
    const Reaped reap{tool};
    // The tool in the namespace takes the socket over from the one started above.
    ASSERT_TRUE(eventually([&] { return HelperInstaller::servingPid(HelperInstaller::socketPath(kLabel)) == tool; }));
    ASSERT_TRUE(eventually([&] { return text(call({{"request", PlistValue("test")}}), "reply") == "ok"; }));

    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"a file below the mount", bound / "data" / "a"},
        {"a folder below the mount", bound / "data"},
        {"a file at the top of the mount", bound / "top"},
        {"the mount point itself", bound},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const std::optional<int> method : {std::optional<int>(), std::optional<int>(0)}) {
            SCOPED_TRACE(testing::Message() << c.name << (method ? ", erased" : ", deleted"));
            const PlistDict answer = runOperationReply(
                operation(method ? "erase" : "delete", c.path.string(), "M" + std::to_string(n++), method));
            EXPECT_EQ(text(answer, "reply"), "refused");
            EXPECT_NE(text(answer, "reason").find("another mount"), std::string::npos) << text(answer, "reason");
        }
    }
    EXPECT_EQ(testenv::readFile(source / "data" / "a"), "root's a");
    EXPECT_EQ(testenv::readFile(source / "data" / "b"), "root's b");
    EXPECT_EQ(testenv::readFile(source / "top"), "root's top");
    // What lies on the home's own mount beside it is still served.
    EXPECT_EQ(runOperation(operation("delete", (caches / "mine").string(), "OWN")), "started");
    EXPECT_FALSE(fs::exists(homeSource / "Library" / "Caches" / "mine"));
}

// The file operations' own log lines show a name that is no text escaped as well.
TEST(HelperFileOperationsTest, TheLogShowsNamesThatAreNoTextEscaped) {
    const fs::path folder = testenv::scratch() / "\xFF\xFE";
    testenv::writeFile(folder / "a", "data");
    helper::OpenedPath opened;
    opened.path = folder.string();
    opened.parent = std::make_shared<const engine::Fd>(
        ::open(folder.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    ASSERT_TRUE(opened.parent->valid());
    opened.name = folder.filename().string();
    opened.mount = engine::holderMount(opened.parent->get());
    const std::atomic<bool> stopped{true};
    std::string why;
    testing::internal::CaptureStderr();
    const bool removed = helper::removePath(opened, stopped, &why);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(removed);
    EXPECT_NE(log.find("Cannot remove all of " + platform::displayName(folder.string()) + ": " + why),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\xFF\xFE"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(folder / "a"));
}

namespace {

// Counts the attribute flushes of the tool's erase, and refuses every
// attribute overwrite of one file.
class CountingWriter : public engine::EraseWriter {
public:
    ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) override {
        return engine::PosixEraseWriter::shared().write(fd, data, length, offset);
    }
    int flush(int fd) override { return engine::PosixEraseWriter::shared().flush(fd); }
    int setAttribute(int fd, const char* name, const uint8_t* value, size_t size) override {
        struct stat st {};
        if (refused != 0 && ::fstat(fd, &st) == 0 && st.st_ino == refused) {
            errno = EPERM;
            return -1;
        }
        return EraseWriter::setAttribute(fd, name, value, size);
    }
    int flushAttributes(int fd) override {
        ++attributeFlushes;
        return EraseWriter::flushAttributes(fd);
    }
    engine::AttributeKeeping attributeKeeping(int) override { return {}; }
    bool listsTrustedAttributes() override { return true; }
    size_t attributeFlushes = 0;
    ino_t refused = 0;
};

}  // namespace

// The tool's erase of a folder of many files with attributes brings each
// pass of a batch of them to disk with one flush, not one per file and pass.
// A file of the batch whose attributes are refused stays and is named; the
// others go.
TEST(HelperFileOperationsTest, ErasesTheAttributesOfAFoldersFilesWithOneFlushAPassForEachBatch) {
    constexpr size_t kBatch = engine::AttributeEraseBatch::kFiles;
    const engine::PatternBuffers buffers;
    const std::atomic<bool> abort{false};
    struct Case {
        const char* what;
        int method;
        size_t files;
        bool refuseSecond;
        size_t batches;
    };
    const Case cases[] = {
        {"two batches, three passes", 2, kBatch + 1, false, 2},
        {"the second file refused", 0, 3, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = testenv::scratch() / "many";
        std::vector<fs::path> files;
        for (size_t i = 0; i < c.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%04zu", i);
            files.push_back(folder / name);
            testenv::writeFile(files.back(), "data");
            if (const auto cannot = testenv::setAttribute(files.back(), "user.note", "a note")) GTEST_SKIP() << *cannot;
        }
        CountingWriter writer;
        struct stat second {};
        ASSERT_EQ(::stat(files[1].c_str(), &second), 0);
        if (c.refuseSecond) writer.refused = second.st_ino;
        helper::OpenedPath opened;
        opened.path = folder.string();
        opened.parent = std::make_shared<const engine::Fd>(
            ::open(folder.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        ASSERT_TRUE(opened.parent->valid());
        opened.name = folder.filename().string();
        opened.mount = engine::holderMount(opened.parent->get());
        std::string why;

        const bool erased = helper::erasePath(opened, c.method, buffers, abort, &why, &writer);

        EXPECT_EQ(writer.attributeFlushes, size_t(engine::passCountForMethod(c.method)) * c.batches);
        EXPECT_EQ(erased, !c.refuseSecond) << why;
        for (const fs::path& f : files) EXPECT_EQ(fs::exists(f), c.refuseSecond && f == files[1]) << f;
        if (c.refuseSecond) {
            EXPECT_NE(why.find("f0001: its extended attribute \u201cuser.note\u201d could not be overwritten"),
                      std::string::npos)
                << why;
            EXPECT_EQ(testenv::readFile(files[1]), "data") << "its data untouched";
        }
        fs::remove_all(folder);
    }
}

// The tool's erase, like the application's: a value another program sets
// by the file's name between its last listing and its unlink (the writer's
// seam there stands in for it) is erased through the file's descriptor once
// it is unlinked; one that cannot be makes the erase answer false, naming
// the file as removed but not all erased.
TEST(HelperFileOperationsTest, AnAttributeSetJustBeforeTheUnlinkIsErasedOrNamed) {
    class LateSetter : public CountingWriter {
    public:
        int setAttribute(int fd, const char* name, const uint8_t* value, size_t size) override {
            if (refuseLate && std::string(name) == "user.late") {
                errno = EPERM;
                return -1;
            }
            return CountingWriter::setAttribute(fd, name, value, size);
        }
        void lastListingDone(int) override { setError = ::setxattr(path.c_str(), "user.late", "set late", 8, 0); }
        std::string path;
        bool refuseLate = false;
        int setError = -1;
    };
    const engine::PatternBuffers buffers;
    const std::atomic<bool> abort{false};
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "its overwrite refused" : "erased");
        const fs::path file = testenv::scratch() / "last";
        testenv::writeFile(file, "data");
        if (const auto cannot = testenv::setAttribute(file, "user.note", "a note")) GTEST_SKIP() << *cannot;
        const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        LateSetter writer;
        writer.path = file.string();
        writer.refuseLate = refused;
        helper::OpenedPath opened;
        opened.path = file.string();
        opened.parent = std::make_shared<const engine::Fd>(
            ::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        ASSERT_TRUE(opened.parent->valid());
        opened.name = file.filename().string();
        opened.mount = engine::holderMount(opened.parent->get());
        std::string why;

        const bool erased = helper::erasePath(opened, 0, buffers, abort, &why, &writer);

        EXPECT_EQ(writer.setError, 0);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(erased, !refused) << why;
        if (refused) {
            EXPECT_EQ(why, "not all of it could be erased (last: removed, but not all erased: its extended attribute "
                           "\u201cuser.late\u201d could not be overwritten (operation not permitted))");
            EXPECT_EQ(testenv::attributesOf(held), std::vector<std::string>{"user.late"});
        } else {
            EXPECT_EQ(testenv::attributesOf(held), std::vector<std::string>{});
        }
        ::close(held);
    }
}
