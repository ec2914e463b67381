#pragma once
// A system error as a reason, in the one case every reason is told in:
// "read-only file system", "permission denied".
#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>

namespace engine {

inline std::string errorText(int error) {
    std::string text = std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace engine
