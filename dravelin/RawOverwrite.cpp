/*
 * Runs one overwrite of a raw device. SyncedDescriptorDevice holds a descriptor, writes with
 * pwrite and syncs with fsync, and RawDeviceFile gets that descriptor from openDeviceNode.
 * RawOverwrite::eraseDrive waits for the target's volumes to be unmounted, then fillDriveOfSize
 * writes pattern chunks for every pass. Status, progress, log entries and the end of the job go
 * out through the hooks, while the shared WipeFlags carry pause, abort and progress-tick requests
 * in. runElapsedTimeThread runs beside the wipe and sets updateProgressBar once a second, which
 * makes the writer report and reopen the device.
 */
#include "RawOverwrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "EraseWriter.h"
#include "Log.h"
#include "MediaFinder.h"

namespace dravelin {

// Any descriptor held before is closed first. A negative fd leaves nothing held and answers false.
bool SyncedDescriptorDevice::hold(int fd) {
    close();
    fd_ = fd;
    writesReachMedium_ = fd_ >= 0 && engine::writesReachDisk(fd_);
    return fd_ >= 0;
}

void SyncedDescriptorDevice::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writesReachMedium_ = false;
}

ssize_t SyncedDescriptorDevice::writeAt(const std::uint8_t* data, std::size_t length, std::uint64_t offset) {
    if (fd_ < 0) return -1;
    // pwrite may write fewer bytes than asked; writeAndFlush loops over the rest.
    return ::pwrite(fd_, data, length, static_cast<off_t>(offset));
}

