#pragma once
// The dark strip along the top (and bottom) of the main window's pages. It
// always paints the same charcoal grey, (42, 42, 42)/255: a colour handed to
// setFillColor() is kept but replaced by that grey at the next paint, so the
// white header texts placed on the bar stay readable whatever the caller set.
// Not opaque: the platform may draw what lies beneath first.
#include <QColor>
#include <QWidget>

namespace controls {

class ViewTopBar : public QWidget {
    Q_OBJECT
public:
    // The bar's one colour, device grey 0.16470588235294117.
    static QColor barColor();

    explicit ViewTopBar(QWidget* parent = nullptr);

    // Keeps a copy and asks for a redraw; the redraw paints barColor().
    void setFillColor(const QColor& color);
    QColor fillColor() const { return fillColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fillColor_;
};

}  // namespace controls
