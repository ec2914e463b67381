/*
 * Implements the header bars. The base class makes and styles the title label, keeps it at a frame
 * fixed from the bar's bottom-left corner across resizes, paints the flat fill, and adopts the
 * check box and pop-up it is handed. The two subclasses only choose the label's frame. The
 * handed-in controls are held through QPointer, so a control deleted elsewhere reads as null and
 * the destructor passes over it.
 */
#include "ViewTableTopBar.h"

#include <QPaintEvent>
#include <QPainter>

#include "Drawing.h"

namespace controls {

QColor TableTopBarBase::defaultFillColor() { return blended(grayColor(), 0.35, Qt::white); }

TableTopBarBase::TableTopBarBase(const QRect& titleFrameFromBottomLeft, QWidget* parent)
    : QWidget(parent), fillColor_(defaultFillColor()), titleFrame_(titleFrameFromBottomLeft) {
    // The label is the bar's own child and is deleted with the bar.
    textFieldTitle_ = new QLabel(this);
    // Without its own background, the label shows the bar's fill behind the title.
    textFieldTitle_->setAutoFillBackground(false);
    textFieldTitle_->setFrameShape(QFrame::NoFrame);
    textFieldTitle_->setTextInteractionFlags(Qt::NoTextInteraction);
    textFieldTitle_->setAlignment(Qt::AlignCenter);
    textFieldTitle_->setFont(systemFont(12, true));
    QPalette palette = textFieldTitle_->palette();
    palette.setColor(QPalette::WindowText, blended(grayColor(), 0.6, Qt::black));
    textFieldTitle_->setPalette(palette);
    // The bar's height may still be 0 here; resizeEvent places the label again once the real size
    // is known.
    placeTitleField();
}

TableTopBarBase::~TableTopBarBase() {
    // The handed-in controls belong to whoever made them: take them off the
    // bar so that they outlive it.
    if (buttonCheckBox_ && buttonCheckBox_->parentWidget() == this) buttonCheckBox_->setParent(nullptr);
    if (popUpButton_ && popUpButton_->parentWidget() == this) popUpButton_->setParent(nullptr);
}

void TableTopBarBase::setFillColor(const QColor& color) {
    fillColor_ = color;
    update();
}

void TableTopBarBase::setButtonCheckBox(QAbstractButton* checkBox) {
    // Passing nullptr only forgets the stored control; a control already adopted stays where it
    // is.
    buttonCheckBox_ = checkBox;
    if (checkBox == nullptr) return;
    checkBox->setParent(this);
    checkBox->show();
}

void TableTopBarBase::setPopUpButton(QComboBox* popUp) {
    popUpButton_ = popUp;
    if (popUp == nullptr) return;
    popUp->setParent(this);
    popUp->show();
}

void TableTopBarBase::setTitle(const QString& title) {
    title_ = title;
    textFieldTitle_->setText(title_);
}

// The stored frame counts y up from the bottom. On a 24-point-high bar, y 2 with height 18 becomes
// a label top of 24 - 2 - 18 = 4.
void TableTopBarBase::placeTitleField() { textFieldTitle_->setGeometry(qtFrameFromCocoa(titleFrame_, height())); }

void TableTopBarBase::resizeEvent(QResizeEvent*) {
    // The label keeps its place from the bottom-left corner.
    placeTitleField();
}

void TableTopBarBase::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the damaged area is filled, since nothing drawn here depends on the bar's size.
    painter.fillRect(event->rect(), fillColor_);
}

ViewTableTopBar::ViewTableTopBar(QWidget* parent) : TableTopBarBase(QRect(170, 2, 100, 18), parent) {}

ViewTableTopBarWide::ViewTableTopBarWide(QWidget* parent) : TableTopBarBase(QRect(291, 2, 300, 18), parent) {}

}  // namespace controls
