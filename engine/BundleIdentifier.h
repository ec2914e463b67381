#pragma once
// Bundle identifiers read from other applications' Info.plist files name
// folders and preference domains of the user. Only a plain reverse-DNS name
// may do so: ASCII letters, digits, '.' and '-', not starting with '.' or
// '-', with no "..". Anything else ("", "..", "a/b", "-x") is refused.
#include <string_view>

namespace engine {

bool isPlainBundleIdentifier(std::string_view identifier);

}  // namespace engine
