#pragma once
// Version texts such as "2.10.1", compared number by number: "2.10" is newer
// than "2.9", and missing trailing numbers count as 0 ("2.1" equals "2.1.0").
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The numbers of a version text; nothing when a part is empty, holds anything
// but digits, or is too large to be a version number.
std::optional<std::vector<unsigned long>> versionNumbers(const std::string& version);

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`; nothing when
// either is not a version text.
std::optional<int> compareVersions(const std::string& a, const std::string& b);

// Whether `offered` is a version strictly newer than `installed`.
bool isNewerVersion(const std::string& offered, const std::string& installed);

}  // namespace platform
