#pragma once
// The drive table's model: one row per drive followed by one per volume of
// that drive, the row's record found by its "Volume and Drive Index", then
// one row per disk that is not offered (it holds the running system or an
// active swap area, or is read-only), which cannot be selected. While the
// list is being rebuilt the table reports no rows. Main thread only.
#include <QAbstractTableModel>

#include "DriveDiscovery.h"
#include "WipeLog.h"

namespace dravelin {

class DriveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DriveTableModel(QObject* parent = nullptr);

    void setDriveList(DriveList list);
    const DriveList& driveList() const { return list_; }
    void setZeroTableViewDrivesList(bool zero);
    bool zeroTableViewDrivesList() const { return zero_; }

    RecordPtr record(int row) const;
    // The disk not offered at `row`, or null.
    const LeftOutMedium* leftOut(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DriveList list_;
    bool zero_ = true;
};

class WipeLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ErrorImageRole = Qt::UserRole + 1;
    explicit WipeLogModel(QObject* parent = nullptr);

    void append(const WipeLogEntry& entry);
    void clear();
    const std::vector<WipeLogEntry>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<WipeLogEntry> entries_;
};

}  // namespace dravelin
