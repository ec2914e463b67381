#pragma once
// Small values the scan and the clean share: the row images and the figures
// of a result-tree node.
#include <cstdint>
#include <string>
#include <vector>

#include "PlistValue.h"
#include "ScanItem.h"

namespace ostrelle::drivers {

// Row images: found or left, nothing found or cleaned, skipped or not selected.
inline constexpr const char* kImageCancel = "cancel.png";
inline constexpr const char* kImageCheckMark = "check-mark.png";
inline constexpr const char* kImageInfo = "info.png";
// The category rows of the scan page, one per root of the tree.
inline constexpr int kCategoryRowCount = 5;
// How often a paused worker looks whether it may go on.
inline constexpr double kPausePoll = 0.5;

inline std::uint64_t nodeNumber(const platform::PlistValue& node, const char* name) {
    const platform::PlistValue* value = node.find(name);
    return value && !value->isNull() ? std::uint64_t(value->toInt()) : 0;
}

// A leaf's note that a store of it could not be read, and why; none when
// `why` is empty (every store was read).
inline void setNotRead(platform::PlistValue& leaf, const std::string& why) {
    platform::PlistDict* dict = leaf.dict();
    if (!dict) return;
    if (why.empty())
        dict->erase(engine::scanitem::kNotRead);
    else
        (*dict)[engine::scanitem::kNotRead] = platform::PlistValue(why);
}

// The shape of "Internet Issues" a worker walks: browser nodes with their
// leaves' descriptions.
struct BrowserShape {
    std::string description;
    std::vector<std::string> leaves;
};

}  // namespace ostrelle::drivers
