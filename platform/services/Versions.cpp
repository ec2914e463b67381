/*
 * Parses dotted decimal versions into numbers and compares them one by one, padding the shorter
 * list with zeros; isNewerVersion counts anything unparsable as not newer.
 */
#include "Versions.h"

#include <algorithm>

namespace platform {

std::optional<std::vector<unsigned long>> versionNumbers(const std::string& version) {
    std::vector<unsigned long> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        const std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Nine digits keep every part far from overflow.
        if (part.empty() || part.size() > 9) return std::nullopt;
        if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        numbers.push_back(std::stoul(part));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return numbers;
}

std::optional<int> compareVersions(const std::string& a, const std::string& b) {
    const auto x = versionNumbers(a);
    const auto y = versionNumbers(b);
    if (!x || !y) return std::nullopt;
    const std::size_t n = std::max(x->size(), y->size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned long p = i < x->size() ? (*x)[i] : 0;
        const unsigned long q = i < y->size() ? (*y)[i] : 0;
        // "2.10" against "2.9" compares 10 with 9 and gives 1; "2.1" against "2.1.0" pads a 0 and
        // gives 0.
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

bool isNewerVersion(const std::string& offered, const std::string& installed) {
    const auto order = compareVersions(offered, installed);
    // A failed parse on either side counts as not newer.
    return order && *order > 0;
}

}  // namespace platform
