#pragma once
// What a clean left in place, entry by entry: the list the result page's
// "Left in place" note opens over the result area. A row per category, and
// under it each entry left with why. Owned by the System Scan page; main
// thread only.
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
    // Each distinct reason, in order.
    QStringList reasons;
    // Each entry left and why, in order (the first engine::kEntriesListed).
    QList<QPair<QString, QString>> entries;
    // How many entries it left, as its row on the page counts them (0: as
    // many as listed), and how many of them are not listed.
    quint64 count = 0;
    quint64 more = 0;
};

class LeftInPlaceList final : public QWidget {
    Q_OBJECT
public:
    explicit LeftInPlaceList(QWidget* parent = nullptr);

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

private:
    QLabel* title_ = nullptr;
    QTreeWidget* list_ = nullptr;
    TitledButton* close_ = nullptr;
};

}  // namespace ostrelle
