#pragma once
// Whether the computer can reach a network at all, asked before an update
// check or a download: some interface other than the loopback one is up,
// running and has an address. Tests set the answer.
#include <optional>

namespace platform {

class NetworkReachability {
public:
    static bool isConnectedToInternet();
    // Test seam: a fixed answer (nothing asks the system again).
    static void setAnswerForTesting(std::optional<bool> answer);
};

}  // namespace platform
