/*
 * Draws a keyboard focus ring. A FocusMark per window filters every application event and keeps
 * the file-wide keyboardLeads flag from Tab, Backtab, mouse presses and focus reasons. It then
 * puts its single FocusRing on the focused control, or hides it. The ring is a sibling widget of
 * the control, sized to the control's edge (widened round any text textArea finds) plus the band
 * and halo. It stays above its siblings and refits through event filters on the control and its
 * parent. marksAlive counts the live FocusMarks so the shared flag clears when the last one goes.
 */
#include "FocusMark.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

#include "HoverButton.h"

namespace controls {

namespace {

// Whether the keyboard leads, across every marked window: a window the
// keyboard opened shows the mark at once.
bool keyboardLeads = false;
// When the destructor brings this to zero, keyboardLeads is cleared, so a window made later does
// not start marked.
int marksAlive = 0;

// Where a label's text lies in it.
QRect labelTextArea(const QLabel& label) {
    const QString text = label.text();
    // An empty rect tells edgeAround there is no text, and the ring keeps to the control's own
    // rectangle.
    if (text.isEmpty()) return {};
    QRect inside = label.contentsRect();
    const int margin = label.margin();
    inside.adjust(margin, margin, -margin, -margin);
    const Qt::Alignment alignment =
        QStyle::visualAlignment(label.layoutDirection(), QFlag(int(label.alignment())));
    // Rich text (declared, or auto text that looks like markup) is measured by laying it out in a
    // QTextDocument. Plain text is measured by the font's bounding rect, wrapped when the label
    // wraps.
    const bool rich =
        label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) {
        const int flags = int(alignment) | (label.wordWrap() ? Qt::TextWordWrap : 0);
        return QFontMetrics(label.font()).boundingRect(inside, flags, text);
    }
    QTextDocument document;
    // No document margin, so the measured size is the text alone.
    document.setDocumentMargin(0);
    document.setDefaultFont(label.font());
    document.setHtml(text);
    if (label.wordWrap()) document.setTextWidth(inside.width());
    const QSize size(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
    // The layout direction is already folded into the alignment by visualAlignment, so LeftToRight
    // here does not mirror it a second time.
    return QStyle::alignedRect(Qt::LeftToRight, alignment, size, inside);
}

// Where a scrolled area's text may lie: its viewport and its headers, up to
// their edges.
QRect scrolledTextArea(const QAbstractScrollArea& area) {
    QRect content = area.viewport()->geometry();
    // Only visible headers that are direct children widen the area.
    for (const QHeaderView* header : area.findChildren<const QHeaderView*>(Qt::FindDirectChildrenOnly))
        if (!header->isHidden()) content |= header->geometry();
    return content;
}

}  // namespace

// ---- FocusRing

FocusRing::FocusRing(QWidget* control) : QWidget(control->parentWidget()) {
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    follow(control);
}

QRect FocusRing::textArea(const QWidget* control) {
    if (const auto* telling = dynamic_cast<const FocusTextArea*>(control)) return telling->focusTextArea();
    if (const auto* label = qobject_cast<const QLabel*>(control)) return labelTextArea(*label);
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(control)) return scrolledTextArea(*area);
    // A control that tells nothing gets its rect inset by 3 + 1 = 4 points; edgeAround widens that
    // back by 4, so the ring lies exactly on the control's rect.
    const int clear = kReachInside + kTextClearance;
    return control->rect().adjusted(clear, clear, -clear, -clear);
}

QRect FocusRing::edgeAround(const QWidget* control) {
    const QRect text = textArea(control);
    if (text.isEmpty()) return control->rect();
    const int clear = kReachInside + kTextClearance;
    // Text within 4 points of an edge pushes the edge out. A label whose text starts at x = 1 gets
    // an edge starting at x = -3.
    return control->rect().united(text.adjusted(-clear, -clear, clear, clear));
}

void FocusRing::follow(QWidget* control) {
    if (control_ && control_ != control) control_->removeEventFilter(this);
    // The ring must share the control's parent to be placed in its coordinates, so it moves to the
    // new parent and stops watching the old one.
    if (parentWidget() && parentWidget() != control->parentWidget()) {
        parentWidget()->removeEventFilter(this);
        setParent(control->parentWidget());
    }
    control_ = control;
    control->installEventFilter(this);
    // The parent is watched for ChildAdded, to keep the ring on top.
    parentWidget()->installEventFilter(this);
    fit();
    show();
}

void FocusRing::fit() {
    // Positions are taken from the control's pos() in the parent, which is only valid while both
    // share that parent.
    if (!control_ || control_->parentWidget() != parentWidget()) return;
    // Here outside is 1 + 1 = 2, so the frame is the edge grown by 2 on every side: room for the
    // band's outer point and the halo.
    const int outside = kBandOutside + kHaloWidth;
    const QRect edge = edgeAround(control_).translated(control_->pos());
    const QRect frame = edge.adjusted(-outside, -outside, outside, outside);
    if (geometry() != frame) setGeometry(frame);
    raiseOnTop();
}

