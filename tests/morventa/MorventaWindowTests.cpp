// The shredder's window drawn as a scaled screen draws it: the result page's
// list of what was left keeps its frame at 1, 1.25 and 1.5.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>

#include <cmath>
#include <string>

#include "MorventaWindow.h"
#include "TestEnvironment.h"

namespace {

// Whether some pixel of columns [first, last] (rows when `across`) is a
// line at every step along the edge: darker than the white around it.
bool lineAlong(const QImage& image, bool vertical, int first, int last, int from, int to) {
    for (int along = from; along <= to; ++along) {
        bool dark = false;
        for (int at = first; at <= last && !dark; ++at) {
            const QRgb pixel = vertical ? image.pixel(at, along) : image.pixel(along, at);
            dark = qGray(pixel) < 235;
        }
        if (!dark) return false;
    }
    return true;
}

}  // namespace

TEST(MorventaWindow, TheNotesListKeepsItsFrameAtEveryScale) {
    morventa::MorventaWindow w;
    w.tabView->selectTabViewItemWithIdentifier(QStringLiteral("Result"));
    w.textFieldShredResultTitle->setText(QStringLiteral("Erasing Completed"));
    w.shredNotes->setStringList({QStringLiteral("/home/user/Passwords.txt \u2014 in use by another program"),
                                 QStringLiteral("/home/user/Statements/March.pdf \u2014 permission denied")});
    w.listViewShredNotes->show();
    w.window->show();
    QApplication::processEvents();
    QWidget* block = w.shredResultBlock;
    const QRect list = QRect(w.listViewShredNotes->mapTo(block, QPoint(0, 0)), w.listViewShredNotes->size());
    ASSERT_GT(list.width(), 40);
    ASSERT_GT(list.height(), 20);
    for (const qreal scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(scale);
        QImage image((QSizeF(block->size()) * scale).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        block->render(&image);
        // The pixels each edge of the list touches: the line must show in
        // one of them all along the edge (its ends left out: the corners).
        const auto first = [&](int logical) { return int(std::floor(logical * scale)); };
        const auto last = [&](int logical) { return int(std::ceil(logical * scale)) - 1; };
        const int left = list.x(), top = list.y(), right = list.x() + list.width(), bottom = list.y() + list.height();
        EXPECT_TRUE(lineAlong(image, true, first(left), last(left + 1), first(top) + 3, last(bottom) - 3)) << "left";
        EXPECT_TRUE(lineAlong(image, true, first(right - 1), last(right), first(top) + 3, last(bottom) - 3))
            << "right";
        EXPECT_TRUE(lineAlong(image, false, first(top), last(top + 1), first(left) + 3, last(right) - 3)) << "top";
        EXPECT_TRUE(lineAlong(image, false, first(bottom - 1), last(bottom), first(left) + 3, last(right) - 3))
            << "bottom";
    }
}
