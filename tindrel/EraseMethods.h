#pragma once
// Tindrel's nine method buttons: their titles, the erase method of the pattern
// table each one stands for and the passes it writes, and the remote method
// order ("tdlAlgo", the button number as text). No state; any thread.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tindrel {

struct EraseMethodButton {
    const char* title;
    int method;   // index into the pattern table
    int passes;
};

// In button order. The titles keep their trailing and doubled blanks.
const std::array<EraseMethodButton, 9>& eraseMethodButtons();

// The integer value of a text as a number reads it: blanks skipped, an
// optional sign, the leading decimal digits; nothing readable is 0, values
// beyond the 32-bit range are held at its ends.
int leadingIntegerValue(std::string_view text);

// The button a "tdlAlgo" value presses ("1" to "9" are buttons 0 to 8);
// nothing for any other value or a missing tag.
std::optional<int> buttonForAlgoTag(const std::optional<std::string>& algo);

}  // namespace tindrel
