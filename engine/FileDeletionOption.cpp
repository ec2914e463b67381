/*
 * Reads the deletion option from a General preset dictionary: a number whose integer reading lies
 * from -1 to 8 is returned, and anything else is read as 0, with each newly met unreadable value
 * logged.
 */
#include "FileDeletionOption.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>

#include "Log.h"

namespace engine {

int fileDeletionOptionOf(const platform::PlistDict& general) {
    constexpr int kMissing = 0;
    const auto it = general.find(kFileDeletionOptionKey);
    if (it == general.end() || it->second.isNull()) return kMissing;
    const platform::PlistValue& stored = it->second;
    // A NaN real is turned away before toInt() is asked for an integer.
    if (stored.isNumber() && !(stored.isReal() && std::isnan(stored.toReal()))) {
        const std::int64_t option = stored.toInt();
        if (option >= -1 && option <= 8) return static_cast<int>(option);
    }
    // Read for every file erased: one line per value met, not one per file.
    static std::mutex reportedMutex;
    // Only the last text logged is kept, so alternating values such as 9 and 12 log on every
    // switch.
    static std::string reported;
    // std::to_string prints six decimals, so 9 is logged as "9.000000".
    const std::string text = stored.isNumber() ? std::to_string(stored.toReal()) : "a value that is not a number";
    std::lock_guard<std::mutex> lock(reportedMutex);
    if (text != reported) {
        reported = text;
        platform::NSLogf("Unreadable \"%s\" (%s) in the General preset: read as missing (%d)", kFileDeletionOptionKey,
                         text.c_str(), kMissing);
    }
    return kMissing;
}

}  // namespace engine
