#include "EraseMethods.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace tindrel {

const std::array<EraseMethodButton, 9>& eraseMethodButtons() {
    // The seventh button stands for erase method 6, whose pattern table holds
    // seven passes; with none it would write nothing and still report a wipe.
    // It carries that method's own name, not a second "Fast Zero Write".
    static const std::array<EraseMethodButton, 9> buttons = {{
        {"Fast Zero Write (Wipes data with 0's (Zero))", 0, 1},
        {"Random ", 1, 1},
        {"DOD 5220.22.M (US Dept. of Defence Standard) ", 2, 3},
        {"N.A.V.S.O.- RLL (US Navy Standard) ", 3, 1},
        {"N.A.T.O. (North Atlantic Treaty Organization  Standard)", 4, 7},
        {"V.S.I.T.R.  (German Standard) ", 5, 7},
        {"DOD 5200.28.M (US Dept. of Defence Standard) ", 6, 7},
        {"Peter Guttman Method", 7, 35},
        {"Peter Guttman + (DoD 5220.22-M)", 8, 38},
    }};
    return buttons;
}

int leadingIntegerValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::optional<int> buttonForAlgoTag(const std::optional<std::string>& algo) {
    if (!algo) return std::nullopt;
    const int value = leadingIntegerValue(*algo);
    if (value < 1 || value > 9) return std::nullopt;
    return value - 1;
}

}  // namespace tindrel
