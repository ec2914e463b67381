#pragma once
// The path conversion the progress ring uses before it strokes a path: an
// empty path gives none; any other path comes back with its last subpath
// closed (a straight line back to its start), unless it is closed already.
#include <QPainterPath>
#include <optional>

namespace controls {

std::optional<QPainterPath> quartzPath(const QPainterPath& path);

}  // namespace controls
