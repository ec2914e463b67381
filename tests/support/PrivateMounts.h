#pragma once
// Mounts nobody outside the test ever sees: the work runs in a forked child
// with a mount namespace of its own, so every mount it makes goes with it.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

namespace testenv {

// Runs `work` in the child and answers the text it returned. Nothing when
// no private mount namespace can be made here, or when `work` answered
// nothing (a mount it needed failed): the caller then skips.
inline std::optional<std::string> inPrivateMounts(const std::function<std::optional<std::string>()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string reply = "-";
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
            if (const std::optional<std::string> answer = work()) reply = "+" + *answer;
        }
        (void)!::write(channel[1], reply.data(), reply.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        reply.append(buffer, std::size_t(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (reply.empty() || reply.front() != '+') return std::nullopt;
    return reply.substr(1);
}

// Binds `from` (a folder or a file) over `onto`; false when it cannot.
inline bool bindMount(const std::string& from, const std::string& onto) {
    return ::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace testenv
