#pragma once
// The row cells of the mail attachment tables. CustomTableCellView draws the
// "MainCell" column: the row's image (Qt::DecorationRole), its text
// (Qt::DisplayRole) and two extra texts under it, `additionalText` and
// `additionalTextCount` (roles below; either may be absent). CustomSecondCell
// draws one of an items row's buttons (reveal, open): a push button titled
// with the cell's text. CustomButtonsCellView is the "MainCell" of a row that
// also holds the two buttons, side by side at the cell's right end. Main
// thread only.
#include <QStyledItemDelegate>

#include <array>
#include <functional>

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
    // The size-and-count line split 60:40.
    static Layout layoutFor(const QRectF& cellRect, bool hasIcon);
    // As drawn: the count text as wide as it needs (at most half the line,
    // at the right end), the additional text the rest of the line.
    static Layout layoutFor(const QRectF& cellRect, bool hasIcon, const QString& count);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CustomSecondCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRectF buttonRect(const QRectF& cellRect);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A push button titled `title` over `rect`.
    static void drawButton(QPainter* painter, const QStyleOptionViewItem& option, const QRectF& rect,
                           const QString& title);
};

class CustomButtonsCellView : public CustomTableCellView {
    Q_OBJECT
public:
    // `clicked` gets the row's index and the button: 0 the first, 1 the second.
    CustomButtonsCellView(std::array<QString, 2> titles, std::function<void(const QModelIndex&, int)> clicked,
                          QObject* parent = nullptr);

    // Where the two buttons lie in a cell: each as wide as its title needs,
    // the second ending 4 points short of the cell's right edge.
    std::array<QRectF, 2> buttonRects(const QRectF& cellRect) const;
    // What is left of the cell for the image and the texts.
    QRectF contentRect(const QRectF& cellRect) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    std::array<QString, 2> titles_;
    std::function<void(const QModelIndex&, int)> clicked_;
};

}  // namespace controls
