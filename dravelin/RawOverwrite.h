#pragma once
// The worker side of a Dravelin wipe: wait for the target's volumes to be
// unmounted, then overwrite its device from byte 0 to its size once per pass
// of the erase method, 32 KiB at a time, each write flushed, honouring pause
// and abort, and record the outcome in the wipe log. The device is reached
// through WipeDevice, so tests count every write and flush without a disk.
//
// Runs on its own detached thread; it talks to the window only through the
// hooks (each hook decides on which thread its work runs) and reads the flags
// that the main thread sets.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

#include "Clock.h"
#include "ErasePatterns.h"
#include "MediaRecord.h"
#include "WipeLog.h"

namespace dravelin {

struct WipeFlags {
    std::atomic<bool> abortCleaning{false};
    std::atomic<bool> pauseCleaning{false};
    std::atomic<bool> updateProgressBar{false};
    std::atomic<bool> allOfDiskEjected{false};
    // An unmount answer refused: the volumes are still there.
    std::atomic<bool> unmountRefused{false};
    std::atomic<bool> stopElapsedTimeThread{false};
    // Set by the wipe thread just before its completion: the wipe is over, and
    // whether it ended short of its last pass. An abort asked for after that
    // changes nothing on the device, so it changes nothing on screen either.
    std::atomic<bool> ended{false};
    std::atomic<bool> endedAborted{false};
};

class WipeDevice {
public:
    virtual ~WipeDevice() = default;
    // False when no handle was obtained.
    virtual bool open() = 0;
    virtual void close() = 0;
    // As pwrite(2): bytes written, or -1.
    virtual ssize_t writeAt(const std::uint8_t* data, std::size_t length, std::uint64_t offset) = 0;
    // As fsync(2): 0 or -1.
    virtual int flush() = 0;
    // Why the last open() was refused, in a few words; "" when it was not or
    // nothing more is known.
    virtual std::string refusal() const { return {}; }
};

// A device held through one descriptor opened with O_DSYNC: each write returns
// only once its data is on the medium (the device's cache flushed), so the
// write is its own flush and flush() has nothing left to do. A descriptor
// opened without it gets a real fsync. Subclasses say how the descriptor is
// opened.
class SyncedDescriptorDevice : public WipeDevice {
public:
    ~SyncedDescriptorDevice() override { close(); }
    void close() override;
    ssize_t writeAt(const std::uint8_t* data, std::size_t length, std::uint64_t offset) override;
    int flush() override;

protected:
    // Holds `fd` (the result of an open, -1 when it failed); true when held.
    bool hold(int fd);

private:
    int fd_ = -1;
    bool writesReachMedium_ = false;
};

// The device a recorded name stands for, opened exclusively for synchronous
// writing through the interlocks of the media layer.
class RawDeviceFile final : public SyncedDescriptorDevice {
public:
    explicit RawDeviceFile(DeviceName name) : name_(std::move(name)) {}
    bool open() override;
    std::string refusal() const override { return why_; }

private:
    DeviceName name_;
    std::string why_;
};

struct WipeTarget {
    std::uint64_t size = 0;
    // "Preferred Block Size"; 0 when absent. Sectors count in 512 bytes then.
    std::uint32_t preferredBlockSize = 0;

    static WipeTarget of(const MediaRecord& record);
    std::uint64_t sectorOf(std::uint64_t byteOffset) const;
};

// Where a wipe stands in the whole job, not only in its current pass.
struct WipeProgress {
    int pass = 0;              // the pass being written, from 1
    int passes = 0;
    std::uint64_t offset = 0;  // byte offset reached in this pass
    std::uint64_t done = 0;    // bytes every pass together has written so far
    std::uint64_t total = 0;   // passes x size
    // The wipe stopped short here: `pass` and `done` are where it really got.
    bool aborted = false;
};

struct WipeHooks {
    std::function<void(const std::string&)> status;  // the status line
    std::function<void(const WipeProgress&)> progress;
    std::function<void()> paused;
    std::function<void()> unpaused;
    std::function<void(const WipeLogEntry&)> addLogEntry;
    std::function<void()> completion;                // once, at the end of every wipe
    // Why the target's volumes are still mounted, once the unmount was refused.
    std::function<std::vector<std::string>()> unmountRefusals;
};

class RawOverwrite {
public:
    static constexpr std::uint64_t kChunkSize = engine::kPatternSize;
    static constexpr int kUnmountWaitSeconds = 60;

    RawOverwrite(WipeTarget target, int eraseMethodSelected, int numErasePasses, const engine::PatternBuffers& buffers,
                 WipeFlags& flags, WipeDevice& device, WipeHooks hooks);

    // Waits for the unmount, then overwrites. Ends with exactly one completion.
    void eraseDrive();
    void fillDriveOfSize(std::uint64_t size);

private:
    void fail(const char* message, std::uint64_t sector, bool closeDevice);
    // Once something may have been written: where the wipe stopped, as its last progress.
    void reportStop();
    // Records how the wipe ended, then the one completion.
    void complete(bool aborted);
    // An open or reopen without a handle: the entry, with the device's reason after it.
    void failOpen(std::uint64_t sector);
    // Pauses while asked; true when an abort came during the pause.
    bool pauseIfAsked();
    // Writes all of `length` bytes and flushes them; false on any failure.
    bool writeAndFlush(const std::uint8_t* data, std::size_t length, std::uint64_t offset);
    void addEntry(const char* message, const char* image, std::uint64_t sector);

    WipeTarget target_;
    int method_;
    int passes_;
    const engine::PatternBuffers& buffers_;
    WipeFlags& flags_;
    WipeDevice& device_;
    WipeHooks hooks_;
    // Where the job stands: the pass being written (from 1) and the bytes
    // every pass together has written and flushed.
    bool opened_ = false;
    int passReached_ = 1;
    std::uint64_t bytesDone_ = 0;
    std::uint64_t lastOffset_ = 0;
};

// The elapsed-time tick: once a second until stopElapsedTimeThread, shows the
// time since `start` ("Elapsed Time: ..." text made by `showElapsed`'s caller)
// and raises the progress tick, both only while not paused.
void runElapsedTimeThread(WipeFlags& flags, platform::SystemTime start,
                          const std::function<void(double elapsedSeconds)>& showElapsed);

}  // namespace dravelin