void FocusRing::raiseOnTop() {
    const QObjectList& siblings = parentWidget()->children();
    // Raising happens only when the ring is not already the parent's last child, which is where
    // raise() puts it.
    if (!siblings.isEmpty() && siblings.last() != this) raise();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::FontChange:
            fit();
            break;
        case QEvent::Paint:
            // Its text may have changed: the ring follows it once the
            // control is drawn.
            QMetaObject::invokeMethod(this, &FocusRing::fit, Qt::QueuedConnection);
            break;
        case QEvent::ParentChange:
            follow(control_);
            break;
        case QEvent::Hide:
            // Once hidden, the ring shows again only through follow.
            hide();
            break;
        default:
            break;
        }
    } else if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
        // A control added to the parent later comes above the ring: it goes
        // back on top.
        raiseOnTop();
    }
    // Events are only watched, never consumed.
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    qreal radius = 4;
    // A HoverButton's positive corner radius is followed; every other control gets 4.
    if (const auto* face = qobject_cast<const HoverButton*>(control_.data()); face && face->cornerRadius() > 0)
        radius = face->cornerRadius();
    const int outside = kBandOutside + kHaloWidth;
    // This undoes fit's 2-point margin, giving back the edge the ring surrounds.
    const QRectF edge = QRectF(rect()).adjusted(outside, outside, -outside, -outside);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A line `width` wide whose middle lies `inset` inside the edge (outside
    // it where negative).
    const auto line = [&](qreal inset, qreal width, const QColor& colour) {
        const QRectF r = edge.adjusted(inset, inset, -inset, -inset);
        // The radius shrinks by the inset so the lines stay concentric, clamped to [0, half the
        // shorter side]. For the halo the inset is negative, so 4 grows to 5.5.
        const qreal rounded = std::clamp(radius - inset, 0.0, std::min(r.width(), r.height()) / 2);
        painter.setPen(QPen(colour, width));
        painter.drawRoundedRect(r, rounded, rounded);
    };
    // Centred 0.5 inside and 3 wide, the band spans from 1 outside the edge to 2 inside it.
    line((kBandInside - kBandOutside) / 2.0, kBandInside + kBandOutside, FocusMark::outerColour());
    // Centred 2.5 inside and 1 wide, this line covers 2 to 3 inside, the full kReachInside.
    line(kBandInside + kInnerWidth / 2.0, kInnerWidth, FocusMark::innerColour());
    // Centred 1.5 outside, the halo covers the ring widget's outermost point.
    line(-(kBandOutside + kHaloWidth / 2.0), kHaloWidth, FocusMark::innerColour());
}

// ---- FocusMark

FocusMark::FocusMark(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("focusMarks"));
    ++marksAlive;
    // Filtering the whole application sees events for every object; inWindow narrows them to this
    // window.
    qApp->installEventFilter(this);
}

FocusMark::~FocusMark() {
    if (--marksAlive == 0) keyboardLeads = false;
}

QColor FocusMark::outerColour() { return QColor(0, 40, 105); }
QColor FocusMark::innerColour() { return QColor(Qt::white); }

bool FocusMark::inWindow(const QObject* object) const {
    const auto* widget = qobject_cast<const QWidget*>(object);
    // The ring itself and widgets of other windows are excluded.
    return widget && widget != ring_ && widget->window() == window_;
}

void FocusMark::place(QWidget* control) {
    // Only a control Tab stops at wears the mark.
    if (!control || !keyboardLeads || !(control->focusPolicy() & Qt::TabFocus) || !control->isVisible() ||
        !control->parentWidget()) {
        if (ring_) ring_->hide();
        return;
    }
    if (ring_)
        ring_->follow(control);
    else
        ring_ = new FocusRing(control);
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!inWindow(watched)) break;
        // A focus move by the mouse ends the lead; any other reason leaves it as it is, so the
        // ring follows the focus on its own.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) keyboardLeads = false;
        place(static_cast<QWidget*>(watched));
        break;
    case QEvent::FocusOut:
        // The ring hides only when the widget losing focus is the one marked.
        if (inWindow(watched) && ring_ && ring_->control() == watched) place(nullptr);
        break;
    case QEvent::KeyPress: {
        // The mark shows where the focus is now, and goes with it as Tab
        // moves it on.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only a Tab that starts a lead, or finds the ring hidden, places the mark here, on the
        // widget focused before the key moves it. Later moves arrive as FocusIn.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && inWindow(watched) &&
            !(keyboardLeads && ring_ && ring_->isVisible())) {
            keyboardLeads = true;
            place(window_->focusWidget());
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A pointer press in the window ends the lead and hides the ring.
        if (inWindow(watched) && keyboardLeads) {
            keyboardLeads = false;
            place(nullptr);
        }
        break;
    default:
        break;
    }
    return false;
}

}  // namespace controls
