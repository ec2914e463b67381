#include "ElidedPath.h"

#include <algorithm>
#include <set>

namespace controls {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");
// What parts a path from its reason on a note's line ("path — reason").
const QString kReasonDash = QStringLiteral(" \u2014 ");

// The pieces kept, each run of left-out ones standing as one "…/".
QString joined(const QStringList& parts, const std::set<qsizetype>& kept) {
    QString out;
    bool gap = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (kept.count(i)) {
            if (gap) out += kEllipsis + QLatin1Char('/');
            out += parts[i];
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// `name` cut in its middle (its start and its end kept) followed by `tail`,
// in `width`: the tail whole where it takes at most half the room, otherwise
// the name gets half and the tail the rest, cut at its end.
QString cutName(const QString& name, const QString& tail, const QFontMetricsF& metrics, qreal width) {
    if (tail.isEmpty()) return metrics.elidedText(name, Qt::ElideMiddle, width);
    const qreal tailWidth = metrics.horizontalAdvance(tail);
    if (tailWidth <= width / 2) return metrics.elidedText(name, Qt::ElideMiddle, width - tailWidth) + tail;
    const QString shown = metrics.elidedText(name, Qt::ElideMiddle, width / 2);
    return shown + metrics.elidedText(tail, Qt::ElideRight, width - metrics.horizontalAdvance(shown));
}

// `parts` with the telling folders cut each in its own middle (its start and
// its end kept, as a name is cut), so that they fit beside the name. The
// name with its reason stays whole where that leaves the folders a few
// letters each; otherwise it is cut as a long name is (its reason whole
// where that takes at most half of its room), in no less than half the room.
// Empty when the folders would show too little to tell anything.
QString withTellingCut(QStringList parts, const std::set<qsizetype>& telling, qsizetype last, const QString& name,
                       const QString& tail, const QFontMetricsF& metrics, qreal width) {
    std::set<qsizetype> kept = telling;
    kept.insert(last);
    // Less than a few letters each side of the ellipsis would tell nothing.
    const qreal least = metrics.horizontalAdvance(QStringLiteral("abc") + kEllipsis + QStringLiteral("xyz"));
    const qreal folders = qreal(telling.size()) * least;
    const auto skeleton = [&](const QStringList& with) {
        QStringList bare = with;
        for (qsizetype at : telling) bare[at] = QStringLiteral("/");
        return metrics.horizontalAdvance(joined(bare, kept));
    };
    if (skeleton(parts) + folders > width) {
        QStringList rest = parts;
        rest[last].clear();
        parts[last] = cutName(name, tail, metrics, std::max(width / 2, width - skeleton(rest) - folders));
    }
    for (qreal share = (width - skeleton(parts)) / qreal(telling.size()); share >= least; share -= 2) {
        QStringList cut = parts;
        for (qsizetype at : telling)
            cut[at] = metrics.elidedText(parts[at].chopped(1), Qt::ElideMiddle, share) + QLatin1Char('/');
        const QString shown = joined(cut, kept);
        if (metrics.horizontalAdvance(shown) <= width) return shown;
    }
    return {};
}

}  // namespace

QString pathEnding(const QString& line) {
    const qsizetype dash = line.lastIndexOf(kReasonDash);
    const QString path = dash > 0 ? line.left(dash) : line;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1) + (dash > 0 ? line.mid(dash) : QString());
}

QStringList pathPieces(const QString& text, QStringView separators) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!separators.contains(text[i])) continue;
        out.push_back(text.mid(start, i + 1 - start));
        start = i + 1;
    }
    if (start < text.size()) out.push_back(text.mid(start));
    return out;
}

QString elidedPath(const QString& path, const QFontMetricsF& metrics, qreal width, const QStringList& neighbours) {
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
    if (fits(path)) return path;
    // A note's reason goes with the name, never cut at a separator of its own.
    const qsizetype dash = path.lastIndexOf(kReasonDash);
    const QString tail = dash > 0 ? path.mid(dash) : QString();
    QStringList parts = pathPieces(dash > 0 ? path.left(dash) : path);
    const qsizetype last = parts.size() - 1;
    const QString name = parts.isEmpty() ? QString() : parts[last];
    if (!parts.isEmpty()) parts[last] += tail;
    if (parts.size() < 2) return cutName(name, tail, metrics, width);

    // The first folder in which each neighbour parts from this path.
    std::set<qsizetype> telling;
    for (const QString& other : neighbours) {
        if (other == path) continue;
        const QStringList theirs = pathPieces(other);
        qsizetype same = 0;
        while (same < last && same < theirs.size() && theirs[same] == parts[same]) ++same;
        if (same < last) telling.insert(same);
    }
    std::set<qsizetype> kept = telling;
    kept.insert(last);
    if (!fits(joined(parts, kept))) {
        // The telling folders do not fit whole beside the name: each cut in
        // its own middle, as a long name is; where even that leaves them too
        // little room, the name alone.
        if (!telling.empty()) {
            const QString shown = withTellingCut(parts, telling, last, name, tail, metrics, width);
            if (!shown.isEmpty()) return shown;
        }
        kept = {last};
        if (!fits(joined(parts, kept))) return cutName(name, tail, metrics, width);
    }
    // Then whole folders, one from the start and one from the end in turn.
    for (bool grew = true; grew;) {
        grew = false;
        qsizetype front = 0;
        while (front < last && kept.count(front)) ++front;
        if (front < last) {
            kept.insert(front);
            if (fits(joined(parts, kept))) grew = true;
            else kept.erase(front);
        }
        qsizetype back = last - 1;
        while (back >= 0 && kept.count(back)) --back;
        if (back >= 0 && back != front) {
            kept.insert(back);
            if (fits(joined(parts, kept))) grew = true;
            else kept.erase(back);
        }
    }
    return joined(parts, kept);
}

}  // namespace controls
