#pragma once
// The wipe log: what a Dravelin wipe records of its outcome, one entry per
// event, with the sector where it happened. The texts are fixed, never
// translated. Made on the wipe thread, shown on the main thread.
#include <cstdint>
#include <string>

namespace dravelin {

namespace wipelog {
inline constexpr const char* kUnableToUnmount = "Unable to unmount volumes present on the disk";
inline constexpr const char* kNoValidHandle = "Valid handle to drive not obtained @ sector";
inline constexpr const char* kAbortedByUser = "Aborted by user @ sector";
inline constexpr const char* kProcessCompleted = "Process completed @ sector";
// Put before the reason a device gave for refusing to be opened.
inline constexpr const char* kReasonPrefix = "Reason: ";
inline constexpr const char* kErrorOccured = "Error Occured";
inline constexpr const char* kSuccessOccured = "Success Occured";
// Column identifiers of the log table.
inline constexpr const char* kErrorColumn = "Error";
inline constexpr const char* kSectorColumn = "Sector";
}  // namespace wipelog

struct WipeLogEntry {
    std::string error;       // "Error": the message, also for a success
    std::string errorImage;  // "Error Image": kErrorOccured or kSuccessOccured
    std::uint64_t sector = 0;  // "Sector"

    bool operator==(const WipeLogEntry&) const = default;
};

}  // namespace dravelin
