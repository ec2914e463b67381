#pragma once
// The volume page's two views of one list: the table of names and the
// collection view of volume items, both over the same model and the same
// single selection, so a choice in either shows in both. Main thread only.
#include <QAbstractListModel>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <functional>

class QListView;
class QTableView;

namespace tindrel {

// The listed volumes' names in row order ("Drives" is the table's column).
class VolumeNamesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setNames(QStringList names);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList names_;
};

// The chosen volume's name among the facts beside the views: wrapped over
// as many lines as its room holds; a name longer than that shows what fits,
// its last line ending in an ellipsis. A name on more than one line has the
// whole name as its tip.
class VolumeNameLabel : public QLabel {
public:
    explicit VolumeNameLabel(QWidget* parent = nullptr);

    void setWholeText(const QString& text);
    QString wholeText() const { return whole_; }
    // The lines shown, in order.
    QStringList shownLines() const { return lines_; }

    // The lines of `text` that `room` holds in `metrics`' font: broken at
    // word boundaries (anywhere in a word longer than a line), the last one
    // elided when the text needs more lines than fit.
    static QStringList fitLines(const QString& text, const QFont& font, const QSize& room);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QString whole_;
    QStringList lines_;
};

class VolumeChooserView : public QWidget {
public:
    explicit VolumeChooserView(QWidget* parent = nullptr);

    // Lists the names and marks `row`; no choice is reported for it.
    void setNames(const QStringList& names, int row);
    // Called with the row the user chose in either view. A click beside the
    // items chooses nothing: the row chosen before stays marked.
    void setOnRowChosen(std::function<void(int)> onRowChosen) { onRowChosen_ = std::move(onRowChosen); }

    int count() const;
    QString itemText(int row) const;
    int currentRow() const { return currentRow_; }
    // Chooses `row` as a click on it would.
    void setCurrentRow(int row);

    QTableView* tableView() const { return tableview_; }
    QListView* collectionView() const { return collectionView_; }
    VolumeNamesModel* model() const { return model_; }

    // The least room of a volume item; wider when a name needs it, up to the
    // most, past which names are shortened in their middle (the whole name
    // is the item's tip), so the items keep their view's room.
    static constexpr int kItemWidth = 112;
    static constexpr int kItemMostWidth = 200;
    static constexpr int kItemHeight = 80;

private:
    // The items' view never narrower or lower than one whole item: squeezed,
    // it showed a sliver of one.
    void keepOneItemInSight();
    void selectionChanged();
    void mark(int row);

    VolumeNamesModel* model_ = nullptr;
    QTableView* tableview_ = nullptr;
    QListView* collectionView_ = nullptr;
    std::function<void(int)> onRowChosen_;
    int currentRow_ = -1;
    bool quiet_ = false;
};

}  // namespace tindrel
