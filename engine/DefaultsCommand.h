#pragma once
// Our own preferences command line, carried in the bundle as
// Contents/MacOS/defaults and always run by argument vector. It edits the
// user's preference files, ~/Library/Preferences/<domain>.plist, in the
// forms the application-junk clean uses:
//
//   delete <domain> <key>
//   write <domain> <key> <string>
//   write <domain> <key> -dict-add <key> <string> [<key> <string> ...]
//
// A file keeps its format (binary or XML); a new one is binary. Files are
// written whole to a temporary file beside them and renamed over them. The
// domain must be a plain reverse-DNS name, and a preference file that is a
// link or not a regular file is never read or replaced. A program that starts
// it hands it the Library it resolved ($OSTRELLE_LIBRARY, see Paths.h): the
// files are then that folder's, wherever ~/Library leads by now, and a folder
// handed over that may not be used changes nothing.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct DefaultsOutcome {
    int status = 0;  // 0 done, 1 refused or failed
    std::string output;
    std::string error;
};

// `args` leaves out the program name.
DefaultsOutcome runDefaultsCommand(const std::vector<std::string>& args);

// The preference file of a domain (no check of the domain here).
std::filesystem::path preferencesFileOf(const std::string& domain);

}  // namespace engine
