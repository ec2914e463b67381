#pragma once
// Installing the privileged helper tool as a job of the system domain, and
// looking that job up.
//
// The system domain lives under the system root: the tool is installed at
// /Library/PrivilegedHelperTools/<label> and registered by the job property
// list /Library/LaunchDaemons/<label>.plist, which names the tool, the socket
// it serves, the user who installed it and the one application executable it
// serves. The tool reads that job when it starts.
//
// Only the start needs privileges: it runs the tool directly when we are
// root, else through pkexec (an argument vector, never a shell), which asks
// for an administrator's credentials.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

#include "HelperJob.h"
#include "PlistValue.h"

namespace platform {

// How a blessed tool is started.
enum class HelperLaunch {
    Automatic,  // directly when root, else through pkexec
    Direct,     // as this user, whoever that is (tests)
    None,       // install and register only
};

struct HelperInstallOptions {
    // The tool to install; by default the main bundle's
    // Contents/Library/LaunchServices/<label>.
    std::optional<std::filesystem::path> sourceTool;
    // The application the tool will serve; by default this program.
    std::optional<std::filesystem::path> applicationExecutable;
    HelperLaunch launch = HelperLaunch::Automatic;
    // How long (real seconds) to wait for the started tool to serve its
    // socket; pkexec waits as long as its dialog is open, at most this.
    double startTimeoutSeconds = 10;
    double pkexecTimeoutSeconds = 600;
};

// The job's keys, paths and lookup come from HelperJob.
class HelperInstaller : public HelperJob {
public:
    using Launch = HelperLaunch;
    using Options = HelperInstallOptions;

    // Installs the tool, registers its job (written whole, then renamed into
    // place), stops an older instance serving the socket and starts the new
    // one, waiting until it serves. On failure answers false with a readable
    // reason in `error`. `startedPid` gets the started tool's pid.
    static bool bless(const std::string& label, std::string* error, const Options& options = {},
                      pid_t* startedPid = nullptr);

    // The pid of the process listening on a socket (as the kernel recorded it
    // at listen), or nullopt when nothing serves it.
    static std::optional<pid_t> servingPid(const std::filesystem::path& socket);
    // Stops the process serving `socket` when it runs a program named
    // `toolName` (also when that file has since been replaced): SIGTERM, then
    // SIGKILL after a grace time. Answers true when nothing serves the socket
    // any more.
    static bool stopServingTool(const std::filesystem::path& socket, const std::string& toolName);
};

}  // namespace platform
