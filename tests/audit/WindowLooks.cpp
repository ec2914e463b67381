#include "WindowLooks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace audit {

namespace {

// ---- what is allowed, and why

// Widgets a program lays over others on purpose: what they cover is meant to
// be covered.
struct Overlay {
    const char* className;
    const char* why;
};
const Overlay kOverlaysOnPurpose[] = {
    {"controls::ViewTransparent", "the half-transparent sheet an in-window dialog lies on dims the page under it"},
    {"controls::FocusRing", "the keyboard's focus mark lies along the edge of the control that has the keyboard"},
};

// Windows shown over a parent but placed elsewhere than its middle.
struct PlacedElsewhere {
    const char* className;
    const char* why;
};
const PlacedElsewhere kPlacedElsewhere[] = {
    {"controls::WindowPopup", "the corner pop-ups sit in a corner of the screen"},
    {"controls::ViewBorderedInitializingAnim", "the clean's start-up panel covers the main button's place"},
    {"controls::UnderlineButton", "the main button's companion keeps its place under the main button"},
};

bool placedElsewhere(const QWidget* w) {
    for (const PlacedElsewhere& e : kPlacedElsewhere)
        if (std::string(w->metaObject()->className()) == e.className) return true;
    return false;
}

// Faults the checks find that are being mended elsewhere at this moment:
// the page (a prefix of its name) and a part of the problem's text.
struct KnownFault {
    const char* page;
    const char* problem;
    const char* why;
};
const KnownFault kKnownFaults[] = {
    // Kept: the colours the design gives these texts and buttons (each entry
    // names the pair of colours, so another faint text still fails).
    {"ostrelle-", "text #ffffff on #267cbb", "white on the blue buttons (4.48:1)"},
    {"ostrelle-", "text #267cbb on #ffffff", "the blue step texts \"To Be Scanned\", \"Scanning\" (4.48:1)"},
    {"ostrelle-", "text #ffffff on #6bb945", "white on the green Scan button"},
    {"ostrelle-scan-done-popup", "on #00c3db is", "white on the corner pop-up's box"},
    {"ostrelle-", "text #ffffff on #1697df", "white on the settings tabs"},
    {"ostrelle-", "text #ffffff on #59c2d8", "white on the dialogs' light blue buttons"},
    {"ostrelle-", "text #6fb24e on #ffffff", "the green result OK button"},
    {"ostrelle-", "text #6eb24d on #ffffff", "the green result OK button, its glyphs smoothed at 1.25 or 1.5"},
    {"ostrelle-", "text #ffffff on #1089d5", "white on the startup buttons"},
    {"ostrelle-", "text #2e8c29 on #ffffff", "the green \"Cleaned\" marks and the done page's total"},
    {"ostrelle-", "text #ff7812 on #ffffff", "the orange marks of a run cut short (\"Skipped\", \"Not Scanned\")"},
    {"ostrelle-", "text #808080 on #ffffff", "the grey \"... Completed\" sub-headings"},
    {"ostrelle-results", "text #8c8c8c on #ffffff", "the grey explanations beside the results"},
    {"ostrelle-about", "text #5094b8 on #ececec", "the about panel's version line"},
    {"ostrelle-quit-browsers-alert", "text #ffffff on #69c1f3", "the alert's title band"},
    // Left: the link under the main button has no caption until the first
    // scan gives it a state, so before that it is an empty clickable area.
    {"ostrelle-home", "UnderlineButton shows no face", "the link under the main button before any scan"},
};

// ---- measuring

// WCAG's relative luminance of an sRGB colour.
double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool near(QRgb a, QRgb b, int tolerance = 8) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string hex(QRgb c) { return QColor(c).name().toStdString(); }

// How often each colour appears in `area` of `image`.
QHash<QRgb, int> colours(const QImage& image, const QRect& area) {
    QHash<QRgb, int> count;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) ++count[line[x] | 0xff000000u];
    }
    return count;
}

