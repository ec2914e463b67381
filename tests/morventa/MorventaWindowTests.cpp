// The shredder's window drawn as a scaled screen draws it: the list page's
// shred list and the result page's list of what was left keep their frames
// at 1, 1.25 and 1.5.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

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

// Each edge of `list`, drawn with `page` at `scale`: the line must show in
// one of the pixels the edge touches all along it (its ends left out: the
// corners).
void expectFrameAt(QWidget* page, QWidget* list, qreal scale) {
    const QRect at = QRect(list->mapTo(page, QPoint(0, 0)), list->size());
    ASSERT_GT(at.width(), 40);
    ASSERT_GT(at.height(), 20);
    QImage image((QSizeF(page->size()) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    page->render(&image);
    const auto first = [&](int logical) { return int(std::floor(logical * scale)); };
    const auto last = [&](int logical) { return int(std::ceil(logical * scale)) - 1; };
    const int left = at.x(), top = at.y(), right = at.x() + at.width(), bottom = at.y() + at.height();
    EXPECT_TRUE(lineAlong(image, true, first(left), last(left + 1), first(top) + 3, last(bottom) - 3)) << "left";
    EXPECT_TRUE(lineAlong(image, true, first(right - 1), last(right), first(top) + 3, last(bottom) - 3)) << "right";
    EXPECT_TRUE(lineAlong(image, false, first(top), last(top + 1), first(left) + 3, last(right) - 3)) << "top";
    EXPECT_TRUE(lineAlong(image, false, first(bottom - 1), last(bottom), first(left) + 3, last(right) - 3))
        << "bottom";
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
    for (const qreal scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(scale);
        expectFrameAt(w.shredResultBlock, w.listViewShredNotes, scale);
    }
}

// The list page's shred list, with rows in it, drawn with the whole page.
TEST(MorventaWindow, TheShredListKeepsItsFrameAtEveryScale) {
    morventa::MorventaWindow w;
    QStandardItemModel rows;
    for (const char* path : {"/home/user/Passwords.txt", "/home/user/Statements", "/home/user/Old drafts"})
        rows.appendRow({new QStandardItem(QString()), new QStandardItem(QString::fromUtf8(path)),
                        new QStandardItem(QStringLiteral("12.00 KB"))});
    w.tableViewFolders->setModel(&rows);
    w.tableViewFolders->setColumnWidth(1, 520);
    w.tabView->selectTabViewItemWithIdentifier(QStringLiteral("2"));
    w.window->show();
    QApplication::processEvents();
    QWidget* page = w.tableViewFolders->parentWidget();
    for (const qreal scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(scale);
        expectFrameAt(page, w.tableViewFolders, scale);
    }
}
