// The browser leaf table that the result tree, the scan and the clean read:
// every leaf the tree builds has its row, every row works on its own
// browser's cleaner, and a pair a browser does not have finds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BrowserLeaves.h"
#include "ChromeCleaner.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "SQLite.h"
#include "SafariCleaner.h"
#include "ScanTree.h"
#include "TestEnvironment.h"

// Named, not anonymous: the test units are compiled several to a batch.
namespace browserleaves {

namespace fs = std::filesystem;

// The four cleaners over an empty home, noting which browser was asked for.
class RecordingCleaners : public browsers::BrowserCleaners {
public:
    // sqlite_ and services_ are declared before the four cleaners, so they are built first even
    // though the cleaners hold references to them. Moving those declarations below the cleaners
    // would pass unconstructed objects.
    RecordingCleaners()
        : services_(quietServices()), safari_(sqlite_, services_), firefox_(sqlite_, services_),
          chrome_(sqlite_, services_), opera_(sqlite_, services_) {}
    // The comma operator records the browser node first and then returns the cleaner reference.
    browsers::SafariCleaner& safariCleaner() override { return asked(engine::browsernode::kSafari), safari_; }
    browsers::FirefoxCleaner& firefoxCleaner() override { return asked(engine::browsernode::kFirefox), firefox_; }
    browsers::ChromeCleaner& chromeCleaner() override { return asked(engine::browsernode::kChrome), chrome_; }
    browsers::OperaCleaner& operaCleaner() override { return asked(engine::browsernode::kOpera), opera_; }

    // Node names in the order the cleaners were requested; tests clear it before each row.
    std::vector<std::string> askedFor;

private:
    void asked(const char* node) { askedFor.push_back(node); }
    // Every callback does nothing and the allowed list contains no domain, so neither counting nor
    // deleting has side effects outside the cleaners.
    static browsers::CleanerNeeds quietServices() {
        browsers::CleanerNeeds services;
        services.deleteFiles = [](const std::vector<std::string>&) {};
        services.simpleDeleteFiles = services.deleteFiles;
        services.allowedListContains = [](const std::string&) { return false; };
        services.refreshCookiesList = [] {};
        services.showPath = [](const std::string&) {};
        return services;
    }

    browsers::SQLite sqlite_;
    browsers::CleanerNeeds services_;
    browsers::SafariCleaner safari_;
    browsers::FirefoxCleaner firefox_;
    browsers::ChromeCleaner chrome_;
    browsers::OperaCleaner opera_;
};

TEST(BrowserLeafTable, EveryLeafOfTheTreeHasItsRowInTreeOrder) {
    for (const engine::BrowserNodeInfo& browser : engine::browserNodes())
        fs::create_directories(testenv::root() / "Applications" / (std::string(browser.applicationName) + ".app"));
    platform::PlistArray tree;
    engine::appendScanRoots(tree, browsers::browserLeafShapes());

    std::vector<std::pair<std::string, std::string>> built;
    // Each browser node under the Internet Issues root is walked, and every leaf is paired with
    // its node's description.
    for (const platform::PlistValue& node : *engine::itemChildren(tree[engine::kInternetIssuesRoot]))
        for (const platform::PlistValue& leaf : *engine::itemChildren(node))
            built.emplace_back(*engine::itemDescription(node), *engine::itemDescription(leaf));
    std::vector<std::pair<std::string, std::string>> rows;
    for (const browsers::BrowserLeaf& row : browsers::browserLeaves())
        rows.emplace_back(row.shape.browserNode, row.shape.description);
    // The same pairs in the same order: the table lists rows exactly as the tree builds leaves.
    EXPECT_EQ(built, rows);
    EXPECT_EQ(rows.size(), 34u);
    for (const auto& [node, leaf] : built) {
        // Each built pair must find its row by exact node and leaf description.
        const browsers::BrowserLeaf* row = browsers::browserLeaf(node, leaf);
        ASSERT_NE(row, nullptr) << node << " / " << leaf;
        EXPECT_EQ(row->shape.browserNode, node);
        EXPECT_EQ(row->shape.description, leaf);
    }
}

TEST(BrowserLeafTable, EveryRowCountsAndDeletesWithItsOwnBrowsersCleaner) {
    RecordingCleaners cleaners;
    // Sets of function pointers: a failed insert shows two rows wired to the same count or delete.
    std::set<engine::CountResult (*)(browsers::BrowserCleaners&)> counts;
    std::set<void (*)(browsers::BrowserCleaners&)> erases;
    for (const browsers::BrowserLeaf& row : browsers::browserLeaves()) {
        SCOPED_TRACE(std::string(row.shape.browserNode) + " / " + row.shape.description);
        ASSERT_NE(row.count, nullptr);
        ASSERT_NE(row.erase, nullptr);
        EXPECT_TRUE(counts.insert(row.count).second) << "no two rows share a count";
        EXPECT_TRUE(erases.insert(row.erase).second) << "no two rows share a delete";
        cleaners.askedFor.clear();
        EXPECT_EQ(row.count(cleaners), (engine::CountResult{0, 0})) << "an empty home holds nothing";
        row.erase(cleaners);
        // Count and delete each asked for exactly one cleaner, and both times the row's own
        // browser.
        EXPECT_EQ(cleaners.askedFor, (std::vector<std::string>{row.shape.browserNode, row.shape.browserNode}));
    }
}

TEST(BrowserLeafTable, PairsABrowserDoesNotHaveFindNoRow) {
    const std::pair<const char*, const char*> none[] = {
        {"Safari Issues", "Sessions"},        {"Google Chrome Issues", "Download History"},
        {"safari issues", "Internet Cache"},  {"Opera Issues", "Site Preferences"},
        {"Safari Issues", "Internet Cache "}, {"Firefox Issues", "Stash"},
        {"Internet Issues", "Cookies"},       {"", ""},
    };
    // Lookup is exact. A leaf under another browser, different case, a trailing space, the root
    // node and the empty pair all return null.
    for (const auto& [node, leaf] : none) EXPECT_EQ(browsers::browserLeaf(node, leaf), nullptr) << node << " / " << leaf;
}

}  // namespace browserleaves
