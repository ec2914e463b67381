/*
 * Gives each page, home screen and result area a readable name and streams the value by that name;
 * a value outside its enum's cases reads "?".
 */
#include "Page.h"

namespace ostrelle {

const char* nameOf(Page page) {
    switch (page) {
    case Page::SystemScan: return "System Scan";
    case Page::ScanResult: return "Scan Result";
    case Page::CleanResult: return "Clean Result";
    case Page::Tools: return "Tools";
    case Page::FastStartups: return "Fast Startups";
    case Page::Settings: return "Settings";
    case Page::Extensions: return "Extensions";
    case Page::IPhotoLibrary: return "iPhoto Library";
    case Page::IPhotoResults: return "iPhoto Results";
    case Page::Mail: return "Mail";
    case Page::Descriptions: return "Descriptions";
    }
    // Each listed case returns above, so only a value cast from outside the enum's cases reaches
    // here.
    return "?";
}

const char* nameOf(HomeScreen screen) {
    switch (screen) {
    case HomeScreen::Ring: return "Ring";
    case HomeScreen::Result: return "Result";
    case HomeScreen::Outline: return "Outline";
    }
    return "?";
}

const char* nameOf(ResultArea area) {
    switch (area) {
    case ResultArea::Ring: return "Ring";
    case ResultArea::Result: return "Result";
    }
    return "?";
}

// Streaming writes the name nameOf gives, so a failing comparison prints "Tools" rather than a
// number.
std::ostream& operator<<(std::ostream& out, Page page) { return out << nameOf(page); }
std::ostream& operator<<(std::ostream& out, HomeScreen screen) { return out << nameOf(screen); }
std::ostream& operator<<(std::ostream& out, ResultArea area) { return out << nameOf(area); }

}  // namespace ostrelle
