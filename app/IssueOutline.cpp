// The issue outline's rows, marks, help text and totals (IssueOutline.h).
// Main thread only.
#include "IssueOutline.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>
#include <utility>
#include <vector>

#include "ColouredText.h"
#include "IssueMarks.h"
#include "ListCells.h"
#include "MainWindow.h"
#include "ScanItem.h"
#include "TreeReading.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistValue;
namespace key = engine::scanitem;

namespace {

constexpr int kIssueColumn = 0;
constexpr int kMarkColumn = 1;
// The node's index path (root, child, grandchild) kept on each row.
constexpr int kNodePathRole = Qt::UserRole + 1;
// False on a row whose node found nothing: its box is unchecked and disabled.
constexpr int kMarkEnabledRole = Qt::UserRole + 2;

const char* const kGeneralHelpText =
    "Ostrelle has found all the errors that are affecting your Mac, as listed on the left side. It\u2019s "
    "recommended to select all the errors and repair them, however you can also select and clean as per "
    "your preference.";

// The mark column: a check box drawn disabled on rows whose node found nothing.
// The box gets a frame of its own in every state: the style's own outline is
// too faint on a white row to show an unticked box at all.
class MarkCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) return;
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(opt.state & QStyle::State_Enabled ? kFrame : kFrameDisabled, 1));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
        if (!index.data(kMarkEnabledRole).toBool()) option->state &= ~QStyle::State_Enabled;
    }

private:
    static inline const QColor kFrame{96, 104, 112};
    static inline const QColor kFrameDisabled{150, 156, 162};
};

Qt::CheckState checkStateFor(int mark) {
    if (mark == issuemarks::kMarkMixed) return Qt::PartiallyChecked;
    return mark == issuemarks::kMarkOn ? Qt::Checked : Qt::Unchecked;
}

std::uint64_t nodeCount(const PlistValue& node) {
    const PlistValue* count = node.find(key::kCount);
    return count ? std::uint64_t(count->toInt()) : 0;
}

QList<QVariant> pathVariant(const std::vector<int>& path) {
    QList<QVariant> list;
    for (int index : path) list.push_back(index);
    return list;
}

std::vector<int> pathOf(const QTreeWidgetItem* item) {
    std::vector<int> path;
    for (const QVariant& index : item->data(kIssueColumn, kNodePathRole).toList()) path.push_back(index.toInt());
    return path;
}

}  // namespace

IssueOutline::IssueOutline(Needs needs) : n_(std::move(needs)) {}

