/*
 * Shrinks a window as far as its layouts allow, then checks each visible widget of that window for
 * layout faults. It flags a laid-out widget below its least size or outside its parent, a plain
 * label that cuts its text, an item view left too little viewport, and two widgets whose drawn
 * content overlaps. showAtSmallest does the shrinking. layoutFaults gathers one readable line per
 * fault, and describeFaults joins those lines for a test's failure message.
 */
#include "SmallestWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <sstream>

namespace testenv {

namespace {

// The least room an item view must keep to be of use: a few words across,
// one line down.
constexpr int kLeastListWidth = 100;
constexpr int kLeastListHeight = 20;

// The class name, then the quoted object name, then up to 50 characters of label or button text;
// for example: QPushButton "save" [Save].
std::string describe(const QWidget* w) {
    std::string out = w->metaObject()->className();
    if (!w->objectName().isEmpty()) out += " \"" + w->objectName().toStdString() + "\"";
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    if (!text.isEmpty()) out += " [" + text.left(50).simplified().toStdString() + "]";
    return out;
}

// QSize(300, 20) gives "300x20".
std::string sizeText(const QSize& size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Recurses into nested layouts; only direct widget items match, so a widget inside another
// widget's own layout is not found here.
bool holds(const QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && holds(item->layout(), w)) return true;
    }
    return false;
}

// Placed by its parent's layout (not by hand).
bool laidOut(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    return parent && parent->layout() && holds(parent->layout(), w);
}

// The least size a layout owes `w`, as Qt's layouts reckon it.
QSize leastSize(const QWidget* w) {
    // Traced: with hint 120x30 and minimumSizeHint 80x20, a Preferred width (it can shrink) gives
    // 80, and a Fixed width gives 120. An Ignored direction stays 0. The result is then capped by
    // the maximum size, and an explicit minimum overrides it.
    const QSizePolicy policy = w->sizePolicy();
    const QSize hint = w->sizeHint(), least = w->minimumSizeHint();
    QSize s(0, 0);
    if (policy.horizontalPolicy() != QSizePolicy::Ignored)
        s.setWidth(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? least.width()
                                                                         : std::max(hint.width(), least.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored)
        s.setHeight(policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? least.height()
                                                                       : std::max(hint.height(), least.height()));
    s = s.boundedTo(w->maximumSize());
    if (w->minimumWidth() > 0) s.setWidth(w->minimumWidth());
    if (w->minimumHeight() > 0) s.setHeight(w->minimumHeight());
    return s.expandedTo(QSize(0, 0));
}

// Where a label draws its text or picture, in its own coordinates.
QRect labelContent(const QLabel* label) {
    // Blank text gives an empty rect, so the label takes no part in the overlap check. Rich text
    // is not measured and claims its whole room. Plain text is measured with its alignment and
    // wrapping, then clipped to the label.
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    if (!label->pixmap().isNull())
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                   label->pixmap().deviceIndependentSize().toSize(), room);
    const QString text = label->text();
    if (text.trimmed().isEmpty()) return {};
    if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) return room;
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return QFontMetrics(label->font()).boundingRect(room, flags, text) & label->rect();
}

// Where `w` shows something of its own: a text, a picture, a control.
QRect content(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return labelContent(label);
    // These controls count as drawn over their whole rect. Every other widget gives an empty rect,
    // so plain containers never overlap their contents or siblings.
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QProgressBar*>(w) ||
        qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return w->rect();
    return {};
}

// Shortened on purpose: the label shows an ellipsis and its tip the whole.
bool shortenedOnPurpose(const QLabel* label) {
    return label->text().contains(QChar(0x2026)) && !label->toolTip().isEmpty();
}

