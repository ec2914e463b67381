#pragma once
// The tool kit's drawn push button: a flat face in a fill colour with a
// centred title, darker while the pointer is over it and darker still while
// pressed; grey with a dark border while disabled. Giving it a normal image
// switches to the image form: a 64-point picture and a large title, with a
// triangle and an arrow picture in the corner while pressed. An optional
// 9-point small image sits in the middle of the plain form.
//
// The images belong to the owner and must outlive the button. A tool with a
// drawing of its own overrides drawButton(). Main thread only.
#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>

class QPainter;

namespace toolkit {

class ButtonHoverComplex : public QPushButton {
    Q_OBJECT
public:
    explicit ButtonHoverComplex(QWidget* parent = nullptr);

    // Stored without a redraw; shown at the next one.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    // Stored, then redrawn at once.
    void setFillColor(const QColor& color);
    QColor fillColor() const { return fillColor_; }
    void setImageNormal(const QPixmap* normal, const QPixmap* arrow);
    void setSmallImage(const QPixmap* small);
    const QPixmap* normalImage() const { return normalImage_; }
    const QPixmap* arrowImage() const { return arrowImage_; }
    const QPixmap* smallImage() const { return smallImage_; }

    // Drops the hover look (when a page is shown again).
    void resetButton();
    void mouseEntered();
    void mouseExited();
    // Sets the hover look from where the pointer rests now.
    void updateTrackingAreas();

    bool hovering() const { return hovering_; }
    bool mouseDown() const { return mouseDown_; }
    int buttonID() const { return buttonID_; }
    void setButtonID(int id) { buttonID_ = id; }

protected:
    // Paints the button into `dirty`, the area being redrawn.
    virtual void drawButton(QPainter& painter, const QRectF& dirty);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawStateLook(QPainter& painter, const QRectF& r);
    void drawPlainContent(QPainter& painter, const QRectF& r);
    void drawImageContent(QPainter& painter, const QRectF& r);

    QColor fillColor_;
    QString title_;
    const QPixmap* normalImage_ = nullptr;
    const QPixmap* arrowImage_ = nullptr;
    const QPixmap* smallImage_ = nullptr;
    bool hovering_ = false;
    bool mouseDown_ = false;
    int buttonID_ = 0;
};

}  // namespace toolkit
