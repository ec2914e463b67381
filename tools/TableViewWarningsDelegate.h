#pragma once
// The warnings table's look: binds a table to the warnings model and builds
// each row as a 16-point icon and a clickable title with the figure in blue
// or, past its threshold, orange; the selected row is framed in light blue.
// A row's click selects the row and is told by rowClicked. Keeps the table
// and the model without owning them. Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <vector>

#include "WarningsModel.h"

class QTableView;

namespace controls {
class ViewTransparent;
}

namespace ostrelle {

class TableViewWarningsDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 33;

    explicit TableViewWarningsDelegate(QObject* parent = nullptr);

    // The rows shown; set before the table.
    void setModel(WarningsModel* model);
    WarningsModel* model() const { return model_; }
    // The table is given the model, this row painter and row height; every
    // reload of the model builds the rows' icons and buttons anew.
    void setTableView(QTableView* table);
    QTableView* tableView() const;
    // Where the rows' icons are found by name.
    void setImagesFolder(const std::filesystem::path& folder) { imagesFolder_ = folder; }
    // The overlay that gates the row buttons' hand cursor (the hidden one).
    void setViewTransparent(controls::ViewTransparent* overlay) { overlay_ = overlay; }

    // The cell the table shows for `row` (null before it is built).
    QWidget* cellView(int row) const;
    // The row of a row button, or -1.
    int rowForView(const QObject* view) const;
    // A row button's click: selects its row alone, then tells the click.
    void tableViewWarningsButtonClicked(int row);

signals:
    void rowClicked(int row);

private:
    void buildRows();
    void buildRow(int row);

    QPointer<WarningsModel> model_;
    QPointer<QTableView> tableView_;
    std::filesystem::path imagesFolder_;
    // Each row's cell while the table shows it.
    std::vector<QPointer<QWidget>> cells_;
    controls::ViewTransparent* overlay_ = nullptr;
};

}  // namespace ostrelle
