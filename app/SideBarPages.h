#pragma once
// The four side-bar pages of the main window, in prevSelected order: button,
// title (17 leading blanks), and the stem of its images ("<stem> 1.png" not
// selected, "<stem> 2.png" selected).
#include "MainWindow.h"

namespace ostrelle {

struct SideBarPage {
    TitledButton* SideBar::*button;
    const char* title;
    const char* imageStem;
};

inline constexpr SideBarPage kSideBarPages[4] = {
    {&SideBar::buttonSystemScan, "                 System Scan", "System Scan"},
    {&SideBar::buttonStartup, "                 Fast Startups", "Fast Startup"},
    {&SideBar::buttonTool, "                 Tools", "Tools"},
    {&SideBar::buttonSetting, "                 Settings", "Settings"},
};

// The title colour of the selected page's button.
inline QColor selectedSideBarTitleColor() { return QColor::fromRgbF(17 / 255.0f, 82 / 255.0f, 126 / 255.0f); }

}  // namespace ostrelle
