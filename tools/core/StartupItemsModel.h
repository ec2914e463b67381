#pragma once
// The startup items as a table model with the columns "Remove from Startup"
// (tick, icon, name), "Publisher" and "Location". A row's tick is always
// read from its entry's mark, so rows shown again after scrolling or a
// reload keep their ticks; a tick the user gives marks the entry and is told
// by markChanged. The icon is the item's own image as found (the table's
// delegate fits it to the row). Main thread only.
#include <QAbstractTableModel>

#include "StartupItems.h"

namespace ostrelle {

class StartupItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { RemoveFromStartup = 0, Publisher = 1, Location = 2 };

    explicit StartupItemsModel(QObject* parent = nullptr);

    void setArray(StartupItemList* array);
    StartupItemList* array() const { return array_; }

    void reloadData();
    // A tick of `row` as the user's click gives it.
    void tableViewStartupIssuesCheckBoxClicked(int row, bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The name column's decoration is the item's QImage (none without one).
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A tick changed the mark of `row`'s entry.
    void markChanged(int row);

private:
    StartupItemList* array_ = nullptr;
};

}  // namespace ostrelle
