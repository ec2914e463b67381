#pragma once
// The warnings list as a one-column table model: a row a warning, its title
// ("<name>:  <figure><unit>") as its text. The list is kept by the system
// tools; the warnings table's delegate builds each row's icon and button from
// the row's entry. Main thread only.
#include <QAbstractTableModel>

#include "WarningEntry.h"

namespace ostrelle {

class WarningsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WarningsModel(QObject* parent = nullptr);

    void setArray(WarningList* array);
    WarningList* array() const { return array_; }
    // The entry of `row`, or null.
    const WarningEntry* entry(int row) const;

    // Every row anew: the views build their rows again.
    void reloadData();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    WarningList* array_ = nullptr;
};

}  // namespace ostrelle
