#pragma once
// The fixed parts of the tool windows. Each view paints one filled rectangle
// at its lower-left corner (or, for the bar, the area asked for):
//
//   ViewBackground      1012 x 462, (30, 115, 165)/255, opaque
//   ViewTopBar          area to redraw, its fill colour, (3, 95, 143)/255 at creation
//   ViewBackgroundWhite its whole area, white, opaque
//   ViewBottomTextView  892 x 30, white level 0.85
//   ProgressBarOpaque   the standard progress bar, opaque
//
// A view larger than its rectangle leaves the rest unpainted; a smaller one
// clips it. The white panel is the exception: pages are laid out by size
// here, not at the description's fixed 892 x 382, and an opaque view that
// leaves part of itself unpainted shows whatever the page showed before. Main application views of the same names draw differently; these
// are the tool kit's. Main thread only.
#include <QColor>
#include <QProgressBar>
#include <QWidget>

namespace toolkit {

// A tool's window, sheet or panel fills its whole area white before its
// views draw, so no part of it is left to the desktop's window colour.
void paintWholeWindowWhite(QWidget* window);

class ViewBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kFillSize{1012, 462};
    static QColor fillColor();
    explicit ViewBackground(QWidget* parent = nullptr);
    bool isOpaque() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ViewTopBar : public QWidget {
    Q_OBJECT
public:
    static QColor creationColor();
    explicit ViewTopBar(QWidget* parent = nullptr);

    // Keeps a copy (an invalid colour clears it) and redraws at once.
    void setFillColor(const QColor& color);
    QColor fillColor() const { return fillColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fillColor_;
};

class ViewBackgroundWhite : public QWidget {
    Q_OBJECT
public:
    explicit ViewBackgroundWhite(QWidget* parent = nullptr);
    bool isOpaque() const { return true; }
    // Kept for the owner; the drawing does not depend on it.
    void setIsSettingsTab(bool isSettingsTab) { isSettingsTab_ = isSettingsTab; }
    bool isSettingsTab() const { return isSettingsTab_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isSettingsTab_ = false;
};

class ViewBottomTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kFillSize{892, 30};
    static QColor fillColor();
    explicit ViewBottomTextView(QWidget* parent = nullptr);
    bool isOpaque() const { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ProgressBarOpaque : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBarOpaque(QWidget* parent = nullptr);
    bool isOpaque() const { return true; }
};

}  // namespace toolkit
