#pragma once
// The mark of the control that has the keyboard focus in a window: a ring
// around the control (its corners rounded as its face is), a dark band with a
// white line inside it and a thin white one outside it, so that it shows on
// any face and on the page around. It lies along the control's edge and
// keeps clear of the control's text: where the text comes near that edge
// (a link's caption, a label's line), the ring goes round the text instead,
// outside it, so that no letter is drawn over.
//
// The mark shows while the keyboard leads: from a press of Tab or Backtab in
// a marked window until the pointer is next pressed in one (the focus moving
// on by itself, as from a control that hides, is no lead). It follows the
// focus from control to control, into a dialog and back, into another marked
// window opened by the keyboard, and marks only a control that Tab stops at
// (never a dialog's overlay that holds the focus for its dialog).
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace controls {

// A control that draws its own text tells where that text lies, in its own
// coordinates, so that the mark keeps clear of it.
class FocusTextArea {
public:
    virtual ~FocusTextArea() = default;
    virtual QRect focusTextArea() const = 0;
};

// The ring itself: a child of the marked control's parent, just above the
// control, as large as the control with its text and the ring's width
// around, and no target for the pointer.
class FocusRing final : public QWidget {
    Q_OBJECT
public:
    // The ring's lines, from the edge it surrounds: the dark band from
    // kBandOutside points outside the edge to kBandInside inside it, the
    // white line kInnerWidth wide inside the band and the white halo
    // kHaloWidth wide outside it.
    static constexpr int kBandOutside = 1;
    static constexpr int kBandInside = 2;
    static constexpr int kInnerWidth = 1;
    static constexpr int kHaloWidth = 1;
    // How far the ring's lines reach inside its edge: text within this of
    // the control's edge makes the ring go round the text.
    static constexpr int kReachInside = kBandInside + kInnerWidth;
    // Space left between the ring's innermost line and the text.
    static constexpr int kTextClearance = 1;

    explicit FocusRing(QWidget* control);
    // Moves onto `control`.
    void follow(QWidget* control);
    QWidget* control() const { return control_; }
    // The edge the ring surrounds, in the control's coordinates: the
    // control's rectangle, widened where its text would come under the ring.
    static QRect edgeAround(const QWidget* control);
    // Where the control's text lies, in its own coordinates (its whole
    // rectangle less the ring's reach when it tells none).
    static QRect textArea(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Puts the ring where its control now lies, above it.
    void fit();
    void raiseOnTop();
    QPointer<QWidget> control_;
};

class FocusMark : public QObject {
    Q_OBJECT
public:
    // Marks the focus inside `window` (its parent).
    explicit FocusMark(QWidget* window);
    ~FocusMark() override;

    // The mark's lines: the dark band and the white lines.
    static QColor outerColour();
    static QColor innerColour();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The mark goes on `control` (none: it is hidden).
    void place(QWidget* control);
    bool inWindow(const QObject* object) const;

    QWidget* window_;
    QPointer<FocusRing> ring_;
};

}  // namespace controls
