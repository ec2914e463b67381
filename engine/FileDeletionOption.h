#pragma once
// The one reader of a General preset's "File Deletion Option", shared by the
// main application and the file shredder. Any thread.
#include "PlistValue.h"

namespace engine {

inline constexpr const char* kFileDeletionOptionKey = "File Deletion Option";

// -1 plain removal, 0 to 8 an erase method. A missing value reads as 0, as it
// always has. Any other value (a hand-edited or damaged file) is unreadable:
// it is logged and read as a missing one, so it never turns secure erasure
// into plain removal.
int fileDeletionOptionOf(const platform::PlistDict& general);

}  // namespace engine
