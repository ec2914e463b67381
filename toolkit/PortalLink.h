#pragma once
// The link to the maker's cloud-control portal: the login page followed by
// the user and device identifiers that the maker's Halvern product leaves in
// ~/Library/Application Support/Pradix Software/Halvern/infoMaster.plist.
#include <filesystem>
#include <optional>
#include <string>

namespace toolkit {

// The portal's login page; the identifiers follow it directly.
inline constexpr const char* kPortalLoginAddress = "https://halvern.pradixsoftware.com/login?";

std::filesystem::path infoMasterFile();

// "<login page><UID>/<DID>/do" with both identifiers percent-encoded, from a
// property-list dictionary file holding the strings "UID" and "DID". Nothing
// when the file, either identifier, or a usable address is missing.
std::optional<std::string> portalAddress(const std::filesystem::path& infoMaster);

}  // namespace toolkit
