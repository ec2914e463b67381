#pragma once
// The size of the main window's content area, which the dialogs' overlay
// covers and whose frames given from the bottom left are turned over.
namespace ostrelle {

inline constexpr int kContentWidth = 1012;
inline constexpr int kContentHeight = 521;

}  // namespace ostrelle
