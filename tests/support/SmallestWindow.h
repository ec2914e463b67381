#pragma once
// A window as its user sees it dragged in as far as it goes, judged from its
// widgets' geometry alone (no picture, no display): every widget its layouts
// place has at least the room it asks for (a wrapped text its height at its
// width), no text lies over another widget (a picture, a button, a list or
// another text), and no list is squeezed below a usable size.
//
// The scale is the process's (QT_SCALE_FACTOR, read when the application is
// made): the suite runs the tests named "...Smallest..." again at 1.25 and 1.5.
#include <QWidget>

#include <string>
#include <vector>

namespace testenv {

// Shows `window` at the least size its minimum and its layouts allow and
// lets the layouts settle; answers that size.
QSize showAtSmallest(QWidget* window);

// What falls short in `window` as it is laid out now, one line per fault
// (empty: the window is whole). Only widgets shown in it are looked at.
std::vector<std::string> layoutFaults(const QWidget* window);

// The faults of `window`'s page now shown, for gtest: "" when whole.
std::string describeFaults(const QWidget* window);

// The scale the process draws at.
qreal drawingScale();

}  // namespace testenv
