#pragma once
// The names of the main window's pages: the pages of its page tab view, and
// the screens of the two tab views inside the System Scan page. Plain values,
// used on the main thread.
#include <optional>
#include <ostream>

namespace ostrelle {

// What the page tab view shows. The System Scan, scan result and clean result
// pages are one page (the home screens) told apart by which one was chosen.
enum class Page {
    SystemScan,
    ScanResult,
    CleanResult,
    Tools,
    FastStartups,
    Settings,
    Extensions,
    IPhotoLibrary,
    IPhotoResults,
    Mail,
    Descriptions,
};

// The home screens' tab view: the status rows with the progress ring, the
// same rows with the last result, and the issue outline with its totals.
enum class HomeScreen { Ring, Result, Outline };

// The middle of the status rows: the progress ring or the last result.
enum class ResultArea { Ring, Result };

// Every page, in the order above.
inline constexpr Page kAllPages[] = {Page::SystemScan,    Page::ScanResult,    Page::CleanResult, Page::Tools,
                                     Page::FastStartups,  Page::Settings,      Page::Extensions,  Page::IPhotoLibrary,
                                     Page::IPhotoResults, Page::Mail,          Page::Descriptions};

// Readable names, for test failures and logs.
const char* nameOf(Page page);
const char* nameOf(HomeScreen screen);
const char* nameOf(ResultArea area);
std::ostream& operator<<(std::ostream& out, Page page);
std::ostream& operator<<(std::ostream& out, HomeScreen screen);
std::ostream& operator<<(std::ostream& out, ResultArea area);

// A tab view may have nothing chosen.
template <typename Key>
std::ostream& operator<<(std::ostream& out, const std::optional<Key>& key) {
    if (key) return out << *key;
    return out << "(none)";
}

}  // namespace ostrelle
