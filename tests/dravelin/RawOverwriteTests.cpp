/*
 * Checks RawOverwrite, run against fake WipeDevice objects, for the calls it makes on the device
 * and the status texts, progress reports, log entry and completion call it sends back. FakeDevice
 * records each open, close, write and flush in order. It counts them so that a test can fail the
 * nth one, cap the bytes taken per write, or change the wipe's flags through afterWrite at an
 * exact write. WipeRun collects what the hooks hand out. HeldDevice blocks one chosen write so
 * that a second thread can abort the wipe at a known point. Tests that wait on pauses or unmounts
 * first scale platform::Clock down so those waits pass quickly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Clock.h"
#include "RawOverwrite.h"

using namespace dravelin;

namespace {

// A device that records every call, in order, and can be told to fail.
class FakeDevice : public WipeDevice {
public:
    // One recorded call. Only writes fill offset, length and firstByte; the other kinds leave them
    // at zero.
    struct Op {
        char kind;  // 'o' open, 'c' close, 'w' write, 'f' flush
        std::uint64_t offset = 0;
        std::size_t length = 0;
        std::uint8_t firstByte = 0;
    };
    std::vector<Op> ops;
    bool openFails = false;
    // Compared with the running open count, so 2 lets the first open succeed and fails the first
    // reopen.
    int reopenFailsAt = -1;       // the nth open fails
    int writeFailsAt = -1;        // the nth write call returns -1
    int flushFailsAt = -1;        // the nth flush returns -1
    // A capped write returns fewer bytes than asked, so the wipe must call again with the rest of
    // the chunk.
    std::size_t shortWriteLimit = 0;  // at most this many bytes per call (0: all)
    int opens = 0, writes = 0, flushes = 0;
    // Runs after each successful write has been recorded, so a test can set flags knowing exactly
    // how many writes came before.
    std::function<void()> afterWrite;

    bool open() override {
        ops.push_back({'o'});
        ++opens;
        // The open is recorded and counted whether or not it fails.
        return !(openFails || opens == reopenFailsAt);
    }
    void close() override { ops.push_back({'c'}); }
    ssize_t writeAt(const std::uint8_t* data, std::size_t length, std::uint64_t offset) override {
        ++writes;
        // A failed write is counted in writes but returns before it is recorded, so it appears in
        // neither ops nor kinds().
        if (writes == writeFailsAt) return -1;
        const std::size_t n = shortWriteLimit ? std::min(length, shortWriteLimit) : length;
        // Records the clamped length n, so a short write shows the bytes it really took rather
        // than the bytes it was offered.
        ops.push_back({'w', offset, n, data[0]});
        if (afterWrite) afterWrite();
        return static_cast<ssize_t>(n);
    }
    int flush() override {
        ++flushes;
        ops.push_back({'f'});
        // A failing flush is still recorded, so kinds() shows an 'f' for it.
        return flushes == flushFailsAt ? -1 : 0;
    }
    // Joins the op kinds into one string, such as "owfc", so that a whole call sequence can be
    // compared at once.
    std::string kinds() const {
        std::string s;
        for (const Op& o : ops) s += o.kind;
        return s;
    }
};

struct WipeRun {
    std::vector<std::string> statuses;
    std::vector<WipeLogEntry> log;
    int completions = 0;
    int pausedCalls = 0;
    // The lambdas capture this, so the WipeRun must outlive every RawOverwrite given these hooks.
    // The progress and unpaused hooks do nothing, and tests that need them replace them.
    WipeHooks hooks() {
        WipeHooks h;
        h.status = [this](const std::string& s) { statuses.push_back(s); };
        h.progress = [](const WipeProgress&) {};
        h.paused = [this] { ++pausedCalls; };
        h.unpaused = [] {};
        h.addLogEntry = [this](const WipeLogEntry& e) { log.push_back(e); };
        h.completion = [this] { ++completions; };
        return h;
    }
};

// A function-local static is built once, so every test sees the same buffRND bytes and can compare
// a written first byte with buffRND[0].
const engine::PatternBuffers& buffers() {
    static const engine::PatternBuffers b;
    return b;
}

// The block size defaults to 512, so log sectors are byte offsets divided by 512 unless a test
// passes another value.
WipeTarget target(std::uint64_t size, std::uint32_t blockSize = 512) { return WipeTarget{size, blockSize}; }

}  // namespace

// Size 65636 gives full chunks at 0 and 32768 and a 100-byte remainder at 65536. All three passes
// write the full chunks first; only after that is the last chunk written once per pass.
TEST(RawOverwrite, ThreePassMethodWritesEveryChunkThenTheLastChunkEachFlushed) {
    // Two full chunks and a 100-byte remainder, method 2 (0x55, 0xAA, random).
    const std::uint64_t size = 2 * 32768 + 100;
    FakeDevice dev;
    WipeRun run;
    WipeFlags flags;
    // With the disk marked ejected, eraseDrive's unmount step ends at once.
    // UnmountThatNeverAnswersOrRefuses shows what happens when it is left unset.
    flags.allOfDiskEjected = true;
    RawOverwrite(target(size), 2, 3, buffers(), flags, dev, run.hooks()).eraseDrive();

    EXPECT_EQ(run.statuses, (std::vector<std::string>{"Unmounting volumes present on this disk", "Passes (1/3)",
                                                      "Passes (2/3)", "Passes (3/3)"}));
    // open; per pass chunks 0 and 1 (write, flush); then the last chunk per pass; close.
    EXPECT_EQ(dev.kinds(), "o" "wfwf" "wfwf" "wfwf" "wfwfwf" "c");
    // Only write ops are collected, so the indexes below count writes: 0 to 5 are the full chunks
    // of passes 1 to 3, and 6 to 8 are the last chunks.
    std::vector<std::uint64_t> offsets;
    std::vector<std::size_t> lengths;
    std::vector<std::uint8_t> firsts;
    for (const auto& op : dev.ops)
        if (op.kind == 'w') {
            offsets.push_back(op.offset);
            lengths.push_back(op.length);
            firsts.push_back(op.firstByte);
        }
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 32768, 0, 32768, 0, 32768, 65536, 65536, 65536}));
    EXPECT_EQ(lengths, (std::vector<std::size_t>{32768, 32768, 32768, 32768, 32768, 32768, 100, 100, 100}));
    // Writes 0, 2 and 4 open passes 1, 2 and 3 of method 2, so they carry its first, second and
    // random patterns.
    EXPECT_EQ(firsts[0], 0x55);
    EXPECT_EQ(firsts[2], 0xAA);
    EXPECT_EQ(firsts[4], buffers().buffRND[0]);
    // The last-chunk writes 6 and 7 belong to passes 1 and 2 and carry those passes' patterns.
    EXPECT_EQ(firsts[6], 0x55);
    EXPECT_EQ(firsts[7], 0xAA);
    ASSERT_EQ(run.log.size(), 1u);
    // The sector is the last chunk's offset over the block size: 65536 / 512 = 128.
    EXPECT_EQ(run.log[0], (WipeLogEntry{"Process completed @ sector", "Success Occured", 65536 / 512}));
    EXPECT_EQ(run.completions, 1);
}

TEST(RawOverwrite, ChunkGeometryAtTheEdges) {
    struct Case {
        std::uint64_t size;
        std::uint32_t blockSize;
        std::uint64_t lastOffset;
        std::size_t lastLength;
        std::uint64_t sector;
    };
    // Last case: 100000 bytes hold three full chunks (98304 bytes) and a remainder of 1696. With
    // block size 0, sectors are 512 bytes, so the sector is 98304 / 512 = 192.
    for (const Case c : {Case{32768 * 3, 512, 65536, 32768, 128},  // exact multiple: last chunk is whole
                         Case{32768, 0, 0, 32768, 0},              // one chunk, no full-size chunks
                         Case{1, 4096, 0, 1, 0},
                         Case{100000, 0, 98304, 1696, 192}}) {     // no block size: 512-byte sectors
        FakeDevice dev;
        WipeRun run;
        WipeFlags flags;
        // fillDriveOfSize starts at writing, so it makes no unmount status, and the only status is
        // the pass text.
        RawOverwrite(target(c.size, c.blockSize), 0, 1, buffers(), flags, dev, run.hooks()).fillDriveOfSize(c.size);
        ASSERT_GE(dev.ops.size(), 3u);
        // Every run here ends in the last write, its flush and the close, so the third op from the
        // end is the last write.
        const auto& last = dev.ops[dev.ops.size() - 3];
        EXPECT_EQ(last.kind, 'w');
        EXPECT_EQ(last.offset, c.lastOffset) << c.size;
        EXPECT_EQ(last.length, c.lastLength) << c.size;
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_EQ(run.log[0].sector, c.sector) << c.size;
        EXPECT_EQ(run.statuses, std::vector<std::string>{"Passes (1/1)"});
    }
}

// 40000 bytes are one full chunk of 32768 and a remainder of 7232. With a cap of 10000, the chunk
// takes writes of 10000, 10000, 10000 and 2768 before its one flush, and the remainder fits in a
// single write.
TEST(RawOverwrite, ShortWritesAreFinished) {
    FakeDevice dev;
    dev.shortWriteLimit = 10000;
    WipeRun run;
    WipeFlags flags;
    RawOverwrite(target(40000), 0, 1, buffers(), flags, dev, run.hooks()).fillDriveOfSize(40000);
    std::uint64_t written = 0;
    for (const auto& op : dev.ops)
        if (op.kind == 'w') written += op.length;
    EXPECT_EQ(written, 40000u);
    EXPECT_EQ(dev.kinds(), "o" "wwwwf" "wf" "c");
    EXPECT_EQ(run.log.back().error, "Process completed @ sector");
}

TEST(RawOverwrite, FailedWriteOrFlushIsAFailureNeverCompleted) {
    struct Case {
        int writeFails, flushFails;
        std::uint64_t sector;
        const char* why;
    };
    // 3 full chunks + remainder: chunk writes 1-3, last chunk write 4.
    for (const Case c : {Case{2, -1, 64, "full chunk write"}, Case{-1, 3, 128, "full chunk flush"},
                         Case{4, -1, 192, "last chunk write"}, Case{-1, 4, 192, "last chunk flush"}}) {
        // Worked sectors for size 98309. A failed write 2 is at offset 32768, giving sector 64. A
        // failed flush 3 follows the chunk at 65536, giving 128. The last chunk's write or flush
        // is at 98304, giving 192.
        FakeDevice dev;
        dev.writeFailsAt = c.writeFails;
        dev.flushFailsAt = c.flushFails;
        WipeRun run;
        WipeFlags flags;
        RawOverwrite(target(3 * 32768 + 5), 0, 1, buffers(), flags, dev, run.hooks()).fillDriveOfSize(3 * 32768 + 5);
        ASSERT_EQ(run.log.size(), 1u) << c.why;
        // A failed write or flush is logged with this same entry text.
        EXPECT_EQ(run.log[0], (WipeLogEntry{"Valid handle to drive not obtained @ sector", "Error Occured", c.sector}))
            << c.why;
        EXPECT_TRUE(flags.abortCleaning) << c.why;
        // The device is closed after a failed write or flush, so the last op is 'c'.
        EXPECT_EQ(dev.ops.back().kind, 'c') << c.why;
        // The completion hook runs exactly once on failure as well as on success.
        EXPECT_EQ(run.completions, 1) << c.why;
    }
}

// When open fails, only the 'o' is recorded: no write and no close follow. The sector logged is 0.
TEST(RawOverwrite, NoHandleAndSizeZeroWriteNothing) {
    {
        FakeDevice dev;
        dev.openFails = true;
        WipeRun run;
        WipeFlags flags;
        RawOverwrite(target(65536), 0, 1, buffers(), flags, dev, run.hooks()).fillDriveOfSize(65536);
        EXPECT_EQ(dev.kinds(), "o");
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_EQ(run.log[0], (WipeLogEntry{"Valid handle to drive not obtained @ sector", "Error Occured", 0}));
        EXPECT_EQ(run.completions, 1);
    }
    {
        FakeDevice dev;
        WipeRun run;
        WipeFlags flags;
        // With size zero the device is never opened, yet the run still logs one error entry, sets
        // abortCleaning and completes once.
        RawOverwrite(target(0), 0, 1, buffers(), flags, dev, run.hooks()).fillDriveOfSize(0);
        EXPECT_TRUE(dev.ops.empty());
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_EQ(run.log[0].errorImage, "Error Occured");
        EXPECT_TRUE(flags.abortCleaning);
        EXPECT_EQ(run.completions, 1);
    }
}

TEST(RawOverwrite, ProgressTickReopensTheDeviceAndAFailedReopenEndsTheWipe) {
    FakeDevice dev;
    // The first open succeeds and the reopen done at the progress tick fails.
    dev.reopenFailsAt = 2;
    WipeRun run;
    WipeFlags flags;
    dev.afterWrite = [&] {
        // Setting the tick inside the third write lets the wipe act on it after that write is
        // flushed. The close and reopen then come before any fourth write.
        if (dev.writes == 3) flags.updateProgressBar = true;
    };
    std::vector<std::uint64_t> progress;
    bool endedAborted = false;
    WipeHooks hooks = run.hooks();
    hooks.progress = [&](const WipeProgress& p) {
        progress.push_back(p.offset);
        endedAborted = p.aborted;
    };
    RawOverwrite(target(10 * 32768), 0, 1, buffers(), flags, dev, hooks).fillDriveOfSize(10 * 32768);
    EXPECT_EQ(dev.kinds(), "o" "wfwfwf" "co");
    // The pass's start, the tick, and where the wipe stopped.
    EXPECT_EQ(progress, (std::vector<std::uint64_t>{0, 65536, 65536}));
    // The tick reports the offset of the chunk just written, 65536. When the reopen fails, the
    // wipe reports that same offset again, marked aborted, and logs sector 65536 / 512 = 128.
    EXPECT_TRUE(endedAborted);
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_EQ(run.log[0], (WipeLogEntry{"Valid handle to drive not obtained @ sector", "Error Occured", 128}));
    // The wipe clears updateProgressBar once it has handled the tick.
    EXPECT_FALSE(flags.updateProgressBar);
}

TEST(RawOverwrite, AbortWhileRunningLeavesOneEntryAndNoLaterPassText) {
    FakeDevice dev;
    WipeRun run;
    WipeFlags flags;
    dev.afterWrite = [&] {
        if (dev.writes == 2) flags.abortCleaning = true;
    };
    // Method 4 with seven passes. The abort is raised during write 2, so no third write is made,
    // and the sector is the two chunks written: 65536 / 512 = 128.
    RawOverwrite(target(5 * 32768 + 7), 0 + 4, 7, buffers(), flags, dev, run.hooks()).fillDriveOfSize(5 * 32768 + 7);
    EXPECT_EQ(dev.writes, 2);
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_EQ(run.log[0], (WipeLogEntry{"Aborted by user @ sector", "Error Occured", (32768 + 32768) / 512}));
    // The passes never begun are not shown as begun.
    EXPECT_EQ(run.statuses, std::vector<std::string>{"Passes (1/7)"});
    EXPECT_EQ(run.completions, 1);
}

namespace {

// A device whose nth write waits, counted as taken, until the test lets it go:
// the test acts while the wipe stands exactly there.
class HeldDevice : public WipeDevice {
public:
    // holdAt counts writes from 1, and the write with that number is the one held.
    explicit HeldDevice(int holdAt) : holdAt_(holdAt) {}
    bool open() override { return true; }
    void close() override {}
    // Each write is counted under lock_. The held write sets held_, wakes waitUntilHeld, and waits
    // (releasing the lock) until release() sets released_. It then returns the whole length, so
    // the held write counts as fully taken.
    ssize_t writeAt(const std::uint8_t*, std::size_t length, std::uint64_t) override {
        std::unique_lock<std::mutex> g(lock_);
        if (++writes_ == holdAt_) {
            held_ = true;
            changed_.notify_all();
            changed_.wait(g, [this] { return released_; });
        }
        return static_cast<ssize_t>(length);
    }
    int flush() override { return 0; }
    // Blocks the test thread until the held write has begun.
    void waitUntilHeld() {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [this] { return held_; });
    }
    void release() {
        std::lock_guard<std::mutex> g(lock_);
        released_ = true;
        changed_.notify_all();
    }
    // Read under the lock, because the wipe thread increments writes_.
    int writes() {
        std::lock_guard<std::mutex> g(lock_);
        return writes_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    const int holdAt_;
    int writes_ = 0;
    // Both flags only ever turn true, so one HeldDevice serves a single hold.
    bool held_ = false, released_ = false;
};

}  // namespace

// An abort while a write is under way: the progress ends where the wipe
// really got (its pass and its share of the job, below 100%) and says it was
// aborted; no later pass and no full bar is ever shown.
TEST(RawOverwrite, AnAbortAtAHeldWriteShowsThePassAndShareReached) {
    struct Case {
        const char* what;
        int passes;
        std::uint64_t chunks;  // full chunks, and a 100-byte last chunk
        int holdAt;            // the write during which the abort comes
        int pass;              // the pass then being written
    };
    // In the last case, 3 passes of 4 chunks make 12 full writes, and writes 13 to 15 are the last
    // chunks. Write 14 falls among them, and pass 3 is the pass shown there. In the third case,
    // write 25 is the fifth chunk of pass 3, whose writes are 21 to 30.
    for (const Case c : {Case{"one pass, early in it", 1, 100, 16, 1},
                         Case{"one pass, at its last full chunk", 1, 100, 100, 1},
                         Case{"pass 3 of 35", 35, 10, 25, 3},
                         Case{"the last chunks, after every full pass", 3, 4, 14, 3}}) {
        SCOPED_TRACE(c.what);
        HeldDevice dev(c.holdAt);
        WipeRun run;
        WipeFlags flags;
        flags.allOfDiskEjected = true;
        std::vector<WipeProgress> seen;
        WipeHooks hooks = run.hooks();
        hooks.progress = [&](const WipeProgress& p) { seen.push_back(p); };
        const std::uint64_t size = c.chunks * 32768 + 100;
        // The wipe runs on its own thread because the held write blocks it until the test releases
        // it.
        std::thread wipe([&] { RawOverwrite(target(size), 7, c.passes, buffers(), flags, dev, hooks).eraseDrive(); });
        // The abort is set while the write is held and before it is released, so the wipe sees it
        // before any later write can start.
        dev.waitUntilHeld();
        flags.abortCleaning = true;
        dev.release();
        wipe.join();

        EXPECT_EQ(dev.writes(), c.holdAt) << "nothing is written after the abort";
        ASSERT_FALSE(seen.empty());
        const WipeProgress& last = seen.back();
        EXPECT_TRUE(last.aborted);
        EXPECT_EQ(last.pass, c.pass);
        EXPECT_EQ(last.passes, c.passes);
        // The held write was taken whole: every byte written, and no more.
        const std::uint64_t full = std::min<std::uint64_t>(c.holdAt, c.passes * c.chunks);
        // Worked for the last case: full = min(14, 12) = 12, so done = 12 * 32768 + 2 * 100 =
        // 393416. For the first case, full = 16, so done = 16 * 32768.
        EXPECT_EQ(last.done, full * 32768 + (c.holdAt - full) * 100);
        EXPECT_LT(last.done, last.total);
        EXPECT_EQ(last.total, std::uint64_t(c.passes) * size);
        for (const WipeProgress& p : seen) {
            EXPECT_LE(p.pass, c.pass) << "a pass never begun was shown";
            EXPECT_LE(p.done, last.done);
        }
        // Only the final report carries the aborted mark.
        EXPECT_TRUE(std::none_of(seen.begin(), seen.end() - 1, [](const WipeProgress& p) { return p.aborted; }));
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_EQ(run.log[0].error, "Aborted by user @ sector");
        EXPECT_TRUE(flags.endedAborted);
        EXPECT_EQ(run.completions, 1);
    }
}

// A write that fails ends the wipe as aborted where it stood, too.
TEST(RawOverwrite, AFailedWriteShowsWhereTheWipeStopped) {
    FakeDevice dev;
    dev.writeFailsAt = 5;
    WipeRun run;
    WipeFlags flags;
    std::vector<WipeProgress> seen;
    WipeHooks hooks = run.hooks();
    hooks.progress = [&](const WipeProgress& p) { seen.push_back(p); };
    // 98309 bytes over three passes: writes 1 to 3 are pass 1, write 4 starts pass 2, and write 5
    // fails. The failed write adds nothing, so done stays at 4 chunks, 131072 bytes.
    RawOverwrite(target(3 * 32768 + 5), 0, 3, buffers(), flags, dev, hooks).fillDriveOfSize(3 * 32768 + 5);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().aborted);
    EXPECT_EQ(seen.back().pass, 2);
    EXPECT_EQ(seen.back().done, 4u * 32768);
}

TEST(RawOverwrite, PauseThenAbortLogsOnceAtTheLastOffset) {
    // Scales platform::Clock so the pause loop's waits pass quickly.
    platform::Clock::setTimeScale(0.001);
    FakeDevice dev;
    WipeRun run;
    WipeFlags flags;
    dev.afterWrite = [&] {
        // The pause is raised during write 3. The paused hook then sets the abort, so the log
        // names the third chunk's offset: 65536 / 512 = 128.
        if (dev.writes == 3) flags.pauseCleaning = true;
    };
    WipeHooks hooks = run.hooks();
    hooks.paused = [&] {
        ++run.pausedCalls;
        flags.abortCleaning = true;
    };
    RawOverwrite(target(6 * 32768), 0, 3, buffers(), flags, dev, hooks).fillDriveOfSize(6 * 32768);
    EXPECT_EQ(run.pausedCalls, 1);
    EXPECT_EQ(dev.writes, 3);
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_EQ(run.log[0], (WipeLogEntry{"Aborted by user @ sector", "Error Occured", 2 * 32768 / 512}));
    EXPECT_EQ(dev.ops.back().kind, 'c');
    EXPECT_EQ(run.completions, 1);
}

TEST(RawOverwrite, PauseThenResumeGoesOnFromTheSameChunk) {
    // The paused hook starts a detached thread that clears the pause after a scaled two seconds.
    // The wipe is expected to call unpaused once and then carry on from the next chunk, at 32768,
    // not from the start.
    platform::Clock::setTimeScale(0.001);
    FakeDevice dev;
    WipeRun run;
    WipeFlags flags;
    int unpaused = 0;
    dev.afterWrite = [&] {
        if (dev.writes == 1) flags.pauseCleaning = true;
    };
    WipeHooks hooks = run.hooks();
    hooks.paused = [&] {
        std::thread([&] {
            platform::Clock::sleepFor(2);
            flags.pauseCleaning = false;
        }).detach();
    };
    hooks.unpaused = [&] { ++unpaused; };
    RawOverwrite(target(3 * 32768), 0, 1, buffers(), flags, dev, hooks).fillDriveOfSize(3 * 32768);
    EXPECT_EQ(unpaused, 1);
    EXPECT_EQ(dev.kinds(), "o" "wfwf" "wf" "c");
    // ops[3] is the second write (after o, w, f), so the run resumed at offset 32768.
    EXPECT_EQ(dev.ops[3].offset, 32768u);
    EXPECT_EQ(run.log.back().error, "Process completed @ sector");
}

TEST(RawOverwrite, UnmountThatNeverAnswersOrRefusesEndsWithoutOpening) {
    platform::Clock::setTimeScale(0.0005);
    // With refused false, neither flag is set, so the unmount wait runs to its scaled end. With
    // refused true, the refusal wins even though the disk is marked ejected.
    for (bool refused : {false, true}) {
        FakeDevice dev;
        WipeRun run;
        WipeFlags flags;
        if (refused) {
            flags.unmountRefused = true;
            flags.allOfDiskEjected = true;
        }
        RawOverwrite(target(65536), 0, 1, buffers(), flags, dev, run.hooks()).eraseDrive();
        EXPECT_TRUE(dev.ops.empty());
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_EQ(run.log[0], (WipeLogEntry{"Unable to unmount volumes present on the disk", "Error Occured", 0}));
        EXPECT_EQ(run.statuses, (std::vector<std::string>{"Unmounting volumes present on this disk",
                                                          "Unable to unmount volumes present on the disk"}));
        EXPECT_TRUE(flags.abortCleaning);
        EXPECT_EQ(run.completions, 1);
    }
}

TEST(RawOverwrite, AbortBeforeOrDuringTheUnmountWaitWritesAndLogsNothing) {
    // In the first block the abort is already set before eraseDrive. In the second, a thread sets
    // it after a scaled three seconds, during the unmount wait. Neither run opens the device or
    // logs anything, and both still complete once.
    platform::Clock::setTimeScale(0.001);
    {
        FakeDevice dev;
        WipeRun run;
        WipeFlags flags;
        flags.abortCleaning = true;
        RawOverwrite(target(65536), 0, 1, buffers(), flags, dev, run.hooks()).eraseDrive();
        EXPECT_TRUE(dev.ops.empty());
        EXPECT_TRUE(run.log.empty());
        EXPECT_EQ(run.completions, 1);
    }
    {
        FakeDevice dev;
        WipeRun run;
        WipeFlags flags;
        std::thread aborter([&] {
            platform::Clock::sleepFor(3);
            flags.abortCleaning = true;
        });
        RawOverwrite(target(65536), 0, 1, buffers(), flags, dev, run.hooks()).eraseDrive();
        aborter.join();
        EXPECT_TRUE(dev.ops.empty());
        EXPECT_TRUE(run.log.empty());
        EXPECT_EQ(run.completions, 1);
    }
}

TEST(ElapsedTime, TicksWhileRunningAndStandsStillWhilePaused) {
    // The ticker thread calls the callback and sets updateProgressBar while running. Once
    // pauseCleaning has been set and a 1.5-second grace has passed, the count of ticks stays
    // still. stopElapsedTimeThread ends the loop so that join returns.
    platform::Clock::setTimeScale(0.001);
    WipeFlags flags;
    std::atomic<int> shown{0};
    std::thread ticker([&] { runElapsedTimeThread(flags, platform::Clock::now(), [&](double) { ++shown; }); });
    while (shown < 2) platform::Clock::sleepFor(0.2);
    EXPECT_TRUE(flags.updateProgressBar);
    flags.pauseCleaning = true;
    platform::Clock::sleepFor(1.5);
    const int atPause = shown;
    platform::Clock::sleepFor(3);
    EXPECT_EQ(shown.load(), atPause);
    flags.stopElapsedTimeThread = true;
    ticker.join();
}

// How a wipe ended is what reached the device: an abort asked for once the
// last pass's last write is done is a completed wipe; one asked for earlier
// is an aborted one.
TEST(RawOverwrite, AnAbortAfterTheLastWriteEndsAsCompleted) {
    struct Case {
        int abortAfterWrite;  // of 3: two full chunks and the remainder, one pass
        const char* entry;
        bool endedAborted;
    };
    // With one pass of size 65636 there are three writes. An abort raised during write 3, the last
    // one, still ends as completed; one raised during write 1 ends as aborted.
    for (const Case c : {Case{3, "Process completed @ sector", false}, Case{1, "Aborted by user @ sector", true}}) {
        FakeDevice dev;
        WipeRun run;
        WipeFlags flags;
        flags.allOfDiskEjected = true;
        dev.afterWrite = [&] {
            if (dev.writes == c.abortAfterWrite) flags.abortCleaning = true;
        };
        RawOverwrite(target(2 * 32768 + 100), 0, 1, buffers(), flags, dev, run.hooks()).eraseDrive();
        ASSERT_EQ(run.log.size(), 1u) << c.abortAfterWrite;
        EXPECT_EQ(run.log[0].error, c.entry);
        // ended is set in both cases; only endedAborted tells the two apart.
        EXPECT_TRUE(flags.ended);
        EXPECT_EQ(flags.endedAborted.load(), c.endedAborted);
        EXPECT_EQ(run.completions, 1);
    }
}

// The progress counts the whole job: the pass being written and the bytes of
// every pass so far, the last chunks of all passes coming after the full ones.
TEST(RawOverwrite, ProgressCountsEveryPassOfTheJob) {
    FakeDevice dev;
    WipeRun run;
    WipeFlags flags;
    flags.allOfDiskEjected = true;
    // Two full chunks and 100 bytes, three passes: a tick before the second
    // chunk of every pass.
    dev.afterWrite = [&] {
        // Writes 1, 3 and 5 are the first chunks of passes 1, 2 and 3, so each pass reports its
        // start and then one tick.
        if (dev.writes == 1 || dev.writes == 3 || dev.writes == 5) flags.updateProgressBar = true;
    };
    std::vector<WipeProgress> seen;
    WipeHooks hooks = run.hooks();
    hooks.progress = [&](const WipeProgress& p) { seen.push_back(p); };
    // total = 3 * 65636 = 196908.
    const std::uint64_t size = 2 * 32768 + 100, total = 3 * size;
    RawOverwrite(target(size), 2, 3, buffers(), flags, dev, hooks).eraseDrive();
    struct Expected {
        int pass;
        std::uint64_t done;
    };
    // Worked: pass 2 starts at 2 chunks (65536) and pass 3 at 4 chunks (131072). After all six
    // full chunks (196608), the last-chunk reports grow by 100 bytes each and all stay under pass
    // 3.
    const std::vector<Expected> expected{{1, 0},           {1, 32768},          {2, 65536},          {2, 98304},
                                         {3, 131072},      {3, 163840},         {3, 196608},         {3, 196608 + 100},
                                         {3, 196608 + 200}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].pass, expected[i].pass) << i;
        EXPECT_EQ(seen[i].passes, 3) << i;
        EXPECT_EQ(seen[i].done, expected[i].done) << i;
        EXPECT_EQ(seen[i].total, total) << i;
        if (i) {
            EXPECT_GE(seen[i].done, seen[i - 1].done) << "the share never goes back at a new pass";
        }
    }
}
