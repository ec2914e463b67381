#pragma once
// The main application's side of the privileged helper tool: installs the
// tool when it is missing or older than the one this build carries, keeps one
// connection to it, sends "delete", "erase" and "purge" with a fresh
// operation identifier, and follows each operation by polling until the tool
// reports it finished, asking it to abort while the clean is being cancelled.
//
// Callers learn that an operation has ended by watching `helperOpsRunning`.
// Every method runs on the calling worker thread and may block it (a version
// check takes at least 0.5 s, an installation as long as the administrator
// dialog is open). Reply handlers run on the connection's own threads and may
// outlive the client: what they write lives in the client's shared state, and
// the owner's flags are written only while the client is alive.
//
// An operation whose reply cannot be trusted ends as failed: a reply that is
// malformed or answers no request ends the connection (every request on it
// then gets its missing reply), and a request left unanswered for
// kUnansweredPollSeconds (a frame whose body never comes) cancels it.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HelperConnection.h"
#include "PlistValue.h"

namespace engine {

// The job label, installer label and service name of the helper tool.
inline constexpr const char* kHelperToolLabel = "com.PradixSoftware.QuandrelHelperTool";

// Request and reply keys.
namespace helperkeys {
inline constexpr const char* kRequest = "request";
inline constexpr const char* kReply = "reply";
inline constexpr const char* kUuid = "uuid";
inline constexpr const char* kPath = "path";
inline constexpr const char* kEraseOption = "erase option";
inline constexpr const char* kReason = "reason";  // beside "refused": why
}  // namespace helperkeys

// What the client needs from the system; tests put in their own.
struct HelperToolServices {
    // The registered job of a label, or nullopt.
    std::function<std::optional<platform::PlistDict>(const std::string& label)> jobDictionary;
    // Installs and starts the job; false with a reason in `error` on failure.
    std::function<bool(const std::string& label, std::string* error)> blessJob;
    // A new, not yet resumed connection to the job, or nullptr.
    std::function<std::shared_ptr<platform::HelperConnection>(const std::string& label)> makeConnection;
    // How long, in program time, a probe of the kept connection waits for its
    // reply before the connection is kept as it is. A live tool and a dead
    // connection both answer at once; a test that must see the answer, however
    // slowly a loaded machine delivers it, waits longer.
    double probeReplyWait = 0.5;

    // The real ones: HelperInstaller and HelperConnection.
    static HelperToolServices system();
};

class HelperToolClient {
public:
    // `helperOpsRunning` and `abortCleaning` are the deletion part's flags; they
    // must outlive the client (not the operations it started: once the client
    // is gone, those are aborted and write nothing of the owner's). `fileDeletionOption`
    // answers the current "File Deletion Option" (-1 plain removal, 0 to 8 an
    // erase method), or nothing when it could not be read: then no deletion
    // request is sent.
    HelperToolClient(std::atomic<bool>& helperOpsRunning, std::atomic<bool>& abortCleaning,
                     std::function<std::optional<int>()> fileDeletionOption,
                     HelperToolServices services = HelperToolServices::system());
    ~HelperToolClient();
    HelperToolClient(const HelperToolClient&) = delete;
    HelperToolClient& operator=(const HelperToolClient&) = delete;

    // The last installation tried failed (pkexec missing or refused, no
    // agent to ask the administrator) and no tool has answered an operation
    // since: the tool does nothing asked of it. False once one succeeds, and
    // once a tool that runs answers an operation, even with a refusal (one
    // installed by another user refuses this one): what it said is then
    // lastOperationReason(). Any thread.
    bool couldNotBeInstalled() const;
    // Makes the connection usable: creates it when there is none, probes it
    // ("test") when there is one and replaces it when the probe fails.
    void ensureHelperToolConnection();
    // Installs the tool when its job is missing; otherwise asks its version and
    // reinstalls it when it is older than helperToolCurrentVersionString().
    void initialConnectionWithHelperToolThread();
    // Sends "delete" (or "erase" with the method, when the deletion option is
    // an erase method) for one path and returns without waiting. The tool is
    // asked to abort the operation while `abortCleaning` is set, and while
    // `stop` is (the stop of the run that hands the path over; may be null,
    // and must outlive the client).
    void deleteViaHelperTool(const std::string& path, const std::atomic<bool>* stop = nullptr);
    // Sends "purge" and returns without waiting; no installation, no version check.
    void freeRAMViaHelperTool();
    // Why the last operation sent was not done, in the tool's own words where
    // it gave them ("refused" with its reason, or a failure told with its
    // final "no"), else what went wrong with its replies; empty while it runs,
    // once it succeeded, and when none was sent. Any thread.
    std::string lastOperationReason() const;

    // How long a request about an operation may go unanswered before its
    // connection is given up: program seconds, and as many seconds on the
    // monotonic clock.
    static constexpr double kUnansweredPollSeconds = 60.0;
    // A new UUID, canonical upper-case text form.
    static std::string UUIDString();

    // The helper-tool version this build expects ("HTVersion"; "1.0" until set).
    std::string helperToolCurrentVersionString() const;
    void setHelperToolCurrentVersionString(const std::string& version);
    // "HTVersion" of an information property list, or "1.0".
    static std::string versionFromInfoDictionary(const platform::PlistValue& info);

    // The current connection, or nullptr.
    std::shared_ptr<platform::HelperConnection> connection() const;

    // The request shapes.
    static platform::PlistData pathData(const std::string& path);  // bytes and a terminating zero
    static platform::PlistDict deletionRequest(const std::string& path, int fileDeletionOption,
                                               const std::string& uuid);
    static platform::PlistDict purgeRequest(const std::string& uuid);
    // Text of a decimal number as a double, read as NSString's doubleValue:
    // leading blanks skipped, the longest numeric prefix, 0 when none.
    static double doubleValue(const std::string& text);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace engine
