#pragma once
// The startup items table's look: binds a table to the startup items model,
// draws its rows (white, or framed in light blue when selected; the item's
// icon at 16 points; the location as much of its path as fits, its file name
// whole) and sizes its columns to what they show. A tick selects its row.
// Keeps the table and the model without owning them. Main thread only.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "StartupItemsModel.h"

class QFontMetrics;
class QTableView;

namespace ostrelle {

// A location as the table shows it in `width` points: whole when it fits,
// else its file name whole after its folders cut in their middle (only a
// name that does not fit alone is cut itself), keeping the folders where it
// parts from `neighbours`, the other locations it must be told apart from.
QString elidedLocation(const QString& path, const QFontMetrics& metrics, int width,
                       const QStringList& neighbours = {});

class TableViewStartupIssuesDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;

    explicit TableViewStartupIssuesDelegate(QObject* parent = nullptr);

    // The rows shown; set before the table.
    void setModel(StartupItemsModel* model);
    StartupItemsModel* model() const { return model_; }
    // The table is given the model, this row painter and row height.
    void setTableView(QTableView* table);
    QTableView* tableView() const;

    // Row `row`'s location as its cell shows it in `width` points: two rows
    // of one file name in different folders each keep a folder of their own.
    QString shownLocation(int row, const QFontMetrics& metrics, int width) const;

private:
    void fitColumns();
    QPointer<StartupItemsModel> model_;
    QPointer<QTableView> tableView_;
};

}  // namespace ostrelle