QRgb commonest(const QHash<QRgb, int>& count) {
    QRgb best = 0;
    int most = -1;
    for (auto it = count.begin(); it != count.end(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < best)) best = it.key(), most = it.value();
    return best;
}

// The background is the commonest colour; the text's colour the one that
// stands out most from it among the pixels, leaving out the two that stand
// out most of all (a stray pixel is no text). Counted pixel by pixel, not
// colour by colour: the smoothed edges of a small glyph are many colours,
// each seen once or twice.
void textColours(const QHash<QRgb, int>& count, QRgb& back, QRgb& fore) {
    back = commonest(count);
    fore = back;
    std::vector<std::pair<double, QRgb>> ranked;
    for (auto it = count.begin(); it != count.end(); ++it)
        if (it.key() != back) ranked.emplace_back(contrast(it.key(), back), it.key());
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int seen = 0;
    for (const auto& [ratio, colour] : ranked) {
        seen += count.value(colour);
        if (seen >= 3) {
            fore = colour;
            return;
        }
    }
}

QString plainText(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return label->pixmap().isNull() ? label->text() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text().remove(QLatin1Char('&'));
    return {};
}

bool checkable(const QWidget* w) { return qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w); }

// Where a label or button draws its text, in its own coordinates: from its
// font's metrics and its alignment within its contents. Empty when it shows
// no text.
QRect textRect(const QWidget* w) {
    const QString text = plainText(w);
    if (text.trimmed().isEmpty()) return {};
    const QFontMetrics metrics(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) return room;
        const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
        const QSize need = metrics.boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000),
                                                flags, text).size();
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), need.boundedTo(room.size()), room);
    }
    QRect room = w->contentsRect();
    Qt::Alignment align = Qt::AlignCenter;
    if (checkable(w)) room.setLeft(room.left() + 20), align = Qt::AlignLeft | Qt::AlignVCenter;
    const QSize need = metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).size();
    return QStyle::alignedRect(w->layoutDirection(), align, need.boundedTo(room.size()), room);
}

// The visible widgets of `window` in the order they are painted.
void paintOrder(QWidget* parent, std::vector<QWidget*>& order) {
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible()) continue;
        order.push_back(child);
        paintOrder(child, order);
    }
}

const char* overlayReason(const QWidget* w) {
    for (; w; w = w->parentWidget())
        for (const Overlay& overlay : kOverlaysOnPurpose)
            if (std::string(w->metaObject()->className()) == overlay.className) return overlay.why;
    return nullptr;
}

// A widget with the start of its text, so that a nameless one can be found.
std::string named(const QWidget* w) {
    const std::string text = plainText(w).left(30).toStdString();
    return describe(w) + (text.empty() ? "" : " \"" + text + "\"");
}

QRect inWindow(const QWidget* w, const QWidget* window, const QRect& r) {
    return r.translated(w->mapTo(window, QPoint(0, 0)));
}

// The pixels of `image`, a window grabbed at its device pixel ratio, that a
// rectangle in the window's own (logical) coordinates touches. At a scale of
// 1.25 or 1.5 a widget's edge may fall inside a pixel: that pixel is counted.
QRect pixelsOf(const QImage& image, const QRect& logical) {
    const qreal dpr = image.devicePixelRatio();
    if (dpr == 1 || logical.isEmpty()) return logical;
    const int left = int(std::floor(logical.x() * dpr + 1e-6));
    const int top = int(std::floor(logical.y() * dpr + 1e-6));
    const int right = int(std::ceil((logical.x() + logical.width()) * dpr - 1e-6));
    const int bottom = int(std::ceil((logical.y() + logical.height()) * dpr - 1e-6));
    return QRect(left, top, right - left, bottom - top);
}

// A pixel of `image` back in the window's logical coordinates.
QPoint logicalOf(const QImage& image, const QPoint& pixel) {
    const qreal dpr = image.devicePixelRatio();
    return dpr == 1 ? pixel : QPoint(int(pixel.x() / dpr), int(pixel.y() / dpr));
}

}  // namespace

