#pragma once
// What a clean left in place, entry by entry: the list the result page's
// "Left in place" note opens, in a window of its own the user may resize
// (it opens tall enough for a dozen entries). A row per category, and under
// it each entry left with why. The keyboard reaches the list and its Close
// (the control it is on wears the focus mark) and Escape closes it, as Close
// does. Owned by the System Scan page; main thread only.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTreeWidget;

namespace ostrelle {

class TitledButton;

// One category's part of what a clean left.
struct LeftInPlace {
    QString category;
    // Each distinct reason something was left, in order.
    QStringList reasons;
    // Each entry left and why, in order (the first engine::kEntriesListed).
    QList<QPair<QString, QString>> entries;
    // How many entries it left, as its row on the page counts them (0: as
    // many as listed), and how many of them are not listed.
    quint64 count = 0;
    quint64 more = 0;
    // Why a store of it could not be read, each distinct reason, in order.
    QStringList notRead{};
};

class LeftInPlaceList final : public QWidget {
    Q_OBJECT
public:
    // A window over `parent`'s window.
    explicit LeftInPlaceList(QWidget* parent = nullptr);
    // Entries the window shows at once as it opens, besides a category's
    // heading and its "and N more".
    static constexpr int kEntriesShownAtOpening = 12;
    // Shows the window, centred over `over` the first time (afterwards where
    // the user left it, at the size the user gave it), the list having the
    // keyboard.
    void open(const QWidget* over);

    // A heading per category with the count its row shows, each entry listed
    // under it, then "and N more" for those not listed. Reasons are shown
    // whole, wrapped (a path after any "/"), never cut.
    void setContents(const QList<LeftInPlace>& left);
    // The line told after the entries listed of `more` entries not listed.
    static QString moreText(quint64 more);
    QTreeWidget* list() const { return list_; }

signals:
    // Its Close button.
    void closeAsked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layOut();
    bool placed_ = false;
    QLabel* title_ = nullptr;
    QTreeWidget* list_ = nullptr;
    TitledButton* close_ = nullptr;
};

}  // namespace ostrelle
