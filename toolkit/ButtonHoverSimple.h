#pragma once
// The tool kit's image push button (Home, Next and Back buttons): one
// picture in every state. The owner hands it four images; only the normal one
// is ever shown, dimmed while disabled when the owner asks for that. Pointer
// entries and exits change nothing; a click is an ordinary click.
// The images belong to the owner and must outlive the button. Main thread only.
#include <QPixmap>
#include <QPushButton>

namespace toolkit {

class ButtonHoverSimple : public QPushButton {
    Q_OBJECT
public:
    explicit ButtonHoverSimple(QWidget* parent = nullptr);

    // Keeps the four references, shows the normal one (none when it is null)
    // and redraws at once.
    void setImageNormal(const QPixmap* normal, const QPixmap* hover, const QPixmap* disabled,
                        const QPixmap* onClick);
    const QPixmap* normalImage() const { return normalImage_; }
    const QPixmap* hoverImage() const { return hoverImage_; }
    const QPixmap* disabledImage() const { return disabledImage_; }
    const QPixmap* onClickImage() const { return onClickImage_; }

    // The picture shown, drawn centred at its own size; the window's set-up
    // may give one without setImageNormal.
    void setImage(const QPixmap* image);
    const QPixmap* image() const { return image_; }
    void setImageDimsWhenDisabled(bool dims);
    bool imageDimsWhenDisabled() const { return imageDimsWhenDisabled_; }

    void setResetImageWhenNotHovering(bool reset) { resetImageWhenNotHovering_ = reset; }
    bool resetImageWhenNotHovering() const { return resetImageWhenNotHovering_; }
    // Shows the normal image again when enabled and asked to; no redraw.
    void resetButton();

    int buttonID() const { return buttonID_; }
    void setButtonID(int id) { buttonID_ = id; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The picture never follows the pointer.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int buttonID_ = 0;
    const QPixmap* normalImage_ = nullptr;
    const QPixmap* hoverImage_ = nullptr;
    const QPixmap* disabledImage_ = nullptr;
    const QPixmap* onClickImage_ = nullptr;
    const QPixmap* image_ = nullptr;
    bool resetImageWhenNotHovering_ = false;
    bool imageDimsWhenDisabled_ = false;
};

}  // namespace toolkit
