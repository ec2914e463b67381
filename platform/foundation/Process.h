#pragma once
// Child processes, always from an argument vector (never a shell).
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started = false;     // false when the program could not be run at all
    int exitStatus = -1;      // exit code, or 128 + signal when killed
    std::string standardOutput;
    std::string standardError;
};

// Runs argv[0] (looked up in PATH when it has no slash) to completion.
// `input` goes to its standard input.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {});
// The same, with "NAME=value" entries added to the program's environment (an
// entry replaces a variable of ours with the same name; ours stay unchanged).
// A malformed entry (no name) runs nothing.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& extraEnvironment);

// Starts argv[0] detached (its own session, output to /dev/null); answers its pid.
std::optional<pid_t> launchDetached(const std::vector<std::string>& argv);
// The same, with "NAME=value" entries added to the program's environment (an
// entry replaces a variable of ours with the same name; ours stay unchanged).
std::optional<pid_t> launchDetached(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& extraEnvironment);

}  // namespace platform
