#pragma once
// Bordered panels.
//
// ViewBordered (the settings panel): fills its bounds pale blue,
// (238, 253, 255)/255, and keeps a border colour and width for its owner; the
// border itself is not drawn.
// ViewBorderedInitializingAnim (the box of the clean's initialising
// animation): fills white, corners rounded with radius 10 (children clipped).
// ViewBorderedCookiesTab (the cookies tab of the settings): fills white, then
// a 1-point frame just inside its edges and a 4-point band along the top, both
// (22, 151, 223)/255.
#include <QColor>
#include <QWidget>

namespace controls {

class ViewBordered : public QWidget {
    Q_OBJECT
public:
    static QColor panelColor();

    explicit ViewBordered(QWidget* parent = nullptr);

    void setBorderColor(const QColor& color) { borderColor_ = color; }
    QColor borderColor() const { return borderColor_; }
    void setBorderWidth(float width) { borderWidth_ = width; }
    float borderWidth() const { return borderWidth_; }

    bool acceptsFirstResponder() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor borderColor_;
    float borderWidth_ = 0;
};

class ViewBorderedInitializingAnim : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 10;

    explicit ViewBorderedInitializingAnim(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class ViewBorderedCookiesTab : public QWidget {
    Q_OBJECT
public:
    static QColor frameColor();

    explicit ViewBorderedCookiesTab(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace controls