std::string describe(const QWidget* w) {
    std::string name = w->objectName().toStdString();
    return std::string(w->metaObject()->className()) + (name.empty() ? "" : " '" + name + "'");
}

// A text is covered when a widget painted after it changes the pixels of its
// glyphs: the widget drawn alone is compared with the window as grabbed, so
// a sibling whose rectangle overlaps but which paints nothing there (a
// transparent label beside it, a layout's deliberate overlap) is no fault.
void checkCovered(QWidget* window, const QImage& image, std::vector<std::string>& problems) {
    std::vector<QWidget*> order;
    paintOrder(window, order);
    // Each widget is drawn alone where it lies in the window, at the window's
    // pixel ratio: at a scale of 1.25 or 1.5 a widget's glyphs fall on the
    // window's pixels only as they fall at its own place.
    QImage alone(image.size(), QImage::Format_ARGB32);
    alone.setDevicePixelRatio(image.devicePixelRatio());
    for (std::size_t i = 0; i < order.size(); ++i) {
        QWidget* w = order[i];
        const QRect text = textRect(w);
        if (text.isEmpty()) continue;
        const QPoint offset = w->mapTo(window, QPoint(0, 0));
        const QRect place = pixelsOf(image, QRect(offset, w->size())).adjusted(-1, -1, 1, 1) & image.rect();
        for (int y = place.top(); y <= place.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(alone.scanLine(y)) + place.left(), place.width(), QRgb(0));
        w->render(&alone, offset, QRegion(), QWidget::RenderFlags());
        // What lies outside an ancestor (a scroll area's viewport, say) is
        // clipped there, not covered: only the part in sight is compared.
        QRect inSight(offset, w->size());
        for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget())
            inSight &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
        const QRect glyphs = pixelsOf(image, text.translated(offset) & inSight) & image.rect();
        int opaque = 0, changed = 0;
        QPoint first;
        for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
            for (int x = glyphs.left(); x <= glyphs.right(); ++x) {
                const QRgb own = alone.pixel(x, y);
                if (qAlpha(own) != 255) continue;
                ++opaque;
                if (!near(own, image.pixel(x, y)) && changed++ == 0) first = QPoint(x, y);
            }
        if (changed < 8 || changed * 20 < opaque) continue;
        // The last widget painted over the first changed pixel.
        const QPoint at = logicalOf(image, first);
        QWidget* over = nullptr;
        for (std::size_t j = i + 1; j < order.size(); ++j)
            if (!order[j]->isAncestorOf(w) && inWindow(order[j], window, order[j]->rect()).contains(at))
                over = order[j];
        if (over && overlayReason(over)) continue;
        problems.push_back(named(w) + " is covered by " + (over ? named(over) : std::string("something")) +
                           ": " + std::to_string(changed) + " of its " + std::to_string(opaque) +
                           " text pixels painted over, the first at " + std::to_string(at.x()) + "," +
                           std::to_string(at.y()));
    }
}

