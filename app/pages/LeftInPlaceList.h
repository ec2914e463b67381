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
    // Each entry left and why, in order.
    QList<QPair<QString, QString>> entries;
};

class LeftInPlaceList final : public QWidget {
    Q_OBJECT
public:
    explicit LeftInPlaceList(QWidget* parent = nullptr);

    void setContents(const QList<LeftInPlace>& left);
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
