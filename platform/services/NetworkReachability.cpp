/*
 * Answers whether a network is reachable by looking for an interface that is up, running, not the
 * loopback one and has an address, unless a test has fixed the answer in a process-wide atomic
 * that every call checks first.
 */
#include "NetworkReachability.h"

#include <QNetworkInterface>

#include <atomic>

namespace platform {

namespace {
// -1: ask the system; 0 or 1: the fixed answer.
std::atomic<int> g_answer{-1};
}  // namespace

bool NetworkReachability::isConnectedToInternet() {
    // A fixed answer of 0 or 1 returns at once; -1 falls through to the interfaces.
    if (const int answer = g_answer.load(); answer >= 0) return answer == 1;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        if (!nic.addressEntries().isEmpty()) return true;
    }
    return false;
}

void NetworkReachability::setAnswerForTesting(std::optional<bool> answer) {
    // An empty optional stores -1 again, so later calls ask the system.
    g_answer = answer ? (*answer ? 1 : 0) : -1;
}

}  // namespace platform
