#pragma once
// Keeps a resizable window's least size at what every one of its pages needs
// whole. Qt gives a window the least size of its layout, which counts a
// wrapped text at the height it takes at its preferred width; dragged in to
// that size, the window gives the text less width, so more lines, than that
// height holds, and the text runs over what lies below it. The kept least
// size is the layout's least width and, at that width, the height the layout
// needs with its wrapped texts (every page of a TabView counted), taken again
// whenever the window's contents change. A window of fixed size is left
// alone. Main thread only.
#include <QObject>

class QWidget;

namespace toolkit {

class LeastSizeKeeper : public QObject {
    Q_OBJECT
public:
    // Starts keeping `window`'s least size; the keeper lives as long as the
    // window (its child).
    static void keep(QWidget* window);

    // The least size `window`'s layout can hold its contents whole in.
    static QSize leastWholeSize(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LeastSizeKeeper(QWidget* window);
    void update();

    QWidget* window_;
};

}  // namespace toolkit
