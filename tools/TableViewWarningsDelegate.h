#pragma once
// The warnings table: a one-column model over the warnings list, whose rows
// are drawn as a 16-point icon and a clickable title with the figure in blue
// or, past its threshold, orange. The selected row is framed in light blue.
// It keeps the table and the list without owning them. Main thread only.
#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>

#include <functional>

#include "WarningEntry.h"

namespace controls {
class ViewTransparent;
}

namespace ostrelle {

class TableViewWarningsDelegate : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 33;

    explicit TableViewWarningsDelegate(QObject* parent = nullptr);

    // The table is given this model, its row painter and row height.
    void setTableView(QTableView* table);
    QTableView* tableView() const { return tableView_; }
    void setArray(WarningList* array);
    WarningList* array() const { return array_; }
    // The overlay that gates the row buttons' hand cursor (the hidden one).
    void setViewTransparent(controls::ViewTransparent* overlay) { overlay_ = overlay; }
    // Where a row's click goes after its row is selected (the controller).
    void setButtonAction(std::function<void(QObject* sender)> action) { action_ = std::move(action); }

    // Reloads every row and builds the rows' icons and buttons anew.
    void reloadData();
    // The row of a row button, or -1.
    int rowForView(const QObject* view) const;
    // A row button's click: selects its row alone, then passes the click on.
    void tableViewWarningsButtonClicked(QObject* sender);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void buildRow(int row);

    QPointer<QTableView> tableView_;
    WarningList* array_ = nullptr;
    controls::ViewTransparent* overlay_ = nullptr;
    std::function<void(QObject*)> action_;
};

}  // namespace ostrelle
