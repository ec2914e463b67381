#include "HelperTool.h"

#include "Clock.h"
#include "DisplayName.h"
#include "FileOperations.h"
#include "HelperConnection.h"
#include "HelperInstaller.h"
#include "Log.h"
#include "Paths.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef HELPER_VERSION
#define HELPER_VERSION "1.0"
#endif

namespace helper {

namespace fs = std::filesystem;
using platform::PlistDict;
using platform::PlistValue;

namespace {

constexpr const char* kRequest = "request";
constexpr const char* kReply = "reply";
constexpr const char* kUuid = "uuid";
constexpr const char* kPath = "path";
constexpr const char* kEraseOption = "erase option";
constexpr const char* kReason = "reason";
// How long a refused peer's one request is waited for (real seconds).
constexpr int kRefusedPeerSeconds = 5;

PlistDict reply(const char* text) { return PlistDict{{kReply, PlistValue(text)}}; }
// A reason is text the application shows: a name in it that is no text is
// shown as it would be (and only text can go on the wire at all).
PlistValue reasonText(const std::string& reason) { return PlistValue(platform::displayName(reason)); }
PlistDict refusal(const std::string& reason) {
    return PlistDict{{kReply, PlistValue("refused")}, {kReason, reasonText(reason)}};
}

const PlistValue* member(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

std::optional<std::string> stringMember(const PlistDict& dict, const char* key) {
    const PlistValue* value = member(dict, key);
    if (!value || !value->isString()) return std::nullopt;
    return value->toString();
}

// An operation identifier: short printable text. Anything else is refused
// rather than kept as a key.
std::optional<std::string> uuidMember(const PlistDict& dict) {
    auto uuid = stringMember(dict, kUuid);
    if (!uuid || uuid->empty() || uuid->size() > 64) return std::nullopt;
    for (char c : *uuid)
        if (c < 0x20 || c > 0x7e) return std::nullopt;
    return uuid;
}

// The path as the file system spells it: the data's bytes up to their
// terminating zero, in `path`. Why it cannot be served, when it cannot: a
// missing path, one sent as anything but data, a zero inside it, a path that
// is not absolute, climbs with "..", or names the root folder.
std::optional<std::string> pathProblem(const PlistDict& dict, std::string* path) {
    const PlistValue* value = member(dict, kPath);
    if (!value) return std::string("the request names no path");
    if (!value->data()) return std::string("the path is not sent as bytes");
    path->assign(value->data()->begin(), value->data()->end());
    if (!path->empty() && path->back() == '\0') path->pop_back();
    if (auto why = unacceptablePath(*path)) {
        // The log shows it whole (a zero inside reads "\x00"), an empty one as "".
        if (path->empty()) *path = "\"\"";
        return "not served: " + *why;
    }
    return std::nullopt;
}

bool ownedSafely(const fs::path& file) {
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Listening socket at `path`, replacing a stale one, reachable by everybody
// (the peer check decides whom we serve).
int listenOn(const fs::path& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            platform::NSLogf("Refusing to replace %s: not a socket", platform::displayName(path.string()).c_str());
            return -1;
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const bool ok = platform::helperwire::bindUnixSocket(fd, path);
    if (!ok || ::chmod(path.c_str(), 0666) != 0 || ::listen(fd, 16) != 0) {
        platform::NSLogf("Cannot listen on %s: %s", platform::displayName(path.string()).c_str(), std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

// A peer of another user is served nothing, but its application is told why:
// its first request (waited for a few seconds at most) gets the refusal and
// its reason, then the connection ends.
void tellRefusedPeer(int fd, const std::string& why) {
    const timeval limit{kRefusedPeerSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    PlistDict request;
    if (platform::helperwire::readMessage(fd, request) != platform::helperwire::ReadStatus::Message) return;
    PlistDict answer = refusal(why);
    if (const PlistValue* sequence = member(request, platform::helperwire::kSequenceKey))
        answer[platform::helperwire::kSequenceKey] = *sequence;
    platform::helperwire::writeMessage(fd, answer);
}

void serveConnection(int fd, const JobConfig& config, RequestHandler& handler) {
    uid_t requester = 0;
    std::string toldWhy;
    if (!isAllowedPeer(fd, config, &requester, &toldWhy)) {
        if (!toldWhy.empty()) tellRefusedPeer(fd, toldWhy);
        ::close(fd);
        return;
    }
    // Looked up once for the connection: every request below the home is
    // walked from the folder opened here.
    const AccountHome home = accountHome(requester);
    if (!home.served())
        platform::NSLogf("Not serving the home folder of uid %u: %s", unsigned(requester),
                         platform::displayName(home.refusal).c_str());
    for (;;) {
        PlistDict request;
        if (platform::helperwire::readMessage(fd, request) != platform::helperwire::ReadStatus::Message) break;
        PlistDict answer = handler.handle(request, home, requester);
        if (const PlistValue* sequence = member(request, platform::helperwire::kSequenceKey))
            answer[platform::helperwire::kSequenceKey] = *sequence;
        if (!platform::helperwire::writeMessage(fd, answer)) break;
    }
    ::close(fd);
}

}  // namespace

std::optional<JobConfig> loadJobConfig(const fs::path& executable, std::string* error) {
    const std::string name = executable.filename().string() + ".plist";
    std::vector<fs::path> candidates{executable.parent_path().parent_path() / "LaunchDaemons" / name};
    if (const char* root = std::getenv("OSTRELLE_ROOT"); root && *root)
        candidates.push_back(platform::systemPath("/Library/LaunchDaemons/" + name));
    for (const fs::path& candidate : candidates) {
        if (!ownedSafely(candidate)) continue;
        auto job = platform::plistFromFile(candidate);
        if (!job || !job->isDict()) continue;
        const PlistDict& dict = *job->dict();
        auto socket = stringMember(dict, platform::HelperInstaller::kSocketPathKey);
        auto application = stringMember(dict, platform::HelperInstaller::kApplicationKey);
        const PlistValue* uid = member(dict, platform::HelperInstaller::kUserIDKey);
        if (!socket || !fs::path(*socket).is_absolute() || !application || application->empty() || !uid ||
            !uid->isInteger() || uid->toInt() < 0) {
            *error = "The job " + candidate.string() + " is incomplete";
            return std::nullopt;
        }
        JobConfig config;
        config.jobPlist = candidate;
        config.socketPath = *socket;
        config.allowedUid = static_cast<uid_t>(uid->toInt());
        // The kernel names a peer's executable with every link resolved.
        std::error_code ec;
        config.application = fs::weakly_canonical(fs::path(*application), ec);
        if (ec) config.application = fs::path(*application).lexically_normal();
        if (auto root = stringMember(dict, platform::HelperInstaller::kSystemRootKey); root && !root->empty())
            config.systemRoot = *root;
        return config;
    }
    *error = "No job found for " + executable.string();
    return std::nullopt;
}

bool isAllowedPeer(int socketFd, const JobConfig& config, uid_t* peerUid, std::string* toldWhy) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        platform::NSLogf("Refused a connection: its peer's credentials cannot be read (%s)", std::strerror(errno));
        return false;
    }
    if (peer.uid != config.allowedUid) {
        platform::NSLogf("Refused a connection from uid %u (pid %d): the tool serves only uid %u, who installed it",
                         unsigned(peer.uid), int(peer.pid), unsigned(config.allowedUid));
        if (toldWhy) *toldWhy = kAnotherUsersTool;
        return false;
    }
    std::error_code ec;
    fs::path executable = fs::read_symlink("/proc/" + std::to_string(peer.pid) + "/exe", ec);
    if (ec || executable != config.application) {
        platform::NSLogf("Refused a connection from %s (pid %d): the tool serves only %s",
                         ec ? "an unknown program" : platform::displayName(executable.string()).c_str(), int(peer.pid),
                         platform::displayName(config.application.string()).c_str());
        return false;
    }
    if (peerUid) *peerUid = peer.uid;
    return true;
}

bool Operations::add(const std::string& uuid, const std::shared_ptr<std::atomic<bool>>& flag) {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_.emplace(uuid, flag).second;
}

void Operations::finish(const std::string& uuid, std::optional<std::string> failure) {
    // A finished operation is forgotten: "ops running" answers "no" for it
    // just as for an identifier never seen, with the reason of a failure
    // the first time it is asked.
    std::lock_guard<std::mutex> lock(mutex_);
    running_.erase(uuid);
    if (!failure) return;
    if (failures_.insert_or_assign(uuid, std::move(*failure)).second) failureOrder_.push_back(uuid);
    while (failureOrder_.size() > kFailuresKept) {
        failures_.erase(failureOrder_.front());
        failureOrder_.erase(failureOrder_.begin());
    }
}

bool Operations::isRunning(const std::string& uuid, std::optional<std::string>* failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_.count(uuid) != 0) return true;
    auto it = failures_.find(uuid);
    if (it != failures_.end()) {
        *failure = std::move(it->second);
        failures_.erase(it);
        failureOrder_.erase(std::find(failureOrder_.begin(), failureOrder_.end(), uuid));
    }
    return false;
}

void Operations::abort(const std::string& uuid) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = running_.find(uuid);
    if (it != running_.end()) *it->second = true;
}

PlistDict RequestHandler::handle(const PlistDict& request, const AccountHome& home, uid_t requester) {
    const std::string name = stringMember(request, kRequest).value_or("");
    if (name == "test") return reply("ok");
    if (name == "Get Version Number") return reply(HELPER_VERSION);

    const bool known = name == "ops running" || name == "abort" || name == "purge" || name == "delete" ||
                       name == "erase";
    // Every refusal says why, to the application and in the log (which
    // names only requests it knows: the rest is the peer's text).
    auto refuse = [&](const std::string& why, const std::string& what = std::string()) {
        platform::NSLogf("Refused %s%s for uid %u: %s", known ? name.c_str() : "a request",
                         what.empty() ? "" : (" " + platform::displayName(what)).c_str(), unsigned(requester),
                         platform::displayName(why).c_str());
        return refusal(why);
    };
    if (!known) return refuse("not a request the helper tool serves");
    auto uuid = uuidMember(request);
    if (!uuid) return refuse("the request carries no operation identifier of short printable text");
    if (name == "ops running") {
        std::optional<std::string> failure;
        if (operations_.isRunning(*uuid, &failure)) return reply("yes");
        PlistDict answer = reply("no");
        if (failure) answer[kReason] = reasonText(*failure);
        return answer;
    }
    if (name == "abort") {
        operations_.abort(*uuid);
        return reply("done");
    }
    if (name == "purge") {
        bool started = operations_.start(*uuid, [](std::atomic<bool>&) -> std::optional<std::string> {
            purgeMemory();
            return std::nullopt;
        });
        return started ? reply("started") : refuse("an operation with this identifier is still running");
    }
    // "delete" or "erase".
    std::string text;
    if (auto why = pathProblem(request, &text)) return refuse(*why, text);
    std::string why;
    const std::optional<ServedPath> served = servedPath(text, home, &why);
    if (!served) return refuse(why, text);
    std::optional<int> method;
    if (name == "erase") {
        const PlistValue* option = member(request, kEraseOption);
        if (!option || !option->isInteger() || option->toInt() < 0 || option->toInt() > 8)
            return refuse("the erase method is missing or not one of 0 to 8", text);
        method = static_cast<int>(option->toInt());
    }
    // The way to the path is opened here, before the answer: what cannot be
    // reached on the home's own mount is refused with its reason.
    std::optional<OpenedPath> opened = openServedPath(*served, &why);
    if (!opened) return refuse(why, text);
    bool started;
    if (!method) {
        started = operations_.start(*uuid, [path = std::move(*opened)](std::atomic<bool>& abort) {
            std::string failed;
            if (removePath(path, abort, &failed)) return std::optional<std::string>();
            platform::NSLogf("Could not remove all of %s: %s", platform::displayName(path.path).c_str(),
                             platform::displayName(failed).c_str());
            return std::optional<std::string>(failed);
        });
    } else {
        started = operations_.start(*uuid, [this, path = std::move(*opened), method = *method](std::atomic<bool>& abort) {
            std::string failed;
            if (erasePath(path, method, buffers_, abort, &failed)) return std::optional<std::string>();
            platform::NSLogf("Could not erase all of %s: %s", platform::displayName(path.path).c_str(),
                             platform::displayName(failed).c_str());
            return std::optional<std::string>(failed);
        });
    }
    return started ? reply("started") : refuse("an operation with this identifier is still running", text);
}

int runHelperTool() {
    // A client that goes away mid-reply must not end the tool.
    ::signal(SIGPIPE, SIG_IGN);

    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        platform::NSLog("Cannot find the helper tool's own executable");
        return 1;
    }
    std::string error;
    auto config = loadJobConfig(executable, &error);
    if (!config) {
        platform::NSLog(platform::displayName(error));
        return 1;
    }
    // pkexec clears the environment: the job says which root we serve under.
    if (config->systemRoot != "/" && !std::getenv("OSTRELLE_ROOT"))
        ::setenv("OSTRELLE_ROOT", config->systemRoot.c_str(), 1);

    // An older tool still serving the socket makes way for us.
    platform::HelperInstaller::stopServingTool(config->socketPath, executable.filename().string());

    int listener = listenOn(config->socketPath);
    if (listener < 0) return 1;

    static const engine::PatternBuffers buffers;
    static RequestHandler handler(buffers);
    static const JobConfig job = *config;
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            platform::NSLogf("accept failed: %s", std::strerror(errno));
            // Out of descriptors or memory: give the connections we have time to end.
            platform::Clock::sleepFor(0.1);
            continue;
        }
        platform::detachThread([fd] { serveConnection(fd, job, handler); });
    }
}

}  // namespace helper
