#include "FakeProcesses.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>

#include "TestEnvironment.h"
#include "Workspace.h"

extern char** environ;

namespace testenv {

namespace fs = std::filesystem;

FakeProcesses::FakeProcesses() : root_(scratch() / "proc") {
    fs::create_directories(root_);
    platform::Workspace::setProcRoot(root_);
}

FakeProcesses::~FakeProcesses() {
    platform::Workspace::setProcRoot("/proc");
    for (auto& child : children_) endedBy(*child);
}

FakeProcesses::Child& FakeProcesses::spawn(const std::string& name) {
    const fs::path program = scratch() / "bin" / name;
    if (!fs::exists(program)) {
        fs::create_directories(program.parent_path());
        fs::copy_file("/bin/sleep", program);
        fs::permissions(program, fs::perms::owner_all);
    }
    auto child = std::make_unique<Child>();
    child->name = name;
    std::string path = program.string(), seconds = "30";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&child->pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    Child* raw = child.get();
    const fs::path link = root_ / std::to_string(raw->pid);
    fs::create_directory_symlink(fs::path("/proc") / std::to_string(raw->pid), link);
    raw->reaper = std::thread([raw, link] {
        // The link goes while the ended child is still ours, a zombie not yet
        // reaped: once reaped, its pid may at once be another test's new
        // process, and a look through a link left behind would see (and a
        // quit would signal) that one.
        siginfo_t info{};
        while (::waitid(P_PID, id_t(raw->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(link, ec))) fs::remove(link, ec);
        int status = 0;
        while (::waitpid(raw->pid, &status, 0) < 0 && errno == EINTR) {
        }
        raw->status = status;
        raw->ended.store(true);
    });
    children_.push_back(std::move(child));
    // posix_spawn returns once the child has begun its exec, which may not yet
    // have given it its new name: until then it is listed under ours, and a
    // look for it would miss it. Held until the name is there.
    const std::string comm = name.substr(0, 15);
    bool named = false;
    for (int look = 0; look < 20000 && !named && !raw->ended.load(); ++look) {
        std::ifstream in(fs::path("/proc") / std::to_string(raw->pid) / "comm");
        std::string line;
        named = std::getline(in, line) && line == comm;
        if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(named) << name << " never took its name";
    return *raw;
}

void FakeProcesses::fakeProcess(const std::string& pid, const std::string& comm, const fs::path& executable) {
    const fs::path dir = root_ / pid;
    fs::create_directories(dir);
    writeFile(dir / "comm", comm + "\n");
    if (!executable.empty()) fs::create_symlink(executable, dir / "exe");
}

void FakeProcesses::clear() {
    fs::remove_all(root_);
    fs::create_directories(root_);
}

int FakeProcesses::endedBy(Child& child) {
    if (!child.reaper.joinable()) return WIFSIGNALED(child.status) ? WTERMSIG(child.status) : 0;
    if (!child.ended.load()) ::kill(child.pid, SIGKILL);
    child.reaper.join();
    return WIFSIGNALED(child.status) ? WTERMSIG(child.status) : 0;
}

}  // namespace testenv
