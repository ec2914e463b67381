#pragma once
// The startup items table: a model over the login-item entries with the
// columns "Remove from Startup" (tick, icon, name), "Publisher" and
// "Location". A row's tick is always drawn from its entry's mark, so rows
// shown again after scrolling or a reload keep their ticks. Ticking a row
// selects it and tells the change by markChanged. Main thread only.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include "StartupItems.h"

class QFontMetrics;
class QTableView;

namespace ostrelle {

// A location as the table shows it in `width` points: whole when it fits,
// else its file name whole after its folders cut in their middle (only a
// name that does not fit alone is cut itself), keeping the folders where it
// parts from `neighbours`, the other locations it must be told apart from.
QString elidedLocation(const QString& path, const QFontMetrics& metrics, int width,
                       const QStringList& neighbours = {});

class TableViewStartupIssuesDelegate : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;
    enum Column { RemoveFromStartup = 0, Publisher = 1, Location = 2 };

    explicit TableViewStartupIssuesDelegate(QObject* parent = nullptr);

    void setTableView(QTableView* table);
    QTableView* tableView() const;
    void setArray(StartupItemList* array);
    StartupItemList* array() const { return array_; }

    void reloadData();
    // Row `row`'s location as its cell shows it in `width` points: two rows
    // of one file name in different folders each keep a folder of their own.
    QString shownLocation(int row, const QFontMetrics& metrics, int width) const;
    // A tick of `row` as the user's click gives it.
    void tableViewStartupIssuesCheckBoxClicked(int row, bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A tick changed the mark of `row`'s entry.
    void markChanged(int row);

private:
    void fitColumns();
    QPointer<QTableView> tableView_;
    StartupItemList* array_ = nullptr;
};

}  // namespace ostrelle
