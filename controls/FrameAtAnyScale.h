#pragma once
// A one-point frame around a list (any QFrame) that keeps all four of its
// lines at any scale. The style draws the frame as a line along the widget's
// edge; at a scale of 1.25 or 1.5 the line's pixels fall partly where the
// list's own area starts and are painted over. Here the frame is one point
// of the widget's edge, filled, and the list's area starts past it.
// Main thread only.
class QFrame;

namespace controls {

void keepFrameAtAnyScale(QFrame* frame);

}  // namespace controls
