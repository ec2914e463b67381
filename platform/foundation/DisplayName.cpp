/*
 * Turns a name's bytes into one line of display text by walking them piece by piece. pieceAt looks
 * at the byte at a position and sorts it as a control character, plain ASCII, a valid UTF-8
 * sequence (checked by decode) or a stray byte, returning the text to show and how many bytes that
 * piece covers. displayName appends the pieces in order, looking one piece ahead to double a
 * backslash only when the next piece would begin like an escape.
 */
#include "DisplayName.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// One character or one byte of a name and how it is shown.
struct Piece {
    std::string text;
    // Defaults to 1, so control-character and stray-byte escapes each consume a single byte.
    std::size_t length = 1;  // bytes of the name it stands for
};

// "\xFF" is four characters, so five bytes hold it with its terminator.
std::string byteEscape(unsigned char byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

std::string codePointEscape(char32_t c) {
    char text[7];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
    return text;
}

// The length and value of the valid UTF-8 sequence at `at`, or 0: no
// overlong form, no surrogate, nothing past U+10FFFF.
std::size_t decode(std::string_view bytes, std::size_t at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t lowest = 0;
    // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms, and leads above 0xF4 would
    // pass U+10FFFF, so they fall through to return 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, lowest = 0x80, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, lowest = 0x800, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, lowest = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end returns 0: its lead byte is escaped alone, and the
    // continuation bytes after it are escaped one by one.
    if (bytes.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, below the lowest 0x800 of a three-byte form, so it is
    // rejected as overlong.
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

Piece pieceAt(std::string_view bytes, std::size_t at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x20 || byte == 0x7F) {
        switch (byte) {
            case '\n': return {"\\n"};
            case '\t': return {"\\t"};
            case '\r': return {"\\r"};
            default: return {byteEscape(byte)};
        }
    }
    if (byte < 0x80) return {std::string(1, char(byte))};
    char32_t c = 0;
    const std::size_t length = decode(bytes, at, c);
    if (length == 0) return {byteEscape(byte)};
    if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) return {codePointEscape(c), length};
    return {std::string(bytes.substr(at, length)), length};
}

// A backslash before this would read as the start of an escape.
bool startsLikeAnEscape(const Piece& next) {
    switch (next.text.front()) {
        case '\\':
        case 'x':
        case 'n':
        case 't':
        case 'r':
        case 'u':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string displayName(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        Piece piece = pieceAt(bytes, at);
        at += piece.length;
        // Example: the bytes a, backslash, n show as "a\\n", while a real line feed shows "\n".
        // Escaped pieces begin with a backslash, so a backslash before them is doubled too.
        if (piece.text == "\\" && at < bytes.size() && startsLikeAnEscape(pieceAt(bytes, at))) piece.text = "\\\\";
        shown += piece.text;
    }
    return shown;
}

QString displayNameText(std::string_view bytes) { return QString::fromStdString(displayName(bytes)); }

}  // namespace platform
