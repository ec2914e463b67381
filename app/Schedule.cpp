#include "Schedule.h"

namespace ostrelle {

void Schedule::updateWithDict(const platform::PlistDict& dict) {
    std::lock_guard<std::mutex> lock(mutex_);
    dict_ = dict;
}

std::optional<platform::PlistDict> Schedule::scheduleDictionary() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dict_;
}

}  // namespace ostrelle
