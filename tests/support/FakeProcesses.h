#pragma once
// A process table of the test's own for the workspace: real children of the
// test (copies of sleep under the names programs are known by) listed as links
// to their real entries, and entries with no process behind them. The
// workspace is pointed at it for the object's life, so a test can only see or
// signal processes it made itself.
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testenv {

class FakeProcesses {
public:
    // A process of ours, reaped by its own thread as soon as it ends.
    struct Child {
        std::string name;
        pid_t pid = 0;
        std::atomic<bool> ended{false};
        int status = 0;  // read only after the reaper has been joined
        std::thread reaper;
    };

    // An empty table under the test's scratch folder.
    FakeProcesses();
    // Kills what still runs and points the workspace back at /proc.
    ~FakeProcesses();
    FakeProcesses(const FakeProcesses&) = delete;
    FakeProcesses& operator=(const FakeProcesses&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Starts a copy of sleep called `name` (its process name), listed as a
    // link to its real entry: once it has ended it is gone from the table,
    // before it is reaped and its pid can be reused.
    Child& spawn(const std::string& name);

    // An entry with no real process behind it: its name, and where its
    // executable is (empty: the entry cannot be verified).
    void fakeProcess(const std::string& pid, const std::string& comm, const std::filesystem::path& executable);

    // Empties the table (the children keep running until ended).
    void clear();

    // The signal that ended the child; a child still running is killed here,
    // so a child nobody signalled reads SIGKILL.
    static int endedBy(Child& child);

private:
    std::filesystem::path root_;
    std::vector<std::unique_ptr<Child>> children_;
};

}  // namespace testenv
