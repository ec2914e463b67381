#pragma once
// A borderless window with rounded corners (radius 10) that the user drags by
// any background area. Whatever window style is asked for, it stays
// borderless; its content view is clipped to the rounded shape.
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace controls {

class roundWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 10;

    // `requestedFlags` is accepted for the caller's convenience and ignored:
    // the window is always a frameless top-level window.
    explicit roundWindow(const QRect& contentRect, Qt::WindowFlags requestedFlags = {}, QWidget* parent = nullptr);

    // Installs `view` as the content, filling the window, with its corners
    // rounded and its subviews clipped to them. The window takes ownership.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void roundContent();

    QPointer<QWidget> content_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace controls
