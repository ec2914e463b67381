// Drive-wipe throughput: Dravelin's overwrite loop (32 KiB writes, each
// flushed) beside dd with synchronous 32 KiB writes and nwipe's zero method.
//
//   dravelin_bench                 a new 64 MiB image under /tmp
//   dravelin_bench /dev/loopN      a loop device you attached yourself
//
// Any other device is refused: the bench never touches a real disk. nwipe
// runs only on a loop device (it wipes devices, not files) and only when it is
// installed; it is always given that one device, never left to pick its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Clock.h"
#include "ErasePatterns.h"
#include "Process.h"
#include "RawOverwrite.h"

namespace {

// 64 MiB, the size of the sparse image made when no device is given.
constexpr std::uint64_t kImageSize = 64ull * 1024 * 1024;

// A WipeDevice over one path using plain POSIX calls; fd_ is -1 while closed.
class PlainTarget final : public dravelin::WipeDevice {
public:
    explicit PlainTarget(std::string path) : path_(std::move(path)) {}
    ~PlainTarget() override { close(); }
    bool open() override {
        // Closing first keeps a second open from leaking the earlier descriptor.
        close();
        // On Linux, O_EXCL on a block device makes the open fail with EBUSY while the device is in
        // use, for example mounted.
        fd_ = ::open(path_.c_str(), O_RDWR | O_EXCL | O_CLOEXEC | O_NOFOLLOW);
        return fd_ >= 0;
    }
    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    ssize_t writeAt(const std::uint8_t* data, std::size_t length, std::uint64_t offset) override {
        // Returns pwrite's result: the bytes written, or -1 with errno set.
        return ::pwrite(fd_, data, length, static_cast<off_t>(offset));
    }
    int flush() override { return ::fsync(fd_); }

private:
    std::string path_;
    int fd_ = -1;
};

void report(const char* what, double bytes, double seconds) {
    // MB/s uses 10^6 bytes per MB; a zero time prints 0 instead of dividing.
    std::printf("%-34s %8.2f s  %9.1f MB/s\n", what, seconds, seconds > 0 ? bytes / 1e6 / seconds : 0.0);
}

std::uint64_t sizeOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    // The end offset gives the size of a block device as well as a file, since stat reports 0 for
    // a device. Any failure yields 0.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string target;
    std::string madeFolder;
    bool loop = false;
    if (argc > 1) {
        target = argv[1];
        struct stat st {};
        // The argument must both start with /dev/loop and stat as a block device; anything else
        // ends the program before a write.
        loop = target.rfind("/dev/loop", 0) == 0 && ::stat(target.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
        if (!loop) {
            std::fprintf(stderr, "only a loop device (/dev/loopN) may be given\n");
            return 1;
        }
    } else {
        char tmpl[] = "/tmp/dravelin-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            return 1;
        }
        madeFolder = tmpl;
        target = madeFolder + "/disk.img";
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // ftruncate makes the image sparse at 64 MiB, so the first writes also allocate blocks.
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(kImageSize)) != 0) {
            std::perror("image");
            return 1;
        }
        ::close(fd);
    }
    const std::uint64_t size = sizeOf(target);
    std::printf("target: %s (%llu bytes)\n", target.c_str(), static_cast<unsigned long long>(size));

    const engine::PatternBuffers buffers;
    PlainTarget device(target);
    dravelin::WipeFlags flags;
    flags.allOfDiskEjected = true;
    std::string outcome;
    dravelin::WipeHooks hooks;
    // Only the error text of the last log entry is kept and printed after the run.
    hooks.addLogEntry = [&](const dravelin::WipeLogEntry& e) { outcome = e.error; };
    double start = platform::Clock::monotonicSeconds();
    dravelin::RawOverwrite(dravelin::WipeTarget{size, 512}, 0, 1, buffers, flags, device, hooks).eraseDrive();
    report("overwrite loop, method 0", static_cast<double>(size), platform::Clock::monotonicSeconds() - start);
    std::printf("  (%s)\n", outcome.c_str());

    start = platform::Clock::monotonicSeconds();
    // count rounds down to whole 32 KiB blocks, 2048 for 64 MiB. notrunc keeps the file's length,
    // and dsync syncs each write.
    const auto dd = platform::runProcess({"dd", "if=/dev/zero", "of=" + target, "bs=32k",
                                          "count=" + std::to_string(size / 32768), "oflag=dsync", "conv=notrunc"});
    if (dd.started && dd.exitStatus == 0)
        report("dd bs=32k oflag=dsync", static_cast<double>(size / 32768 * 32768), platform::Clock::monotonicSeconds() - start);
    else
        std::fprintf(stderr, "dd failed (%d): %s", dd.exitStatus, dd.standardError.c_str());

    // nwipe needs a device, so it runs only on the loop device; started false is reported as not
    // installed.
    if (loop) {
        start = platform::Clock::monotonicSeconds();
        const auto nwipe = platform::runProcess(
            {"nwipe", "--method=zero", "--verify=off", "--noblank", "--nogui", "--autonuke", target});
        if (nwipe.started && nwipe.exitStatus == 0)
            report("nwipe --method=zero", static_cast<double>(size), platform::Clock::monotonicSeconds() - start);
        else
            std::printf("nwipe --method=zero: not run (%s)\n", nwipe.started ? "failed" : "not installed");
    } else {
        std::printf("nwipe --method=zero: skipped (give a loop device)\n");
    }

    // Only the image and folder this program made are removed; a given device is left as written.
    if (!madeFolder.empty()) {
        ::unlink(target.c_str());
        ::rmdir(madeFolder.c_str());
    }
    return 0;
}
