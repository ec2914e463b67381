#pragma once
// The push button that the custom buttons build on: the shared hover
// machinery (a hover flag that follows the pointer, optionally gated on the
// dialog overlay the button lies on), the pointing-hand cursor rule, a tag,
// and the base look of a plain borderless button (its image and its plain or
// styled title).
//
// Return and Enter press the button that has the keyboard, as Space does
// (clickOnReturn, which the main window's other buttons share).
//
// The overlay is held weakly: once the overlay is freed the button has none,
// so a button of a dialog that was taken down neither hovers (when gated) nor
// shows the hand cursor until its dialog is shown again with a new overlay.
//
// Main thread only.
#include <QPointer>
#include <QPushButton>
#include <QRect>

#include "Drawing.h"
#include "FocusMark.h"
#include "ViewTransparent.h"

namespace controls {

class HoverTrackingButton : public QPushButton, public FocusTextArea {
    Q_OBJECT
public:
    // How a pointer entry changes the hover flag.
    enum class HoverRule {
        None,        // no hover flag
        Plain,       // entry sets it, exit clears it
        Gated,       // entry sets it only while nothing covers the button
        RedrawOnly,  // entry and exit only redraw
    };
    // Where the pointing-hand cursor shows.
    enum class CursorRule {
        None,      // never
        Standard,  // over the bounds while nothing covers the button
        Always,    // over the bounds, whatever the main window shows
    };
    // When pointer entries count: while the button's window is the active
    // one, or while the application is active (corner popups and small
    // dialogs react even when their window is not the key window).
    enum class TrackingActivity { KeyWindow, ActiveApp };

    void setViewTransparent(ViewTransparent* overlay) { viewTransparent_ = overlay; }
    ViewTransparent* viewTransparent() const { return viewTransparent_.data(); }
    // True when the button has an overlay and that overlay counts no other
    // overlay above it.
    bool nothingCovers() const;

    bool hovering() const { return hovering_; }
    // The hover handlers; dialogs call mouseExited() on their buttons when
    // they are shown, so no button starts in its hover look.
    virtual void mouseEntered();
    virtual void mouseExited();
    // Sets the hover flag from where the pointer rests now (after the button
    // was shown, moved or resized).
    void updateTrackingAreas();

    // Evaluates the cursor rule again (done after every draw) and applies it.
    void resetCursorRects();
    // The area where the hand cursor shows, as last evaluated; empty: none.
    QRect handCursorRect() const { return handCursorRect_; }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Base look: an image drawn centred at its own size (not owned), and a
    // title drawn in given attributes in place of the plain text().
    void setImage(const QPixmap* image);
    const QPixmap* image() const { return image_; }
    void setAttributedTitle(const QString& title, const CaptionStyle& style);
    QString attributedTitle() const { return attributedTitle_; }
    bool hasAttributedTitle() const { return hasAttributedTitle_; }
    const CaptionStyle& attributedTitleStyle() const { return attributedStyle_; }
    // Where the styled title lies (none without one).
    QRect focusTextArea() const override;

protected:
    HoverTrackingButton(HoverRule hover, CursorRule cursor, TrackingActivity activity, QWidget* parent);

    // The hand-cursor area by the button's rule; subclasses narrow it.
    virtual QRect handCursorArea() const;

    // A pressed button keeps its look (no darkening or inverting).
    void setHighlightsNothing(bool on) { highlightsNothing_ = on; }
    // For buttons that draw their text() themselves: the base look leaves it out.
    void setBaseDrawsTitle(bool on) { baseDrawsTitle_ = on; }
    void setHovering(bool on);
    // The platform button's own drawing: a borderless button with its image
    // and title.
    void drawBase();
    // Ends every draw: the cursor rule is evaluated again.
    void finishDraw() { resetCursorRects(); }

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void applyCursorAt(const QPoint& position);

    HoverRule hoverRule_;
    CursorRule cursorRule_;
    TrackingActivity activity_;
    QPointer<ViewTransparent> viewTransparent_;
    bool hovering_ = false;
    bool highlightsNothing_ = false;
    bool baseDrawsTitle_ = true;
    QRect handCursorRect_;
    int tag_ = 0;
    const QPixmap* image_ = nullptr;
    bool hasAttributedTitle_ = false;
    QString attributedTitle_;
    CaptionStyle attributedStyle_;
};

// A button that has the keyboard takes Return and Enter as a click, as
// Space is: true when `event` was such a key and the button was clicked (a
// button that is its dialog's default takes them itself). Without Ctrl, Alt
// or Meta only.
bool clickOnReturn(QPushButton& button, QKeyEvent* event);

}  // namespace controls
