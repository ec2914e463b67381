/*
 * Presents a DuplicateList as a two-level Qt tree: group rows at the top with internal id 0, and
 * member rows below them whose internal id is their group's id. Every lookup goes through groupOf,
 * which finds a group by row or by id. The outline's view of the list stays current through
 * insert, layout, data and reset signals. While zeroOutlineView_ is set, the model reports no rows
 * and changes go to the list without row signals. Marks flow from clicks in setData to
 * DuplicateList::setMark, then back out through dataChanged and marksChanged.
 */
#include "DuplicatesModel.h"

#include <QSize>

#include <unordered_map>

#include "DisplayName.h"

namespace pellowin {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
// A file's name or path as the outline shows it.
QString shown(const std::string& name) { return platform::displayNameText(name); }

}  // namespace

DuplicatesModel::DuplicatesModel(QObject* parent) : QAbstractItemModel(parent) {}

// A group with no members shows its description alone; with 2 members it reads "name  (2 found)",
// with two spaces before the bracket.
QString DuplicatesModel::groupTitle(const DuplicateGroup& group) {
    if (group.children.empty()) return shown(group.description);
    return QStringLiteral("%1  (%2 found)").arg(shown(group.description)).arg(group.children.size());
}

// Resolves any index to its group. A group row is found by its row, a member row by the group id
// it carries. Null when the index is invalid or its row or id no longer exists.
const DuplicateGroup* DuplicatesModel::groupOf(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    if (index.internalId() == 0) {
        if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= list_.size()) return nullptr;
        return &list_.group(static_cast<std::size_t>(index.row()));
    }
    // rowOfGroup answers a negative row when no group has this id, which gives null here.
    const long row = list_.rowOfGroup(index.internalId());
    return row < 0 ? nullptr : &list_.group(static_cast<std::size_t>(row));
}

QModelIndex DuplicatesModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    if (!parent.isValid()) {
        // Top-level rows vanish while the zero outline view is set, matching rowCount.
        if (zeroOutlineView_ || static_cast<std::size_t>(row) >= list_.size()) return {};
        return createIndex(row, column, quintptr(0));
    }
    // Only group rows may be parents, so the tree never goes deeper than two levels.
    if (parent.internalId() != 0) return {};
    const DuplicateGroup* group = groupOf(parent);
    if (group == nullptr || static_cast<std::size_t>(row) >= group->children.size()) return {};
    // A member's internal id is its group's id, not a row, so the id survives a reordering of
    // groups; a group id of 0 would make its members read as group rows.
    return createIndex(row, column, quintptr(group->id));
}

QModelIndex DuplicatesModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    // The group is looked up by id, so the answer is its current row even after a sort.
    const long row = list_.rowOfGroup(child.internalId());
    if (row < 0 || zeroOutlineView_) return {};
    return createIndex(static_cast<int>(row), 0, quintptr(0));
}

int DuplicatesModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return zeroOutlineView_ ? 0 : static_cast<int>(list_.size());
    // Only column 0 of a group row has children, as tree views expect.
    if (parent.column() != 0 || parent.internalId() != 0) return 0;
    const DuplicateGroup* group = groupOf(parent);
    return group ? static_cast<int>(group->children.size()) : 0;
}

int DuplicatesModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant DuplicatesModel::data(const QModelIndex& index, int role) const {
    const DuplicateGroup* group = groupOf(index);
    if (group == nullptr) return {};
    const bool isGroup = index.internalId() == 0;
    const DuplicateMember* member = nullptr;
    if (!isGroup) {
        // A member row past the group's current member count gives nothing instead of reading
        // beyond the vector.
        if (static_cast<std::size_t>(index.row()) >= group->children.size()) return {};
        member = &group->children[static_cast<std::size_t>(index.row())];
    }
    switch (role) {
        // The custom roles and the size hint are answered the same for every column; only the
        // column switch below depends on the column.
        case Qt::SizeHintRole:
            // Rows tall enough for the group names' bold face, with a little air.
            return QSize(0, kRowHeight);
        case IsRootItemRole:
            return isGroup;
        case PathRole:
            return shown(isGroup ? group->path : member->path);
        case NativePathRole:
            return QByteArray::fromStdString(isGroup ? group->path : member->path);
        case DescriptionRole:
            return isGroup ? QVariant(shown(group->description)) : QVariant();
        case NumberOfChildrenRole:
            return isGroup && !group->children.empty() ? QVariant(static_cast<int>(group->children.size()))
                                                      : QVariant();
        case SizeStringRole:
            return qs(isGroup ? group->sizeString : member->sizeString);
        case SizeRole:
            return QVariant::fromValue<qulonglong>(isGroup ? group->size : member->size);
        case BoldRole:
            return isGroup;
        default:
            break;
    }
    switch (index.column()) {
        case DescriptionColumn:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return isGroup ? groupTitle(*group) : shown(member->path);
            return {};
        case SizeColumn:
            if (role == Qt::DisplayRole) return qs(isGroup ? group->sizeString : member->sizeString);
            return {};
        case MarkColumn:
            if (role == Qt::CheckStateRole) {
                // A group shows DuplicateList::shownGroupMark and a member shows its own mark. A
                // value of 1 is checked, 0 is unchecked and any other value is partially checked.
                const int mark = isGroup ? DuplicateList::shownGroupMark(*group) : member->mark;
                if (mark == 1) return Qt::Checked;
                return mark == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
            }
            return {};
        case DisclosureColumn:
            return {};
        default:
            // Columns past the known ones show "-" as their text.
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("-")) : QVariant();
    }
}

