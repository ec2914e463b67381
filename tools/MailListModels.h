#pragma once
// The table models of the mail attachments panel over the cleaner's model:
// the kinds and the items shown, each in three columns ("MainCell",
// "SizeCell", "buttonCell"; an items row's reveal and open buttons are drawn
// in its "MainCell"). A click on a check box goes to the owner with the state
// the click left. Main thread only.
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <functional>

#include "MailAttachments.h"

namespace ostrelle {

class MailCleaner;
class MailKindsModel;
class MailItemsModel;

struct MailModels {
    MailKindsModel* kinds = nullptr;
    MailItemsModel* items = nullptr;
};
// The two lists' models over the cleaner's lists, owned by the cleaner: their
// check boxes tell it their clicks, and its reloads reach them.
MailModels makeMailModels(MailCleaner& cleaner);

class MailKindsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MainCell = 0, SizeCell = 1, ButtonCell = 2 };
    MailKindsModel(const MailAttachments& mail, std::function<void(int row, CheckState produced)> checkButton,
                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reload();

private:
    const MailAttachments& mail_;
    std::function<void(int, CheckState)> checkButton_;
};

class MailItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MainCell = 0, SizeCell = 1, ButtonCell = 2 };
    MailItemsModel(const MailAttachments& mail, std::function<void(int row, bool checked)> checkButtonItems,
                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reload();
    void marksChanged();

    // The row image: the picture itself for a kind whose name says pictures
    // (when a kinds row is selected), else the desktop's icon of the file.
    QIcon iconForPath(const std::string& path) const;

private:
    const MailAttachments& mail_;
    std::function<void(int, bool)> checkButtonItems_;
    mutable QHash<QString, QIcon> pictures_;
};

}  // namespace ostrelle
