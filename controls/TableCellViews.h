#pragma once
// The row cells of the mail attachment tables. CustomTableCellView draws the
// "MainCell" column: the row's image (Qt::DecorationRole), its text
// (Qt::DisplayRole) and two extra texts under it, `additionalText` and
// `additionalTextCount` (roles below; either may be absent). CustomSecondCell
// draws one of an items row's buttons (reveal, open): a push button titled
// with the cell's text. Main thread only.
#include <QStyledItemDelegate>

namespace controls {

inline constexpr int kAdditionalTextRole = Qt::UserRole + 110;
inline constexpr int kAdditionalTextCountRole = Qt::UserRole + 111;

class CustomTableCellView : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSide = 32;
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Layout {
        QRectF iconRect;
        QRectF textRect;
        QRectF additionalTextRect;
        QRectF additionalTextCountRect;
    };
    static Layout layoutFor(const QRectF& cellRect, bool hasIcon);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CustomSecondCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRectF buttonRect(const QRectF& cellRect);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace controls
