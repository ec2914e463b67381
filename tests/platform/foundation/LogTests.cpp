/*
 * Checks that NSLog and NSLogf write one line per call to standard error, shaped as local time
 * with milliseconds, program name, "[pid:thread id]" and the message. StderrCapture points fd 2 at
 * a file in the test's folder and reads it back. Most tests pin the clock with Clock::setFakeNow
 * and a time zone so whole lines can be compared; the rest match real-time lines with regular
 * expressions. The fixture sets the program name before each test and resets it and the time zone
 * afterwards. The last test runs a separate program and reads its standard error.
 */
#include "Log.h"

#include "Clock.h"
#include "Process.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

using platform::Clock;

namespace {

// Sends fd 2 to a file in the test's folder while alive; text() reads it back.
class StderrCapture {
public:
    // Flushing first sends text already buffered to the real stderr, not the file. O_TRUNC starts
    // each capture empty, and O_APPEND lets writes from several threads land at the end. The
    // opened fd is closed once dup2 has copied it onto fd 2.
    StderrCapture() : path_(testenv::scratch() / "stderr.txt") {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    // Restores first, so everything written is flushed into the file before it is read and later
    // writes go to the real stderr again.
    std::string text() {
        restore();
        return testenv::readFile(path_);
    }

private:
    void restore() {
        // saved_ is -1 after the first restore, so the destructor after text(), or a second
        // text(), changes nothing.
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::filesystem::path path_;
    int saved_ = -1;
};

// getline drops each '\n', and a final newline adds no empty last element, so "a\nb\n" gives two
// lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class LogTest : public testing::Test {
protected:
    void SetUp() override { platform::setLogProgramName("Ostrelle"); }
    void TearDown() override {
        platform::setLogProgramName("");
        Clock::setTimeZone("");
    }
    // On the main thread the tests expect the thread id to equal this pid.
    const std::string pid = std::to_string(::getpid());
};

platform::SystemTime fromEpochMs(long long ms) { return platform::SystemTime(std::chrono::milliseconds(ms)); }

}  // namespace

TEST_F(LogTest, LineHasLocalTimeProgramPidThreadAndMessage) {
    Clock::setFakeNow(fromEpochMs(1797266213123));  // 2026-12-14 16:36:53.123 UTC
    struct Case {
        const char* zone;
        const char* stamp;
    };
    const Case cases[] = {
        {"UTC0", "2026-12-14 16:36:53.123"},
        {"JST-9", "2026-12-15 01:36:53.123"},
        {"EST5", "2026-12-14 11:36:53.123"},
    };
    for (const Case& c : cases) {
        // Set before the capture starts, so the line is stamped in this zone.
        Clock::setTimeZone(c.zone);
        StderrCapture capture;
        platform::NSLog("Scan finished");
        // Output from the main thread shows "pid:pid".
        EXPECT_EQ(capture.text(), std::string(c.stamp) + " Ostrelle[" + pid + ":" + pid + "] Scan finished\n")
            << c.zone;
    }
}

TEST_F(LogTest, RealTimeLineMatchesTheFormat) {
    StderrCapture capture;
    platform::NSLog("hello world");
    // The clock is real here, so only the shape of the stamp is checked.
    const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} Ostrelle\[)" + pid +
                            R"(:\d+\] hello world\n$)");
    const std::string text = capture.text();
    EXPECT_TRUE(std::regex_match(text, format)) << text;
}

TEST_F(LogTest, ExactlyOneNewlineEndsEachLine) {
    Clock::setFakeNow(fromEpochMs(0));
    Clock::setTimeZone("UTC0");
    StderrCapture capture;
    // A message ending in newline gets no second one, an empty message is still a full line, and
    // an embedded newline is not prefixed again.
    platform::NSLog("ends with newline\n");
    platform::NSLog("");
    platform::NSLog("two\nrows");
    const std::string prefix = "1970-01-01 00:00:00.000 Ostrelle[" + pid + ":" + pid + "] ";
    EXPECT_EQ(capture.text(), prefix + "ends with newline\n" + prefix + "\n" + prefix + "two\nrows\n");
}

TEST_F(LogTest, PrintfStyleIncludingLongMessages) {
    const std::string longText(10000, 'x');
    StderrCapture capture;
    platform::NSLogf("%d files, %s, %.1f MB", 12, "done", 3.5);
    // The 10000 characters check that long messages are not cut; "|" marks where the message must
    // end.
    platform::NSLogf("%s|", longText.c_str());
    const auto got = lines(capture.text());
    ASSERT_EQ(got.size(), 2u);
    const std::string expected = "Ostrelle[" + pid + ":" + pid + "] 12 files, done, 3.5 MB";
    ASSERT_GE(got[0].size(), expected.size());
    // Only the part after the real-time stamp is compared.
    EXPECT_EQ(got[0].substr(got[0].size() - expected.size()), expected);
    ASSERT_GE(got[1].size(), longText.size() + 1);
    EXPECT_EQ(got[1].substr(got[1].size() - longText.size() - 1), longText + "|");
}

TEST_F(LogTest, ProgramNameDefaultsToTheExecutable) {
    platform::setLogProgramName("");
    char buffer[4096];
    // readlink does not add a terminating NUL, so only n bytes are used.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(n, 0);
    const std::string exe = std::filesystem::path(std::string(buffer, static_cast<size_t>(n))).filename();
    StderrCapture capture;
    platform::NSLog("x");
    const std::string text = capture.text();
    EXPECT_NE(text.find(" " + exe + "[" + pid + ":"), std::string::npos) << text;
}

TEST_F(LogTest, LinesFromManyThreadsNeverInterleave) {
    const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} Ostrelle\[)" + pid +
                            R"(:(\d+)\] worker \d+ line \d+ [a-z]+$)");
    // The padding makes each line long, so any interleaving of writes would break the regex match
    // below.
    const std::string padding(300, 'q');
    std::string text;
    {
        StderrCapture capture;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t, &padding] {
                for (int i = 0; i < 100; ++i) platform::NSLogf("worker %d line %d %s", t, i, padding.c_str());
            });
        for (auto& th : threads) th.join();
        text = capture.text();
    }
    const auto got = lines(text);
    // 8 threads times 100 lines each.
    ASSERT_EQ(got.size(), 800u);
    for (const std::string& line : got) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, format)) << line.substr(0, 120);
        // Worker threads show their own thread id, not the process id.
        EXPECT_NE(m[1].str(), pid);
    }
}

// A detached thread that logs while its program returns from main finds the
// program name still there: every line it writes after that point carries the
// name whole (no freed text, no crash).
TEST(LogLifetime, ThreadLoggingWhileTheProgramExitsKeepsItsName) {
    // OSTRELLE_LOG_AFTER_EXIT names the helper program that is run.
    const platform::ProcessResult result = platform::runProcess({OSTRELLE_LOG_AFTER_EXIT});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);
    std::istringstream lines(result.standardError);
    std::string line;
    bool returned = false;
    int afterReturn = 0;
    // Every line must carry the whole long name and one of the two messages.
    const std::regex shape(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} LogLifetimeCheckWithALongProgramName\[\d+:\d+\] (alive|returning from main)$)");
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        if (line.find("returning from main") != std::string::npos) returned = true;
        else if (returned) ++afterReturn;
    }
    EXPECT_TRUE(returned);
    // More than 5 whole lines after "returning from main" show the thread kept logging as the
    // program ended.
    EXPECT_GT(afterReturn, 5) << "the thread logged on while the program ended";
}
