#pragma once
// The row of the disk-usage browser: the entry's icon with its size badge,
// its name above the middle line and its size below, over a band coloured by
// its size class that fades out over the last three tenths of the row.
// Selected rows have no band and white texts. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <string>

namespace ostrelle {

class BrowserViewCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `image` finds a badge image by name (none: no badge).
    explicit BrowserViewCell(std::function<const QPixmap*(const std::string&)> image, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRowHeight = 30;
    // The band's colour for a size (its class's CMYK components, those above
    // one at full strength, alpha 0.4).
    static QColor bgColorAccordingToSize(std::uint64_t size);
    // The badge of a listed entry of that size (none without the image).
    const QPixmap* imageAccordingToSize(std::uint64_t size) const;

private:
    std::function<const QPixmap*(const std::string&)> image_;
};

}  // namespace ostrelle
