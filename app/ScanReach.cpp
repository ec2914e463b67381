#include "ScanReach.h"

#include "Paths.h"
#include "ScanItem.h"

namespace ostrelle {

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

std::array<CategoryGround, drivers::kCategoryRowCount> keepCategoryGrounds() {
    std::vector<std::string> all;
    std::vector<int> rowOf;
    for (int row = 0; row < drivers::kCategoryRowCount; ++row)
        for (std::string& folder : categoryFolders(row)) {
            all.push_back(std::move(folder));
            rowOf.push_back(row);
        }
    std::array<CategoryGround, drivers::kCategoryRowCount> grounds;
    std::vector<std::optional<engine::KeptGround>> kept = engine::keepGrounds(all);
    for (std::size_t n = 0; n < kept.size(); ++n)
        if (kept[n]) grounds[std::size_t(rowOf[n])].push_back(std::move(*kept[n]));
    return grounds;
}

CategoryGround keepCategoryGround(int row) {
    CategoryGround ground;
    for (std::optional<engine::KeptGround>& kept : engine::keepGrounds(categoryFolders(row)))
        if (kept) ground.push_back(std::move(*kept));
    return ground;
}

}  // namespace ostrelle
