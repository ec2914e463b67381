/*
 * Passes every role straight through except controls::kCellObjectValueRole, for which it builds
 * the value the list cells draw from the list model's other roles. The description column becomes
 * a ListCellItem holding the text, the path and native path when a path is present, and an icon
 * loaded by name from imagesFolder_. The size column becomes a one-element list of its display
 * value. extKindIcon separately picks the kind's picture: the file's desktop icon when a path is
 * given, else the named image.
 */
#include "ExtListCells.h"

#include "ExtListModel.h"
#include "Images.h"
#include "ListCells.h"

namespace ostrelle {

ExtListCells::ExtListCells(QAbstractItemModel* list, std::filesystem::path imagesFolder, QObject* parent)
    : QIdentityProxyModel(parent), imagesFolder_(std::move(imagesFolder)) {
    setSourceModel(list);
}

QVariant ExtListCells::data(const QModelIndex& index, int role) const {
    if (role != controls::kCellObjectValueRole) return QIdentityProxyModel::data(index, role);
    switch (index.column()) {
        case ExtListModel::DescriptionColumn: {
            // Rows without a display value give no cell value.
            if (!index.data(Qt::DisplayRole).isValid()) return {};
            controls::ListCellItem cell;
            cell.description = index.data(Qt::DisplayRole).toString();
            const QVariant path = index.data(ExtListModel::PathRole);
            if (path.isValid()) {
                cell.path = path.toString();
                // The native path is read only when the path role is present.
                cell.nativePath = index.data(ExtListModel::NativePathRole).toByteArray();
            }
            const QString iconName = index.data(ExtListModel::IconNameRole).toString();
            if (!iconName.isEmpty()) cell.icon = QIcon(platform::imageNamedIn(imagesFolder_, iconName.toStdString()));
            return QVariant::fromValue(cell);
        }
        case ExtListModel::SizeColumn: {
            const QVariant size = index.data(Qt::DisplayRole);
            // An invalid size gives no value rather than a list holding an invalid entry.
            return size.isValid() ? QVariant(QVariantList{size}) : QVariant();
        }
        default:
            return QIdentityProxyModel::data(index, role);
    }
}

QIcon extKindIcon(const QString& path, const QString& iconName, const std::filesystem::path& imagesFolder) {
    // A path wins over an icon name; with neither, the icon is null.
    if (!path.isEmpty()) return controls::workspaceIconForFile(path);
    if (!iconName.isEmpty()) return QIcon(platform::imageNamedIn(imagesFolder, iconName.toStdString()));
    return {};
}

}  // namespace ostrelle
