#pragma once
// One pass of zeros over a record's device, as the wipe thread runs it.
#include <vector>

#include "MediaRecord.h"
#include "RawOverwrite.h"

namespace dravelintest {

// Wipes `record`'s device through `name` and answers the log it leaves.
inline std::vector<dravelin::WipeLogEntry> zeroWipe(const dravelin::MediaRecord& record,
                                                    const dravelin::DeviceName& name) {
    using namespace dravelin;
    RawDeviceFile device(name);
    WipeFlags flags;
    flags.allOfDiskEjected = true;
    std::vector<WipeLogEntry> log;
    WipeHooks hooks;
    hooks.addLogEntry = [&](const WipeLogEntry& e) { log.push_back(e); };
    static const engine::PatternBuffers buffers;
    RawOverwrite(WipeTarget::of(record), 0, 1, buffers, flags, device, hooks).eraseDrive();
    return log;
}

}  // namespace dravelintest
