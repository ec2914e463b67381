#pragma once
// The grey header bars over the extension lists (ViewTableTopBar) and the
// photo results (ViewTableTopBarWide): a flat fill, a centred bold title in a
// label the bar makes, and a "Select All" check box and a sort pop-up that the
// owner makes, places and hands in. The bar adopts those two as children but
// never lays them out, and it does not own them: when the bar goes away it
// takes them off itself instead of deleting them, so their owner deletes them.
//
// The title label's frame is fixed from the bar's bottom-left corner:
//   ViewTableTopBar      x 170, y 2, 100 x 18
//   ViewTableTopBarWide  x 291, y 2, 300 x 18
// A title wider than the label is cut by the label; the bar's width does not
// change that.
#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace controls {

class TableTopBarBase : public QWidget {
    Q_OBJECT
public:
    // gray (0.5) blended 35 % toward white: white 0.675.
    static QColor defaultFillColor();

    ~TableTopBarBase() override;

    // Keeps a copy and repaints.
    void setFillColor(const QColor& color);
    QColor fillColor() const { return fillColor_; }

    // Keep the control (not owned) and add it as a child of the bar, shown.
    void setButtonCheckBox(QAbstractButton* checkBox);
    void setPopUpButton(QComboBox* popUp);
    QAbstractButton* buttonCheckBox() const { return buttonCheckBox_; }
    QComboBox* popUpButton() const { return popUpButton_; }

    // Keeps a copy and shows it in the title label (the label repaints).
    void setTitle(const QString& title);
    QString title() const { return title_; }
    QLabel* textFieldTitle() const { return textFieldTitle_; }

protected:
    TableTopBarBase(const QRect& titleFrameFromBottomLeft, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTitleField();

    QColor fillColor_;
    QPointer<QAbstractButton> buttonCheckBox_;
    QPointer<QComboBox> popUpButton_;
    QString title_;
    QLabel* textFieldTitle_ = nullptr;
    QRect titleFrame_;
};

class ViewTableTopBar : public TableTopBarBase {
    Q_OBJECT
public:
    explicit ViewTableTopBar(QWidget* parent = nullptr);
};

class ViewTableTopBarWide : public TableTopBarBase {
    Q_OBJECT
public:
    explicit ViewTableTopBarWide(QWidget* parent = nullptr);
};

}  // namespace controls
