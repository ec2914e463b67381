// The list of what a clean left in place (LeftInPlaceList.h).
#include "LeftInPlaceList.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

#include "Drawing.h"
#include "MainWindowBuilding.h"
#include "TitledButton.h"

namespace ostrelle {

QString LeftInPlaceList::moreText(quint64 more) { return QStringLiteral("and %1 more").arg(more); }

namespace {

// Row heights that hold each text wrapped to its column's width: a tree view
// measures its rows as if no text wrapped.
class WrappingDelegate final : public QStyledItemDelegate {
public:
    explicit WrappingDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    // A path may break after each "/" (a zero-width space there), so that a
    // long one wraps instead of being cut; the item's text stays as it is.
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        QString shown = QStyledItemDelegate::displayText(value, locale);
        shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
        return shown;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        int width = view_->columnWidth(index.column());
        if (index.column() == 0) {
            int depth = view_->rootIsDecorated() ? 1 : 0;
            for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) ++depth;
            width -= depth * view_->indentation();
        }
        QStyleOptionViewItem sized(option);
        sized.rect = QRect(0, 0, std::max(width, 1), std::max(option.rect.height(), 1));
        return QStyledItemDelegate::sizeHint(sized, index);
    }

private:
    QTreeView* view_;
};


}  // namespace

LeftInPlaceList::LeftInPlaceList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("leftInPlaceList"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    title_ = windowbuilding::makeLabel(this, QRect(8, 4, 500, 22));
    title_->setObjectName(QStringLiteral("textFieldLeftInPlaceListTitle"));
    title_->setFont(controls::systemFont(14, true));
    controls::setTextColor(title_, controls::grayColor());
    title_->setText(QStringLiteral("Left in Place"));
    close_ = windowbuilding::makeButton(this, QRect(0, 2, 80, 24), QColor(3, 95, 143));
    close_->setObjectName(QStringLiteral("buttonLeftInPlaceListClose"));
    close_->setAttributedTitle(titleInStyle(Qt::white, QStringLiteral("Close"), 13));
    connect(close_, &QAbstractButton::clicked, this, &LeftInPlaceList::closeAsked);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("outlineLeftInPlace"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Left in place"), QStringLiteral("Why")});
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every text whole: a long path or reason takes more lines, never "…".
    list_->setTextElideMode(Qt::ElideNone);
    list_->setWordWrap(true);
    list_->setUniformRowHeights(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setItemDelegate(new WrappingDelegate(list_));
    list_->header()->setStretchLastSection(true);
    // A column that changes width changes how tall each row must be.
    connect(list_->header(), &QHeaderView::sectionResized, list_, [this] { list_->doItemsLayout(); });
}


void LeftInPlaceList::setContents(const QList<LeftInPlace>& left) {
    // Laid out here, not at construction: the list takes the size its owner
    // gives it.
    close_->move(width() - close_->width() - 4, 2);
    title_->resize(close_->x() - title_->x() - 8, title_->height());
    list_->setGeometry(0, 30, width(), height() - 30);
    list_->header()->resizeSection(0, width() * 3 / 5);
    list_->clear();
    for (const LeftInPlace& category : left) {
        auto* head = new QTreeWidgetItem(list_);
        const quint64 entries = category.count != 0 ? category.count : quint64(category.entries.size());
        const QString count = entries == 0 ? QString() : QStringLiteral(" (%1)").arg(entries);
        head->setText(0, category.category + count);
        head->setText(1, category.reasons.join(QStringLiteral("; ")));
        QFont bold = head->font(0);
        bold.setBold(true);
        head->setFont(0, bold);
        for (const auto& [entry, why] : category.entries) {
            auto* row = new QTreeWidgetItem(head);
            row->setText(0, entry);
            row->setText(1, why);
            row->setToolTip(0, entry);
            row->setToolTip(1, why);
        }
        if (category.more != 0) {
            auto* more = new QTreeWidgetItem(head);
            more->setText(0, moreText(category.more));
            QFont italic = more->font(0);
            italic.setItalic(true);
            more->setFont(0, italic);
        }
        head->setToolTip(1, head->text(1));
        head->setExpanded(true);
    }
}

}  // namespace ostrelle
