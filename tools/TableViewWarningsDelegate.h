#pragma once
// The warnings table: a one-column model over the warnings list, whose rows
// are drawn as a 16-point icon and a clickable title with the figure in blue
// or, past its threshold, orange. The selected row is framed in light blue.
// It keeps the table and the list without owning them; a row's click
// selects the row and is told by rowClicked. Main thread only.
#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "WarningEntry.h"

class QTableView;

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
    QTableView* tableView() const;
    void setArray(WarningList* array);
    WarningList* array() const { return array_; }
    // The overlay that gates the row buttons' hand cursor (the hidden one).
    void setViewTransparent(controls::ViewTransparent* overlay) { overlay_ = overlay; }

    // Reloads every row and builds the rows' icons and buttons anew.
    void reloadData();
    // The cell the table shows for `row` (null before it is built).
    QWidget* cellView(int row) const;
    // The row of a row button, or -1.
    int rowForView(const QObject* view) const;
    // A row button's click: selects its row alone, then tells the click.
    void tableViewWarningsButtonClicked(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void rowClicked(int row);

private:
    void buildRow(int row);

    QPointer<QTableView> tableView_;
    WarningList* array_ = nullptr;
    // Each row's cell while the table shows it.
    std::vector<QPointer<QWidget>> cells_;
    controls::ViewTransparent* overlay_ = nullptr;
};

}  // namespace ostrelle
