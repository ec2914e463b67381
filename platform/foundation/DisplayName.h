#pragma once
// A file name or path as a person reads it: in a list, a tool tip, a line of
// text or a log line. A name is bytes; what cannot be shown as it stands is
// written out, so that two names never read alike and every name stays on
// one line:
// - a byte that is not part of valid UTF-8 reads "\xFF" (upper-case hex, one
//   escape per byte);
// - a line feed, tab and carriage return read "\n", "\t" and "\r"; every
//   other control character (C0 and DEL) reads "\x1B" and the like; a C1
//   control and the line and paragraph separators, which Qt would break a
//   line at, read "\u0085", "\u2028", "\u2029";
// - a backslash is doubled exactly where it would otherwise read as the start
//   of one of these escapes: before a backslash, an "x", "n", "t", "r" or
//   "u", or before a character that is itself escaped. Elsewhere ("C:\Data")
//   it stands alone.
// Every other character, and so every ordinary name, is shown as it is.
// Only the text changes: whatever acts on a file keeps its real bytes.
// Any thread.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

// `bytes` as display text, in UTF-8.
std::string displayName(std::string_view bytes);
// The same text, for widgets.
QString displayNameText(std::string_view bytes);

}  // namespace platform
