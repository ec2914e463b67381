#pragma once
// The one way a list or dialog shortens a path that does not fit its room.
// The path keeps its file name (with whatever follows it on the line: a
// note's reason after " — ", separators of its own included) and the folders
// where it parts from the paths it must be told apart from; whole folders
// give way in the middle, each run of them to one "…/". Only a name too long
// for the room on its own is cut, in its middle, keeping its start and its
// end (long names that differ at their end stay apart), and the reason after
// it whole where it takes at most half the room (otherwise cut at its end).
// A telling folder too long to stand whole beside the name is cut in its own
// middle the same way, so two long folders that differ at their end stay
// apart too. A text without a folder separator is cut in its middle.
// Any thread (pure text work on a font's metrics).
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

namespace controls {

// What `width` points of `metrics`' font show of `path`; `neighbours` are
// the paths shown beside it that it must stay distinct from (itself among
// them does no harm).
QString elidedPath(const QString& path, const QFontMetricsF& metrics, qreal width,
                   const QStringList& neighbours = {});

// What a line ends with: its file name and the reason after it, if any. Two
// lines could read alike once shortened only where their endings are equal.
QString pathEnding(const QString& line);

// `text` cut into pieces that each end just after one of `separators` (the
// last piece ends with the text): "/a/b c" at "/" gives "/", "a/", "b c".
QStringList pathPieces(const QString& text, QStringView separators = u"/");

}  // namespace controls
