#pragma once
// The in-application auto-maintenance timer. For now it only keeps what the
// controller hands it at start-up and when settings are applied: the
// "Schedule Dictionary" of the Auto Maintenance preset, whether the schedule is
// stopped, and the busy flag that keeps a scheduled run from starting while a
// scan, a clean or a dialog is under way. The announcer that turns these into
// scheduled scans is added with the scheduler itself.
#include <atomic>
#include <mutex>
#include <optional>

#include "PlistValue.h"

namespace ostrelle {

class Schedule {
public:
    Schedule() = default;
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    // Takes over the schedule dictionary.
    void updateWithDict(const platform::PlistDict& dict);
    // The dictionary last handed over, if any.
    std::optional<platform::PlistDict> scheduleDictionary() const;

    void setAbortSchedule(bool abort) { abortSchedule_.store(abort); }
    bool abortSchedule() const { return abortSchedule_.load(); }

    void setCleanRunning(bool running) { cleanRunning_.store(running); }
    bool cleanRunning() const { return cleanRunning_.load(); }

private:
    mutable std::mutex mutex_;
    std::optional<platform::PlistDict> dict_;
    // Read by the announcer thread, written on the main thread.
    std::atomic<bool> abortSchedule_{false};
    std::atomic<bool> cleanRunning_{false};
};

}  // namespace ostrelle
