/*
 * Copies the path and closes its last subpath when that subpath has more than one element and does
 * not already end where it started; an empty path gives no result.
 */
#include "BezierPathQuartzUtilities.h"

namespace controls {

std::optional<QPainterPath> quartzPath(const QPainterPath& path) {
    if (path.elementCount() == 0) return std::nullopt;
    QPainterPath closed = path;
    // The last subpath starts at its last move-to.
    int start = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isMoveTo()) start = i;
    const QPointF first = path.elementAt(start);
    const QPointF last = path.elementAt(path.elementCount() - 1);
    // A lone move-to, or a subpath already back at its start, stays as it is; move(0,0), line(5,0)
    // instead gets a straight line back to (0,0).
    if (path.elementCount() - start > 1 && first != last) closed.closeSubpath();
    return closed;
}

}  // namespace controls
