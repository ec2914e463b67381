// The list of what a clean left in place (LeftInPlaceList.h).
#include "LeftInPlaceList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

#include "Drawing.h"
#include "FocusMark.h"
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
        // Measured a little narrower than the cell: where the style's margins
        // and the text's own would break a line differently, the row takes
        // the extra line rather than cutting the text's last.
        QStyleOptionViewItem sized(option);
        sized.rect = QRect(0, 0, std::max(width - kSpareWidth, 1), std::max(option.rect.height(), 1));
        return QStyledItemDelegate::sizeHint(sized, index);
    }

private:
    static constexpr int kSpareWidth = 2;
    QTreeView* view_;
};


}  // namespace

LeftInPlaceList::LeftInPlaceList(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("leftInPlaceList"));
    setWindowTitle(QStringLiteral("Left in Place"));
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
    // The columns keep their widths, and the rows their heights, whether the
    // entries fill the window or not.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setItemDelegate(new WrappingDelegate(list_));
    // Its header and rows lie inside a margin (part of its frame) that the
    // focus mark, drawn along the list's edge (the window's), takes without
    // covering them.
    const int markRoom = controls::FocusRing::kReachInside + controls::FocusRing::kTextClearance;
    list_->setStyleSheet(
        QStringLiteral("QTreeWidget { padding: %1px; background-color: palette(base); }").arg(markRoom));
    // Both columns sized here (layOut), at once: a stretched last section
    // takes its width only on a later turn of the event loop, after the rows
    // were measured for another.
    list_->header()->setStretchLastSection(false);
    // A column that changes width changes how tall each row must be.
    connect(list_->header(), &QHeaderView::sectionResized, list_, [this] { list_->doItemsLayout(); });
    // Under the title and the list's header, room for a heading, a dozen
    // entries of a line each and "and N more", with a little to spare for
    // reasons that take two lines; never smaller than a few rows.
    const int row = list_->fontMetrics().height() + 6;
    const int header = list_->header()->sizeHint().height();
    const int frame = 2 * list_->frameWidth();
    setMinimumSize(360, 30 + header + 4 * row + frame);
    resize(880, 30 + header + (kEntriesShownAtOpening + 4) * row + frame + 4);

    // The list has the keyboard as the window opens; Tab goes on to Close.
    setTabOrder(list_, close_);
    new controls::FocusMark(this);
}

void LeftInPlaceList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit closeAsked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LeftInPlaceList::open(const QWidget* over) {
    if (!placed_ && over) {
        const QRect area = over->window()->geometry();
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(area.center());
        move(frame.topLeft());
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    list_->setFocus(Qt::OtherFocusReason);
}

void LeftInPlaceList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void LeftInPlaceList::layOut() {
    close_->move(width() - close_->width() - 4, 2);
    title_->resize(close_->x() - title_->x() - 8, title_->height());
    list_->setGeometry(0, 30, width(), height() - 30);
    const int inside = list_->width() - 2 * list_->frameWidth() - list_->verticalScrollBar()->sizeHint().width();
    const int first = width() * 3 / 5;
    list_->header()->resizeSection(0, first);
    list_->header()->resizeSection(1, std::max(inside - first, 1));
}

void LeftInPlaceList::setContents(const QList<LeftInPlace>& left) {
    layOut();
    list_->clear();
    for (const LeftInPlace& category : left) {
        auto* head = new QTreeWidgetItem(list_);
        const quint64 entries = category.count != 0 ? category.count : quint64(category.entries.size());
        const QString count = entries == 0 ? QString() : QStringLiteral(" (%1)").arg(entries);
        head->setText(0, category.category + count);
        QStringList why = category.reasons;
        for (const QString& notRead : category.notRead) why << QStringLiteral("could not be read: %1").arg(notRead);
        head->setText(1, why.join(QStringLiteral("; ")));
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