int SyncedDescriptorDevice::flush() {
    if (fd_ < 0) return -1;
    // The write that came before already waited for the medium; a second
    // flush would only make the device empty its cache once more.
    if (writesReachMedium_) return 0;
    int result;
    do {
        // Retried while fsync is interrupted by a signal; any other error answers -1.
        result = ::fsync(fd_);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : -1;
}

bool RawDeviceFile::open() {
    close();
    why_.clear();
    // why_ keeps openDeviceNode's reason for refusing, and failOpen logs it.
    return hold(openDeviceNode(name_, true, &why_));
}

WipeTarget WipeTarget::of(const MediaRecord& record) {
    WipeTarget t;
    t.size = record.number(key::Size);
    // An absent key gives 0, which sectorOf treats as 512.
    t.preferredBlockSize = static_cast<std::uint32_t>(record.number(key::PreferredBlockSize));
    return t;
}

std::uint64_t WipeTarget::sectorOf(std::uint64_t byteOffset) const {
    // Offset 1048576 gives sector 2048 with a block size of 0 (taken as 512), and sector 256 with
    // 4096.
    return byteOffset / (preferredBlockSize != 0 ? preferredBlockSize : 512);
}

RawOverwrite::RawOverwrite(WipeTarget target, int eraseMethodSelected, int numErasePasses,
                           const engine::PatternBuffers& buffers, WipeFlags& flags, WipeDevice& device, WipeHooks hooks)
    : target_(target),
      method_(eraseMethodSelected),
      passes_(numErasePasses),
      buffers_(buffers),
      flags_(flags),
      device_(device),
      hooks_(std::move(hooks)) {}

void RawOverwrite::addEntry(const char* message, const char* image, std::uint64_t sector) {
    if (hooks_.addLogEntry) hooks_.addLogEntry(WipeLogEntry{message, image, sector});
}

void RawOverwrite::complete(bool aborted) {
    // The outcome is stored before ended is raised, and the completion hook runs last.
    flags_.endedAborted = aborted;
    flags_.ended = true;
    if (hooks_.completion) hooks_.completion();
}

void RawOverwrite::reportStop() {
    // Nothing is reported before a device was opened. The final true marks the report as a stop at
    // the last offset written.
    if (!opened_ || !hooks_.progress) return;
    hooks_.progress({passReached_, passes_, lastOffset_, bytesDone_, std::uint64_t(passes_) * target_.size, true});
}

void RawOverwrite::fail(const char* message, std::uint64_t sector, bool closeDevice) {
    addEntry(message, wipelog::kErrorOccured, sector);
    flags_.abortCleaning = true;
    // False for the zero-size case, where no device was opened yet.
    if (closeDevice) device_.close();
    reportStop();
    complete(true);
}

void RawOverwrite::failOpen(std::uint64_t sector) {
    addEntry(wipelog::kNoValidHandle, wipelog::kErrorOccured, sector);
    const std::string why = device_.refusal();
    if (!why.empty()) addEntry((wipelog::kReasonPrefix + why).c_str(), wipelog::kErrorOccured, sector);
    flags_.abortCleaning = true;
    reportStop();
    complete(true);
}

void RawOverwrite::eraseDrive() {
    if (flags_.abortCleaning) {
        complete(true);
        return;
    }
    // Drives and volumes alike: nothing still mounted is ever opened, so a
    // target whose volumes are being unmounted waits for them.
    if (hooks_.status) hooks_.status("Unmounting volumes present on this disk");
    // Waits up to kUnmountWaitSeconds one-second steps for all volumes to be gone, or for an
    // abort.
    for (int i = 0; i < kUnmountWaitSeconds; ++i) {
        if (flags_.allOfDiskEjected || flags_.abortCleaning) break;
        platform::Clock::sleepFor(1.0);
    }
    // A refused unmount fails the wipe even when the ejected flag was set.
    if (!flags_.abortCleaning && (!flags_.allOfDiskEjected || flags_.unmountRefused)) {
        // The status line no longer says the volumes are being unmounted.
        if (hooks_.status) hooks_.status(wipelog::kUnableToUnmount);
        addEntry(wipelog::kUnableToUnmount, wipelog::kErrorOccured, 0);
        if (flags_.unmountRefused && hooks_.unmountRefusals)
            for (const std::string& why : hooks_.unmountRefusals())
                addEntry((wipelog::kReasonPrefix + why).c_str(), wipelog::kErrorOccured, 0);
        flags_.abortCleaning = true;
        complete(true);
        return;
    }
    fillDriveOfSize(target_.size);
}

bool RawOverwrite::pauseIfAsked() {
    if (!flags_.pauseCleaning) return false;
    if (hooks_.paused) hooks_.paused();
    while (flags_.pauseCleaning && !flags_.abortCleaning) platform::Clock::sleepFor(0.5);
    if (flags_.abortCleaning) return true;
    if (hooks_.unpaused) hooks_.unpaused();
    return false;
}

bool RawOverwrite::writeAndFlush(const std::uint8_t* data, std::size_t length, std::uint64_t offset) {
    if (!data) return false;
    std::size_t done = 0;
    while (done < length) {
        errno = 0;
        const ssize_t n = device_.writeAt(data + done, length - done, offset + done);
        // An interrupted write is retried at the same offset.
        if (n < 0 && errno == EINTR) continue;
        // A device that takes nothing more is as failed as one that errs.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return device_.flush() == 0;
}

void RawOverwrite::fillDriveOfSize(std::uint64_t size) {
    if (flags_.abortCleaning) {
        complete(true);
        return;
    }
    // A device of no size has nothing to overwrite and no chunk to place.
    if (size == 0) {
        fail(wipelog::kNoValidHandle, 0, false);
        return;
    }
    if (!device_.open()) {
        failOpen(0);
        return;
    }
    opened_ = true;
    const std::uint64_t remainder = size % kChunkSize;
    // With a size of two and a half chunks, remainder is half a chunk and chunkCount is 3.
    const std::uint64_t chunkCount = size / kChunkSize + (remainder ? 1 : 0);
    // Each pass writes the full chunks first; the last chunk of every pass
    // comes after all of them.
    const std::uint64_t fullBytes = (chunkCount - 1) * kChunkSize;
    const std::uint64_t total = static_cast<std::uint64_t>(passes_) * size;
    bool wroteFullChunk = false;
    bool abortLogged = false;
    // Left a loop for an abort: some pass did not reach the end of the device.
    // No later pass is begun, shown or written then.
    bool stoppedShort = false;

    for (int p = 0; p < passes_ && !stoppedShort; ++p) {
        if (flags_.abortCleaning) {
            stoppedShort = true;
            break;
        }
        passReached_ = p + 1;
        if (hooks_.status) hooks_.status("Passes (" + std::to_string(p + 1) + "/" + std::to_string(passes_) + ")");
        // A pass that will write shows where the whole job stands as it begins.
        if (hooks_.progress) hooks_.progress({p + 1, passes_, 0, std::uint64_t(p) * fullBytes, total});
        // c + 1 < chunkCount leaves out the last chunk, which the second loop writes for all
        // passes.
        for (std::uint64_t c = 0; c + 1 < chunkCount; ++c) {
            if (flags_.updateProgressBar.exchange(false)) {
                if (hooks_.progress)
                    hooks_.progress({p + 1, passes_, lastOffset_, std::uint64_t(p) * fullBytes + c * kChunkSize, total});
                device_.close();
                // The reopen goes through openDeviceNode again, so its device and medium checks
                // are repeated on every tick. A refusal ends the wipe at the last offset.
                if (!device_.open()) {
                    failOpen(target_.sectorOf(lastOffset_));
                    return;
                }
            }
            if (flags_.abortCleaning) {
                stoppedShort = true;
                break;
            }
            if (pauseIfAsked()) {
                addEntry(wipelog::kAbortedByUser, wipelog::kErrorOccured, target_.sectorOf(lastOffset_));
                abortLogged = stoppedShort = true;
                break;
            }
            // Offsets start again at 0 in each pass. lastOffset_ gives the sector named in logs
            // and stop reports.
            const std::uint64_t offset = c * kChunkSize;
            lastOffset_ = offset;
            // The pattern depends on the chosen method and the pass index p.
            const std::uint8_t* pattern = engine::fillBuffer(buffers_, nullptr, kChunkSize, method_, p);
            if (!writeAndFlush(pattern, kChunkSize, offset)) {
                platform::NSLog("breakOps is YES");
                fail(wipelog::kNoValidHandle, target_.sectorOf(offset), true);
                return;
            }
            bytesDone_ += kChunkSize;
            wroteFullChunk = true;
        }
    }

    // After the first loop lastOffset_ is the last full chunk's offset. With two and a half
    // chunks, endOffset is two chunks and lastLength half a chunk; a one-chunk device writes its
    // tail at 0.
    const std::uint64_t endOffset = wroteFullChunk ? lastOffset_ + kChunkSize : 0;
    // When the size is an exact multiple, the tail is a whole chunk.
    const std::size_t lastLength = static_cast<std::size_t>(remainder ? remainder : kChunkSize);
    for (int p = 0; p < passes_ && !stoppedShort; ++p) {
        // Looked at before anything is shown: an abort leaves the progress
        // where the wipe really stopped.
        if (flags_.abortCleaning) {
            stoppedShort = true;
            break;
        }
        if (pauseIfAsked()) {
            addEntry(wipelog::kAbortedByUser, wipelog::kErrorOccured, target_.sectorOf(endOffset));
            abortLogged = stoppedShort = true;
            break;
        }
        if (hooks_.progress)
            hooks_.progress({passes_, passes_, endOffset,
                             std::uint64_t(passes_) * fullBytes + std::uint64_t(p) * lastLength, total});
        // The buffer is filled for a whole chunk, but only lastLength bytes of it are written.
        const std::uint8_t* pattern = engine::fillBuffer(buffers_, nullptr, kChunkSize, method_, p);
        if (!writeAndFlush(pattern, lastLength, endOffset)) {
            fail(wipelog::kNoValidHandle, target_.sectorOf(endOffset), true);
            return;
        }
        bytesDone_ += lastLength;
    }

    // Every pass written whole is a completed wipe, even when an abort was
    // asked for after its last write.
    if (!abortLogged) {
        // An abort flag seen without a pause request has not been logged yet, so it is logged here
        // at the tail offset.
        if (stoppedShort)
            addEntry(wipelog::kAbortedByUser, wipelog::kErrorOccured, target_.sectorOf(endOffset));
        else
            addEntry(wipelog::kProcessCompleted, wipelog::kSuccessOccured, target_.sectorOf(endOffset));
    }
    device_.close();
    // A run that finished gets no stop report; its last progress came from the loops.
    if (stoppedShort) reportStop();
    complete(stoppedShort);
}

void runElapsedTimeThread(WipeFlags& flags, platform::SystemTime start,
                          const std::function<void(double elapsedSeconds)>& showElapsed) {
    while (!flags.stopElapsedTimeThread) {
        platform::Clock::sleepFor(1.0);
        // Checked again after the sleep, so a stop asked during it shows nothing more.
        if (flags.stopElapsedTimeThread) break;
        // Measured from start, so paused time is counted too.
        const double elapsed = std::chrono::duration<double>(platform::Clock::now() - start).count();
        if (!flags.pauseCleaning) {
            if (showElapsed) showElapsed(elapsed);
            // Not set while paused, so the writer does not report or reopen the device during a
            // pause.
            flags.updateProgressBar = true;
        }
    }
}

}  // namespace dravelin
