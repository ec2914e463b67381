/*
 * Maps each of the five category rows to the folders that category works in, then opens those
 * folders as held folders, one vector per row and one array covering every row.
 */
#include "ScanReach.h"

#include "Paths.h"
#include "ScanItem.h"

namespace ostrelle {

// An unknown row yields an empty list. The /Applications path is resolved once, before the switch,
// and shared by the Application Junk and Binary Cutter rows.
std::vector<std::string> categoryFolders(int row) {
    const std::string applications = platform::systemPath("/Applications").string();
    switch (row) {
    case engine::kJunkFilesRoot: return {platform::logsDirectory().string()};
    case engine::kInternetIssuesRoot: return {platform::userLibraryDirectory().string()};
    case engine::kTrashFilesRoot: return {platform::resolvedTrashDirectory().string()};
    case engine::kApplicationJunkRoot:
        return {platform::cachesDirectory().string(), platform::preferencesDirectory().string(), applications};
    case engine::kBinaryCutterRoot: return {applications};
    default: return {};
    }
}

std::vector<engine::HeldFolder> holdCategoryFolder(int row, const std::string& run) {
    std::vector<engine::HeldFolder> held;
    // The range-for binds to the returned temporary, which lives through the loop, so each path
    // can be moved into its HeldFolder in categoryFolders' order.
    for (std::string& folder : categoryFolders(row)) held.emplace_back(std::move(folder), run);
    return held;
}

std::array<std::vector<engine::HeldFolder>, drivers::kCategoryRowCount> holdCategoryFolders(const std::string& run) {
    std::array<std::vector<engine::HeldFolder>, drivers::kCategoryRowCount> held;
    // Each slot is filled by its row number, so slot i holds exactly what holdCategoryFolder gives
    // for row i.
    for (int row = 0; row < drivers::kCategoryRowCount; ++row) held[std::size_t(row)] = holdCategoryFolder(row, run);
    return held;
}

}  // namespace ostrelle
