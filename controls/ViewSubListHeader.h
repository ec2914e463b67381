#pragma once
// The light bar over the extension manager's sub list: the selected
// category's icon and its name in a large bold title. Setting the title, the
// image or the fill colour does not repaint: the caller asks for a redraw
// (update()) when it has set them all.
//
// Layout, measured from the bar's left and vertical middle: the icon starts
// 10 points in and is centred on the middle; the title starts 10 points after
// the icon (20 points in without an icon), truncated at its tail. The icon is
// the image's representation exactly 32 points wide when it has one (at that
// representation's own size), otherwise the image scaled to 32 x 32.
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace controls {

class ViewSubListHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSide = 32;
    // gray (0.5) blended 65 % toward white: white 0.825.
    static QColor defaultFillColor();

    explicit ViewSubListHeader(QWidget* parent = nullptr);

    void setFillColor(const QColor& color) { fillColor_ = color; }
    QColor fillColor() const { return fillColor_; }

    // A null QString is "none": it clears the title (an empty one draws
    // nothing either).
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    bool hasTitle() const { return !title_.isNull(); }

    // A null icon clears the image.
    void setImage(const QIcon& image) { image_ = image; }
    QIcon image() const { return image_; }

    // Where the icon and the title go for the current size and values, in
    // the widget's own (top-left origin) coordinates. Empty rectangles when
    // there is no image or no title.
    struct Layout {
        QRectF iconRect;
        QRectF titleRect;
    };
    Layout layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fillColor_;
    QString title_;
    QIcon image_;
};

}  // namespace controls
