#pragma once
// A text button whose caption is chosen by its tag at every draw: the scan
// categories (tags 1 to 8, led by five blanks) in black bold 12 points, and
// "         Back" (tag 9, nine blanks) in white bold 16 points; any other tag
// shows nothing. A title given through setTitle() never shows. The image
// given by setImage() is drawn centred under the caption. No cursor.
#include "HoverTrackingButton.h"

namespace controls {

class DescriptionButton : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit DescriptionButton(QWidget* parent = nullptr);

    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }

    static QString captionForTag(int tag);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

}  // namespace controls
