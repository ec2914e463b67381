#pragma once
// Wipes of a record's device, as the wipe thread runs them.
#include <vector>

#include "MediaRecord.h"
#include "RawOverwrite.h"

namespace dravelintest {

// Wipes `record`'s device through `name` with every pass of `method` and
// answers the log it leaves.
inline std::vector<dravelin::WipeLogEntry> methodWipe(const dravelin::MediaRecord& record,
                                                      const dravelin::DeviceName& name, int method,
                                                      const engine::PatternBuffers& buffers) {
    using namespace dravelin;
    RawDeviceFile device(name);
    WipeFlags flags;
    flags.allOfDiskEjected = true;
    std::vector<WipeLogEntry> log;
    WipeHooks hooks;
    hooks.addLogEntry = [&](const WipeLogEntry& e) { log.push_back(e); };
    RawOverwrite(WipeTarget::of(record), method, engine::passCountForMethod(method), buffers, flags, device, hooks)
        .eraseDrive();
    return log;
}

// One pass of zeros.
inline std::vector<dravelin::WipeLogEntry> zeroWipe(const dravelin::MediaRecord& record,
                                                    const dravelin::DeviceName& name) {
    static const engine::PatternBuffers buffers;
    return methodWipe(record, name, 0, buffers);
}

}  // namespace dravelintest
