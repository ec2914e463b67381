#pragma once
// The extension lists as their cells draw them: over one of the extensions
// manager's list models, each row's description and size as the cells'
// object values, a kind's picture found by its name among the program's
// images. Everything else is the list model's own. Main thread only.
#include <QIcon>
#include <QIdentityProxyModel>

#include <filesystem>

namespace ostrelle {

class ExtListCells : public QIdentityProxyModel {
    Q_OBJECT
public:
    ExtListCells(QAbstractItemModel* list, std::filesystem::path imagesFolder, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::filesystem::path imagesFolder_;
};

// The picture over the add-on list of a kind: the desktop's icon of its
// application, else its own picture by name, else none.
QIcon extKindIcon(const QString& path, const QString& iconName, const std::filesystem::path& imagesFolder);

}  // namespace ostrelle