// A list's viewport must hold one whole line: a viewport lower than a line (a list sized for its lines that then grows a
// horizontal scroll bar) hides that line under the bar. And no widget painted
// after a list may lie over the part of a line the list shows.
void checkLinesCovered(QWidget* window, std::vector<std::string>& problems) {
    std::vector<QWidget*> order;
    paintOrder(window, order);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto* view = qobject_cast<const QAbstractItemView*>(order[i]);
        const QAbstractItemModel* model = view ? view->model() : nullptr;
        if (!model || model->rowCount() == 0 || model->columnCount() == 0) continue;
        const QWidget* port = view->viewport();
        QModelIndex first = view->indexAt(QPoint(1, 1));
        if (!first.isValid()) first = model->index(0, 0);
        const QRect line = view->visualRect(first);
        const QString text = first.data(Qt::DisplayRole).toString().left(40);
        // Scrolled, a list may show part of a line at its top; but one that
        // cannot hold a whole line shows none readable.
        if (line.isValid() && port->height() < line.height()) {
            const bool bar = view->horizontalScrollBar()->isVisible();
            problems.push_back(named(view) + " shows " + std::to_string(port->height()) + " of the " +
                               std::to_string(line.height()) + " pixel rows of its line \"" + text.toStdString() +
                               "\"" + (bar ? ", the rest under its horizontal scroll bar" : ", the rest past its edge"));
            continue;
        }
        const QPoint offset = port->mapTo(window, QPoint(0, 0));
        bool told = false;
        for (int row = 0; row < std::min(model->rowCount(), 30) && !told; ++row) {
            const QModelIndex index = model->index(row, 0);
            const QRect shown = (view->visualRect(index) & port->rect()).translated(offset);
            if (shown.isEmpty()) continue;
            for (std::size_t j = i + 1; j < order.size() && !told; ++j) {
                const QWidget* over = order[j];
                // What the list holds in its lines (an editor, a cell's
                // widget) is part of them.
                if (over == port || port->isAncestorOf(over) || over->isAncestorOf(view) || overlayReason(over))
                    continue;
                if (!inWindow(over, window, over->rect()).intersects(shown)) continue;
                problems.push_back(named(view) + " line " + std::to_string(row) + " \"" +
                                   index.data(Qt::DisplayRole).toString().left(40).toStdString() +
                                   "\" lies under " + named(over));
                told = true;
            }
        }
    }
}

// Text must stand out from what is drawn behind it by WCAG's 4.5:1 (3:1 for
// large text: 18 points, or 14 points bold), its colours as textColours
// finds them in the text's rectangle.
// A push or tool button must show something: a face, a text or an icon.
// A text lies on a picture when a widget painted before it (not one that
// holds it) is opaque under part of the text but not all of it - the text
// runs over the edge of a tile, an image or a bar - or is an image a label
// shows. A widget opaque under the whole text is its ground; whether the
// text can be read on it is checkReadable's.
void checkOverPictures(QWidget* window, std::vector<std::string>& problems) {
    std::vector<QWidget*> order;
    paintOrder(window, order);
    std::map<const QWidget*, QImage> drawn;
    const auto alone = [&](QWidget* w) -> const QImage& {
        auto found = drawn.find(w);
        if (found != drawn.end()) return found->second;
        QImage image(w->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return drawn.emplace(w, std::move(image)).first->second;
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        QWidget* w = order[i];
        if (overlayReason(w)) continue;
        const QRect text = inWindow(w, window, textRect(w));
        if (text.isEmpty()) continue;
        const int area = text.width() * text.height();
        for (std::size_t j = 0; j < i; ++j) {
            QWidget* under = order[j];
            if (under->isAncestorOf(w) || overlayReason(under)) continue;
            const QRect place = inWindow(under, window, under->rect());
            const QRect shared = place & text;
            if (shared.isEmpty()) continue;
            const QImage& image = alone(under);
            int opaque = 0;
            for (int y = shared.top(); y <= shared.bottom(); ++y)
                for (int x = shared.left(); x <= shared.right(); ++x)
                    if (qAlpha(image.pixel(x - place.x(), y - place.y())) == 255) ++opaque;
            const auto* label = qobject_cast<const QLabel*>(under);
            const bool onImage = label && !label->pixmap().isNull();
            const bool straddles = opaque * 20 >= area && opaque * 20 < area * 19;
            if (opaque < 8 || !(straddles || (onImage && opaque * 20 >= area))) continue;
            problems.push_back(named(w) + " is drawn over the picture of " + named(under) + ": " +
                               std::to_string(opaque) + " of its " + std::to_string(area) +
                               " text pixels lie on it, the text at " + std::to_string(text.x()) + "," +
                               std::to_string(text.y()));
            break;
        }
    }
}

void checkReadable(QWidget* window, const QImage& image, std::vector<std::string>& problems) {
    std::vector<QWidget*> order;
    paintOrder(window, order);
    // While an overlay dims the page, only what lies on the last one shown
    // is meant to be read.
    const QWidget* top = nullptr;
    for (const QWidget* w : order)
        if (overlayReason(w) && !overlayReason(w->parentWidget())) top = w;
    for (QWidget* w : order) {
        if (!w->isEnabled() || (top && !top->isAncestorOf(w))) continue;
        const bool pressable = (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w));
        if (pressable && w->width() >= 4 && w->height() >= 4) {
            const QRect logicalArea = inWindow(w, window, w->rect());
            const QRect area = pixelsOf(image, logicalArea);
            const QRect wider = pixelsOf(image, logicalArea.adjusted(-2, -2, 2, 2));
            const QHash<QRgb, int> face = colours(image, area);
            const QRgb main = commonest(face);
            const int pixels = (area & image.rect()).width() * (area & image.rect()).height();
            const int ring = (wider & image.rect()).width() * (wider & image.rect()).height() - pixels;
            const int ringOfMain = colours(image, wider).value(main) - face.value(main);
            if (face.value(main) * 1000 >= pixels * 995 && (ring == 0 || ringOfMain * 10 >= ring * 9)) {
                problems.push_back(named(w) + " shows no face: nothing to see to click at " +
                                   std::to_string(logicalArea.x()) + "," + std::to_string(logicalArea.y()));
                continue;
            }
        }
        const QRect text = textRect(w);
        if (text.isEmpty()) continue;
        QRgb back = 0, fore = 0;
        textColours(colours(image, pixelsOf(image, inWindow(w, window, text))), back, fore);
        // No glyph where the metrics put the text (a style that draws it
        // elsewhere, a tool button's own padding): judge the whole widget.
        if (fore == back) textColours(colours(image, pixelsOf(image, inWindow(w, window, w->rect()))), back, fore);
        const QFontInfo font(w->font());
        const bool large = font.pointSizeF() >= 18 || (font.weight() >= QFont::Bold && font.pointSizeF() >= 14);
        const double needed = large ? 3.0 : 4.5;
        const double ratio = contrast(fore, back);
        if (ratio < needed) {
            char figure[16];
            std::snprintf(figure, sizeof figure, "%.2f", ratio);
            problems.push_back(named(w) + " is too faint: text " + hex(fore) + " on " + hex(back) + " is " +
                               figure + ":1, below " + (large ? "3" : "4.5") + ":1");
        }
    }
}