void IssueOutline::reloadRows() {
    QTreeWidget* outline = n_.window->scanResultPage().issueOutline();
    const PlistArray& tree = n_.tree.nodes();
    // A root a stop let the scan count in part is marked as its row on the
    // scan page and the side bar mark it.
    const TreeReading reading(tree);
    syncing_ = true;
    // Writes one level of rows: `rowAt(i)` / `rowCount()` / `addRow()` /
    // `dropRow(i)` give the level's rows, the nodes come from `nodes`.
    struct Level {
        QTreeWidget* outline;
        QTreeWidgetItem* parent;
        int count() const { return parent ? parent->childCount() : outline->topLevelItemCount(); }
        QTreeWidgetItem* at(int i) const { return parent ? parent->child(i) : outline->topLevelItem(i); }
        QTreeWidgetItem* add() const {
            return parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline);
        }
        void drop(int i) const { delete at(i); }
    };
    // Whether the root at the start of `path` was counted to its end: below a
    // root the scan skipped or cut short, a node that found nothing was
    // never asked, and says so instead of showing an all-clear 0. (A root a
    // stop cut short after it found something is done: its own count is
    // what it found.)
    const auto rootCounted = [&](const std::vector<int>& path) {
        if (path.empty() || std::size_t(path.front()) >= tree.size()) return true;
        const PlistValue& root = tree[std::size_t(path.front())];
        const PlistValue* done = root.find(key::kScanDone);
        if (!done || !done->toBool()) return false;
        const PlistValue* cut = root.find(key::kCountCutShort);
        return path.size() == 1 || !cut || cut->isNull() || !cut->toBool();
    };
    std::function<void(const Level&, const PlistArray*, std::vector<int>&)> fill;
    fill = [&](const Level& level, const PlistArray* nodes, std::vector<int>& path) {
        const int wanted = nodes && path.size() < 3 ? int(nodes->size()) : 0;
        while (level.count() > wanted) level.drop(level.count() - 1);
        for (int i = 0; i < wanted; ++i) {
            QTreeWidgetItem* row = i < level.count() ? level.at(i) : level.add();
            const PlistValue& node = (*nodes)[std::size_t(i)];
            path.push_back(i);

            controls::OutlineCellItem cell;
            const QString description = QString::fromStdString(engine::itemDescription(node).value_or(""));
            cell.description = description;
            if (const PlistValue* dictionary = node.find(key::kDescriptionDictionary)) {
                if (const PlistValue* icon = dictionary->find(key::kIcon); icon && icon->isString())
                    cell.descriptionIcon = QIcon(n_.image(icon->toString()));
                if (const PlistValue* where = dictionary->find(key::kPath); where && where->isString())
                    cell.path = QString::fromStdString(where->toString());
            }
            if (const PlistValue* icon = node.find(key::kIcon); icon && icon->isString())
                cell.icon = QIcon(n_.image(icon->toString()));
            cell.isRootItem = node.contains(key::kIsRootItem);
            cell.count = (long long)nodeCount(node);
            cell.skipped = nodeCount(node) == 0 && !rootCounted(path);
            cell.partlyCounted = path.size() == 1 && reading.category(path.front()).partlyCounted();
            if (const PlistValue* why = node.find(key::kNotRead); why && why->isString())
                cell.notRead = QString::fromStdString(why->toString());
            const std::string below = engine::itemChildren(node) ? engine::whyNotRead(node) : std::string();
            cell.partlyUnread = !below.empty();
            row->setData(kIssueColumn, controls::kCellObjectValueRole, QVariant::fromValue(cell));
            row->setData(kIssueColumn, Qt::DisplayRole, description);
            row->setData(kIssueColumn, kNodePathRole, pathVariant(path));
            const QString tip =
                !cell.notRead.isEmpty() ? QStringLiteral("%1: could not be read: %2").arg(description, cell.notRead)
                : cell.partlyUnread
                    ? QStringLiteral("%1: not all read: %2").arg(description, QString::fromStdString(below))
                : cell.partlyCounted
                    ? QStringLiteral("%1: partly counted: its count was stopped before it had counted all of it")
                          .arg(description)
                    : description;
            for (int column : {kIssueColumn, kMarkColumn}) row->setToolTip(column, tip);

            const bool found = nodeCount(node) != 0;
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (found) flags |= Qt::ItemIsUserCheckable;
            row->setFlags(flags);
            row->setData(kMarkColumn, kMarkEnabledRole, found);
            row->setCheckState(kMarkColumn, found ? checkStateFor(issuemarks::displayedMark(node)) : Qt::Unchecked);

            fill(Level{level.outline, row}, engine::itemChildren(node), path);
            path.pop_back();
        }
    };
    std::vector<int> path;
    fill(Level{outline, nullptr}, &tree, path);
    syncing_ = false;
}

void IssueOutline::setMark(const std::vector<int>& path, int value) { n_.tree.mark(path, value); }

void IssueOutline::selectionDidChange() {
    MainWindow& w = *n_.window;
    QString text = QString::fromUtf8(kGeneralHelpText);
    const QList<QTreeWidgetItem*> selected = w.scanResultPage().issueOutline()->selectedItems();
    if (!selected.isEmpty()) {
        const std::vector<int> path = pathOf(selected.front());
        if (const PlistValue* node = n_.tree.node(path))
            if (const PlistValue* info = node->find(key::kInfoDescription); info && info->isString())
                text = QString::fromStdString(info->toString());
    }
    w.scanResultPage().setDescription(text);
}

void IssueOutline::reflectMarks() { n_.tree.reflectMarks(); }

void IssueOutline::showTotals() {
    const issuemarks::SelectionTotals totals = issuemarks::selectionTotals(n_.tree.nodes());
    MainWindow& w = *n_.window;
    w.scanResultPage().setTotals(QStringLiteral("%1 Issues Selected to Repair"), totals.issues(),
                                 QStringLiteral("%1 Junk Files Selected to Clean"), totals.junk);
}

void IssueOutline::setUp() {
    MainWindow& w = *n_.window;
    QTreeWidget* outline = w.scanResultPage().issueOutline();
    outline->setColumnCount(2);
    outline->setItemDelegateForColumn(kMarkColumn, new MarkCellDelegate(outline));
    outline->setExpandsOnDoubleClick(true);
    outline->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(outline, &QTreeWidget::itemChanged, &receiver_, [this](QTreeWidgetItem* item, int column) {
        if (syncing_ || column != kMarkColumn) return;
        // The box's own toggle: a click on a mixed box turns it on.
        setMark(pathOf(item), item->checkState(kMarkColumn) == Qt::Unchecked ? 0 : 1);
    });
    QObject::connect(outline, &QTreeWidget::itemSelectionChanged, &receiver_, [this] { selectionDidChange(); });
    QObject::connect(&n_.tree, &ResultTree::changed, &receiver_, [this](ResultTree::Change change) {
        if (change == ResultTree::Change::Marks) {
            showTotals();
            reloadRows();
        } else if (change == ResultTree::Change::Emptied) {
            reloadRows();
        }
    });
}

}  // namespace ostrelle
