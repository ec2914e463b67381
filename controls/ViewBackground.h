#pragma once
// Flat page backgrounds and bands of the main window. Each paints its whole
// area in one colour at every redraw. The four page backgrounds are opaque
// (nothing is drawn behind them); ScanningTopView and Heading are not.
//
//   ViewBackground          (30, 44, 63)/255
//   ViewBackgroundGray      white 0.875 (grey 0.5 blended 75 % toward white)
//   ViewBackgroundGrayDark  (7, 176, 197)/255
//   ViewBackgroundWhite     white
//   ScanningTopView         (17, 82, 127)/255
//   Heading                 (17, 82, 127)/255 until a side-bar page has been
//                           chosen, then (254, 235, 147)/255
#include <QColor>
#include <QWidget>
#include <functional>

namespace controls {

// A view that fills its bounds with the colour fillColor() gives at paint time.
class FlatFillView : public QWidget {
    Q_OBJECT
public:
    virtual QColor fillColor() const = 0;

protected:
    FlatFillView(QWidget* parent, bool opaque);
    void paintEvent(QPaintEvent* event) override;
};

class ViewBackground : public FlatFillView {
    Q_OBJECT
public:
    explicit ViewBackground(QWidget* parent = nullptr);
    QColor fillColor() const override;
};

class ViewBackgroundGray : public FlatFillView {
    Q_OBJECT
public:
    explicit ViewBackgroundGray(QWidget* parent = nullptr);
    QColor fillColor() const override;
};

class ViewBackgroundGrayDark : public FlatFillView {
    Q_OBJECT
public:
    explicit ViewBackgroundGrayDark(QWidget* parent = nullptr);
    QColor fillColor() const override;
};

class ViewBackgroundWhite : public FlatFillView {
    Q_OBJECT
public:
    explicit ViewBackgroundWhite(QWidget* parent = nullptr);
    QColor fillColor() const override;

    // Kept for the settings page; nothing drawn depends on it.
    void setIsSettingsTab(bool isSettingsTab) { isSettingsTab_ = isSettingsTab; }
    bool isSettingsTab() const { return isSettingsTab_; }

private:
    bool isSettingsTab_ = false;
};

class ScanningTopView : public FlatFillView {
    Q_OBJECT
public:
    explicit ScanningTopView(QWidget* parent = nullptr);
    QColor fillColor() const override;
};

class Heading : public FlatFillView {
    Q_OBJECT
public:
    explicit Heading(QWidget* parent = nullptr);
    QColor fillColor() const override;

    // How a Heading learns whether a side-bar page has been chosen yet (the
    // main window installs one reading its page selection). Without one, no
    // page counts as chosen.
    static void setPageChosenQuery(std::function<bool()> query);
};

}  // namespace controls
