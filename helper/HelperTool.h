#pragma once
// The helper tool's service: its job (read at start), the peer check and the
// answers to the application's requests.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "AccountHome.h"
#include "ErasePatterns.h"
#include "PlistValue.h"

namespace helper {

// What the tool learns from its job property list.
struct JobConfig {
    std::filesystem::path jobPlist;
    std::filesystem::path socketPath;
    uid_t allowedUid = 0;                  // the user who installed the tool
    std::filesystem::path application;     // the one executable it serves
    std::filesystem::path systemRoot = "/";
};

// Finds the job beside the installed tool (<root>/Library/LaunchDaemons/
// <name>.plist for <root>/Library/PrivilegedHelperTools/<name>), else under
// $OSTRELLE_ROOT. A job that anybody but us (or root) could have written is
// not trusted: it says whom we serve.
std::optional<JobConfig> loadJobConfig(const std::filesystem::path& executable, std::string* error);

// True when the process at the other end of `socketFd` runs as the installing
// user and runs the registered application executable; `peerUid` (when not
// null) gets the peer's user. A refusal is logged with its reason; a peer
// that runs as another user gets the refusal it is told in `toldWhy` (when
// not null): kAnotherUsersTool.
bool isAllowedPeer(int socketFd, const JobConfig& config, uid_t* peerUid = nullptr, std::string* toldWhy = nullptr);

// What a peer of another user is told, in the one answer it gets.
inline constexpr const char* kAnotherUsersTool = "the helper tool running belongs to another user and refuses this one";

// Operations in progress, by the identifier of the request that started them.
class Operations {
public:
    // Starts `work` on its own thread under `uuid`; false when an operation
    // with that identifier is still running. `work` answers why it failed,
    // or nothing when it did all it was asked.
    template <typename Work>
    bool start(const std::string& uuid, Work work);
    // Running, or why the finished operation failed (told once, then
    // forgotten); nothing for one that succeeded or was never seen.
    bool isRunning(const std::string& uuid, std::optional<std::string>* failure);
    // Asks the operation to stop at its next check; unknown identifiers are fine.
    void abort(const std::string& uuid);

    // How many failures are kept for the "ops running" that tells them.
    static constexpr std::size_t kFailuresKept = 64;

private:
    bool add(const std::string& uuid, const std::shared_ptr<std::atomic<bool>>& flag);
    void finish(const std::string& uuid, std::optional<std::string> failure);

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<std::atomic<bool>>> running_;  // uuid -> abort flag
    std::map<std::string, std::string> failures_;                           // uuid -> why, until told
    std::vector<std::string> failureOrder_;                                // oldest first
};

// Answers one request dictionary of a user whose home is `home` (the peer's
// own, looked up for the connection, never a value from the request). Never
// throws; what it cannot serve it refuses ("reply": "refused") with the reason
// ("reason"), and logs: a malformed request, a path outside what the suite
// cleans, a path whose way leaves the home's mount. An "ops running" answered
// "no" for an operation that failed carries its reason too.
class RequestHandler {
public:
    explicit RequestHandler(const engine::PatternBuffers& buffers) : buffers_(buffers) {}
    platform::PlistDict handle(const platform::PlistDict& request, const AccountHome& home, uid_t requester);

private:
    const engine::PatternBuffers& buffers_;
    Operations operations_;
};

// Serves the socket of the job until the process is stopped. Answers the
// process exit status when it cannot serve at all.
int runHelperTool();

}  // namespace helper

#include "Threads.h"

namespace helper {

template <typename Work>
bool Operations::start(const std::string& uuid, Work work) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    if (!add(uuid, flag)) return false;
    platform::detachThread([this, uuid, flag, work = std::move(work)]() mutable {
        std::optional<std::string> failure = work(*flag);
        finish(uuid, std::move(failure));
    });
    return true;
}

}  // namespace helper
