/*
 * Checks each character against the plain reverse-DNS form: no empty name, no leading '.' or '-',
 * nothing but ASCII letters, digits, '.' and '-'.
 */
#include "BundleIdentifier.h"

namespace engine {

bool isPlainBundleIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.front() == '.' || identifier.front() == '-') return false;
    // Refuses "a..b" and ".." here, since the loop below accepts each dot on its own.
    if (identifier.find("..") != std::string_view::npos) return false;
    for (const char c : identifier) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '.' && c != '-') return false;
    }
    return true;
}

}  // namespace engine