bool DuplicatesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check state of the mark column can be written; everything else is refused.
    if (role != Qt::CheckStateRole || index.column() != MarkColumn) return false;
    const DuplicateGroup* group = groupOf(index);
    if (group == nullptr) return false;
    // On and mixed both mean "mark".
    const bool flag = value.toInt() != Qt::Unchecked;
    // The group's row is found again by id because a member index's row is its place inside the
    // group, not the group's row.
    const std::size_t row = static_cast<std::size_t>(list_.rowOfGroup(group->id));
    const bool isGroup = index.internalId() == 0;
    // A member of -1 asks setMark to mark the whole group; otherwise only the clicked member is
    // marked.
    list_.setMark(row, isGroup ? -1 : index.row(), flag);
    // The group box and every member box are redrawn, whichever of them was clicked.
    const QModelIndex groupIndex = createIndex(static_cast<int>(row), MarkColumn, quintptr(0));
    emit dataChanged(groupIndex, groupIndex, {Qt::CheckStateRole});
    if (!group->children.empty())
        emit dataChanged(createIndex(0, MarkColumn, quintptr(group->id)),
                         createIndex(static_cast<int>(group->children.size()) - 1, MarkColumn, quintptr(group->id)),
                         {Qt::CheckStateRole});
    emit marksChanged();
    return true;
}

Qt::ItemFlags DuplicatesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    switch (index.column()) {
        case MarkColumn:
            // Only the mark column can be checked; description cells are enabled but cannot be
            // selected.
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        case DescriptionColumn:
            return Qt::ItemIsEnabled;
        default:
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
}

QVariant DuplicatesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case DescriptionColumn:
            return QStringLiteral("Description");
        case SizeColumn:
            return QStringLiteral("Size");
        case MarkColumn:
            return QStringLiteral("Mark");
        default:
            return QString();
    }
}

void DuplicatesModel::addFound(const std::vector<DuplicateFound>& found, bool duplicatesSelected) {
    // An empty batch emits nothing and skips the sort.
    if (found.empty()) return;
    for (const DuplicateFound& one : found) {
        // The view has no rows then, so the add needs no insert signals.
        if (zeroOutlineView_) {
            list_.add(one, duplicatesSelected);
            continue;
        }
        // Where the row will go is known before the add: a new group goes last,
        // a new member last in its group.
        const long existing = list_.rowOfDigest(one.md5);
        if (existing < 0) {
            // With 5 groups listed, a new digest becomes group row 5.
            const int row = static_cast<int>(list_.size());
            beginInsertRows({}, row, row);
            list_.add(one, duplicatesSelected);
            endInsertRows();
        } else {
            const DuplicateGroup& group = list_.group(static_cast<std::size_t>(existing));
            // A group with 2 members takes the new one as member row 2 under that group's index.
            const int member = static_cast<int>(group.children.size());
            beginInsertRows(createIndex(static_cast<int>(existing), 0, quintptr(0)), member, member);
            list_.add(one, duplicatesSelected);
            endInsertRows();
            const QModelIndex changed = createIndex(static_cast<int>(existing), 0, quintptr(0));
            // The whole group row is refreshed because its title carries the member count.
            emit dataChanged(changed, changed.siblingAtColumn(ColumnCount - 1));
        }
    }
    // One sort after the whole batch, not one per file.
    sortKeepingIndexes();
}

void DuplicatesModel::sortKeepingIndexes() {
    if (zeroOutlineView_) {
        list_.sortArrayAccordingToSize();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are what views and selections hold; each group index is tied to its
    // group's id before the sort and moved to that group's new row after it.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint64_t> ids;
    ids.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        const bool top = index.internalId() == 0 && static_cast<std::size_t>(index.row()) < list_.size();
        // Id 0 marks an entry to leave as it is: a member index, or a top-level index already past
        // the end of the list.
        ids.push_back(top ? list_.group(static_cast<std::size_t>(index.row())).id : 0);
    }
    list_.sortArrayAccordingToSize();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QModelIndex& index = before[i];
        // Member rows are keyed by their group's id, so only group rows move.
        if (index.internalId() != 0 || ids[static_cast<std::size_t>(i)] == 0) {
            after.push_back(index);
            continue;
        }
        const long row = list_.rowOfGroup(ids[static_cast<std::size_t>(i)]);
        after.push_back(createIndex(static_cast<int>(row), index.column(), quintptr(0)));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A reset makes views drop every index they hold before the list is emptied.
void DuplicatesModel::clear() {
    beginResetModel();
    list_.clear();
    endResetModel();
}

// Setting the value already in force does nothing; a change resets the model so views read the new
// row counts.
void DuplicatesModel::setZeroOutlineView(bool zero) {
    if (zero == zeroOutlineView_) return;
    beginResetModel();
    zeroOutlineView_ = zero;
    endResetModel();
}

void DuplicatesModel::marksReset() {
    // The mark column of every group row is redrawn first, then each group's member range; groups
    // without members are skipped.
    if (zeroOutlineView_ || list_.empty()) return;
    const int last = static_cast<int>(list_.size()) - 1;
    emit dataChanged(createIndex(0, MarkColumn, quintptr(0)), createIndex(last, MarkColumn, quintptr(0)),
                     {Qt::CheckStateRole});
    for (const DuplicateGroup& group : list_.groups()) {
        if (group.children.empty()) continue;
        emit dataChanged(createIndex(0, MarkColumn, quintptr(group.id)),
                         createIndex(static_cast<int>(group.children.size()) - 1, MarkColumn, quintptr(group.id)),
                         {Qt::CheckStateRole});
    }
}

void DuplicatesModel::reload() {
    // An empty reset makes views read everything again from a list that changed without signals.
    beginResetModel();
    endResetModel();
}

}  // namespace pellowin
