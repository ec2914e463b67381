/*
 * Builds NSLog-style lines (local time with milliseconds, program name, process and kernel thread
 * id, message) and writes each one to standard error. NSLogf formats printf-style into a string
 * and hands it to NSLog. The program name lives in a never-destroyed string behind a mutex: it is
 * read lazily from /proc/self/exe, and setLogProgramName can replace it.
 */
#include "Log.h"

#include "Clock.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Base name of the running executable, e.g. "/usr/bin/tool" gives "tool"; "unknown" when the link
// cannot be read.
std::string executableName() {
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "unknown";
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Both live until the process is gone, never destroyed: a detached thread
// (a helper-tool reply handler, a connection of the helper tool) may still log
// while exit runs the destructors of static objects.
std::mutex& nameMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::string& programName() {
    static std::string* name = new std::string(executableName());
    return *name;
}

// Copies under the lock, so a concurrent setLogProgramName cannot change the string mid-copy.
std::string currentProgramName() {
    std::lock_guard<std::mutex> lock(nameMutex());
    return programName();
}

// Whole line in one call, so lines from several threads never interleave.
void writeLine(const std::string& line) {
    const char* data = line.data();
    std::size_t left = line.size();
    // Partial writes resume where they stopped and EINTR retries; any other error drops the rest
    // of the line.
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void NSLog(const std::string& message) {
    using namespace std::chrono;
    const SystemTime now = Clock::now();
    // floor keeps the millisecond remainder in 0..999, e.g. 12.345 s gives 12 s and 345.
    const auto secs = floor<seconds>(now);
    const auto ms = duration_cast<std::chrono::milliseconds>(now - secs).count();
    const std::time_t t = system_clock::to_time_t(secs);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    std::string line;
    line.reserve(message.size() + 96);
    line += stamp;
    line += ' ';
    line += currentProgramName();
    line += '[';
    line += std::to_string(::getpid());
    line += ':';
    line += std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    line += "] ";
    line += message;
    // A newline is added only when the message lacks one.
    if (line.back() != '\n') line += '\n';
    writeLine(line);
}

void NSLogf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf pass only measures, and it consumes a va_list, so it runs on a copy and
    // args stays usable for the second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    // A negative count (a format error) or zero logs an empty message.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        message.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    NSLog(message);
}

void setLogProgramName(const std::string& name) {
    std::lock_guard<std::mutex> lock(nameMutex());
    programName() = name.empty() ? executableName() : name;
}

}  // namespace platform
