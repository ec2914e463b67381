#pragma once
// An image view whose picture is clipped to rounded corners (the user's
// picture in the side bar). Main thread only.
#include <QLabel>
#include <QPixmap>

namespace ostrelle {

class RoundedImageView : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setImage(const QPixmap& image);
    const QPixmap& image() const { return image_; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return cornerRadius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
    qreal cornerRadius_ = 0;
};

}  // namespace ostrelle