void checkRoom(const QWidget* w, std::vector<std::string>& faults) {
    if (laidOut(w)) {
        const QSize least = leastSize(w);
        // One point of slack absorbs rounding, so only a real squeeze is reported.
        if (w->width() + 1 < least.width() || w->height() + 1 < least.height())
            faults.push_back(describe(w) + " is squeezed to " + sizeText(w->size()) + ", below its least " +
                             sizeText(least));
        if (w->hasHeightForWidth() && w->sizePolicy().verticalPolicy() != QSizePolicy::Ignored) {
            const int need = w->heightForWidth(w->width());
            if (w->height() + 1 < need)
                faults.push_back(describe(w) + " needs " + std::to_string(need) + " points of height at its width " +
                                 std::to_string(w->width()) + ", has " + std::to_string(w->height()));
        }
        const QWidget* parent = w->parentWidget();
        // laidOut already ensured that a parent exists.
        if (!parent->rect().contains(w->geometry()))
            faults.push_back(describe(w) + " runs out of " + describe(parent));
    }
    if (const auto* label = qobject_cast<const QLabel*>(w); label && label->pixmap().isNull()) {
        const QString text = label->text();
        const bool plain = !Qt::mightBeRichText(text) || label->textFormat() == Qt::PlainText;
        if (plain && !label->wordWrap() && !text.trimmed().isEmpty() && !shortenedOnPurpose(label)) {
            const int m = label->margin();
            const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
            // Measured on a huge rect with no wrap flags, so each line is as wide as its text; the
            // label is then checked against that.
            const QSize need = QFontMetrics(label->font()).boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text).size();
            if (need.width() > room.width() + 1 || need.height() > room.height() + 1)
                faults.push_back(describe(w) + " cuts its text: needs " + sizeText(need) + ", has " +
                                 sizeText(room.size()));
        }
    }
    if (const auto* view = qobject_cast<const QAbstractItemView*>(w); view && !qobject_cast<const QHeaderView*>(w)) {
        const auto* list = qobject_cast<const QListView*>(view);
        // An icon-mode list needs one grid cell. Any other view needs 100 across and the larger of
        // 20 and its first row's height down; rows 24 high give a need of 100x24.
        const bool icons = list && list->viewMode() == QListView::IconMode && list->gridSize().isValid();
        const int width = icons ? list->gridSize().width() : kLeastListWidth;
        const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
        const int height = icons ? list->gridSize().height()
                                 : std::max(kLeastListHeight, rows > 0 ? view->sizeHintForRow(0) : 0);
        const QSize room = view->viewport()->size();
        if (room.width() < width || room.height() < height)
            faults.push_back(describe(w) + " is squeezed to a viewport of " + sizeText(room) + ", less than " +
                             sizeText(QSize(width, height)));
    }
}

// Lets a change of room travel up through the nested layouts to the
// window: each layout hands it to the one around it on a later event.
void settleLayouts() {
    // Twelve rounds of event processing, each also sending layout requests still posted.
    for (int round = 0; round < 12; ++round) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

}  // namespace

QSize showAtSmallest(QWidget* window) {
    window->show();
    settleLayouts();
    // The resize is bounded by the window's minimum size, so 1x1 lands at the smallest size the
    // layouts permit. The shrink is repeated because the minimum can change once the layouts
    // settle.
    for (int round = 0; round < 3; ++round) {
        window->resize(1, 1);
        settleLayouts();
    }
    return window->size();
}

std::vector<std::string> layoutFaults(const QWidget* window) {
    std::vector<std::string> faults;
    std::vector<std::pair<const QWidget*, QRect>> shown;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // Widgets of other windows and hidden widgets are skipped.
        if (w->window() != window || !w->isVisibleTo(window)) continue;
        checkRoom(w, faults);
        const QRect drawn = content(w);
        // Rects are mapped into window coordinates, so widgets under different parents can be
        // compared.
        if (!drawn.isEmpty()) shown.emplace_back(w, drawn.translated(w->mapTo(window, QPoint(0, 0))));
    }
    // Nothing shown lies over something else shown, short of a widget and
    // what it holds.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const auto& [a, ra] = shown[i];
            const auto& [b, rb] = shown[j];
            // A widget and its descendant are exempt: a button overlapping the scroll area that
            // holds it is expected.
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || !ra.intersects(rb)) continue;
            // The fault line reports the size of the shared area.
            faults.push_back(describe(a) + " and " + describe(b) + " lie over each other at " +
                             sizeText((ra & rb).size()));
        }
    return faults;
}

std::string describeFaults(const QWidget* window) {
    std::ostringstream out;
    for (const std::string& fault : layoutFaults(window)) out << "\n  " << fault;
    return out.str();
}

qreal drawingScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 1.0 when there is no primary screen.
    return screen ? screen->devicePixelRatio() : 1.0;
}

}  // namespace testenv