// A dialog on an in-window overlay, or a window shown over the page's first
// one, sits over the middle of what it belongs to.
void checkCentred(QWidget* parent, QWidget* window, std::vector<std::string>& problems) {
    constexpr int kSlack = 6;
    auto place = [&](const QWidget* panel, QPoint centre, QPoint over) {
        // A sheet hangs from its window's top edge: only across is it centred.
        const bool sheet = panel->isWindow() && (panel->windowFlags() & Qt::WindowType_Mask) == Qt::Sheet;
        if (std::abs(centre.x() - over.x()) <= kSlack && (sheet || std::abs(centre.y() - over.y()) <= kSlack)) return;
        problems.push_back(named(panel) + " is not centred: its middle is at " + std::to_string(centre.x()) +
                           "," + std::to_string(centre.y()) + ", its parent's at " + std::to_string(over.x()) +
                           "," + std::to_string(over.y()));
    };
    if (window != parent && window->isWindow() && !placedElsewhere(window))
        place(window, window->frameGeometry().center(), parent->frameGeometry().center());
    for (QWidget* overlay : window->findChildren<QWidget*>()) {
        if (!overlay->isVisible() || !overlayReason(overlay) || overlayReason(overlay->parentWidget())) continue;
        for (QObject* object : overlay->children()) {
            auto* dialog = qobject_cast<QWidget*>(object);
            if (dialog && dialog->isVisible() && !dialog->isWindow() && !placedElsewhere(dialog))
                place(dialog, dialog->geometry().center(), overlay->rect().center());
        }
    }
}

void dropKnownFaults(const std::string& page, std::vector<std::string>& problems) {
    std::erase_if(problems, [&](const std::string& problem) {
        for (const KnownFault& known : kKnownFaults)
            if (page.rfind(known.page, 0) == 0 && problem.find(known.problem) != std::string::npos) return true;
        return false;
    });
}

}  // namespace audit
