// The one shortening of paths every file list uses, and the list of lines
// that shows each path readable however long.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <utility>

#include "Drawing.h"
#include "ElidedLabel.h"
#include "ElidedPath.h"
#include "PathListDelegate.h"

using controls::elidedPath;

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// A home folder of 150 characters with spaces and letters beyond ASCII.
QString longHome() {
    QString home = QStringLiteral("/home");
    while (home.size() < 150) home += QStringLiteral("/Dossiers partagés de l’équipe Ærø");
    return home;
}

// Each case: a path, the paths it is shown beside, the room as a share of
// its whole width, and what the shown text must keep.
TEST(ElidedPath, KeepsTheNameAndWhatTellsNeighboursApart) {
    const QFontMetricsF metrics(controls::systemFont(11));
    const QString common = longHome() + QStringLiteral("/Pictures/Holiday 2024");
    const QString first = common + QStringLiteral("/Camera Roll/IMG_0042.jpg");
    const QString second = common + QStringLiteral("/Edited Copies/IMG_0042.jpg");
    const QString note = longHome() + QStringLiteral("/.Trash/Photos/Locked.jpg \u2014 Operation not permitted");
    struct Case {
        const char* what;
        QString path;
        QStringList neighbours;
        double share;
        QStringList kept;
    } cases[] = {
        {"fits", QStringLiteral("/home/a/b.txt"), {}, 2.0, {QStringLiteral("/home/a/b.txt")}},
        {"a long home", longHome() + QStringLiteral("/Documents/Tax 2024.pdf"), {}, 0.4,
         {QStringLiteral("/Tax 2024.pdf"), QStringLiteral("/home/")}},
        {"a copy beside another", first, {first, second}, 0.35,
         {QStringLiteral("/Camera Roll/"), QStringLiteral("/IMG_0042.jpg")}},
        {"the other copy", second, {first, second}, 0.35,
         {QStringLiteral("/Edited Copies/"), QStringLiteral("/IMG_0042.jpg")}},
        {"a note keeps its reason", note, {}, 0.5, {QStringLiteral("/Locked.jpg \u2014 Operation not permitted")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qreal width = metrics.horizontalAdvance(c.path) * c.share;
        const QString shown = elidedPath(c.path, metrics, width, c.neighbours);
        EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
        for (const QString& part : c.kept) EXPECT_TRUE(shown.contains(part)) << shown.toStdString();
        EXPECT_EQ(shown.contains(kEllipsis), c.share < 1) << shown.toStdString();
        // Whatever is shown between the ellipses is whole folders of the path.
        for (const QString& piece : shown.split(kEllipsis, Qt::SkipEmptyParts))
            EXPECT_TRUE(c.path.contains(piece)) << piece.toStdString();
    }
    // Two copies that differ only in a folder in the middle never read alike.
    const qreal narrow = metrics.horizontalAdvance(first) * 0.35;
    EXPECT_NE(elidedPath(first, metrics, narrow, {first, second}), elidedPath(second, metrics, narrow, {first, second}));
}

TEST(ElidedPath, ANameTooLongAloneIsCutInItsMiddle) {
    const QFontMetricsF metrics(controls::systemFont(11));
    const QString name = QStringLiteral("a-very-long-file-name-without-any-separator-in-it-at-all.log");
    for (const QString& path : {QStringLiteral("/home/user/") + name, name}) {
        SCOPED_TRACE(path.toStdString());
        const qreal width = metrics.horizontalAdvance(name) / 2;
        const QString shown = elidedPath(path, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("a-very"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(".log"))) << shown.toStdString();
    }
}

// Notes on two files whose 255-character names differ only at their end,
// with a reason that holds a separator of its own: however narrow the room,
// the two lines never read alike, each keeps its name's start and end, and
// the reason follows whole where it takes at most half the room (cut at its
// end beyond that), never taken for folders of the path.
TEST(ElidedPath, LongNamesInNotesStayApartBesideTheirReason) {
    const QFontMetricsF metrics(controls::systemFont(11));
    const QString reason = QStringLiteral(" \u2014 left in place: overwriting failed: input/output error");
    const QString stem = QString(249, QLatin1Char('n'));
    const QString folder = longHome() + QStringLiteral("/.Trash/");
    const QString first = folder + stem + QStringLiteral("-1.txt") + reason;
    const QString second = folder + stem + QStringLiteral("-2.txt") + reason;
    const qreal reasonWidth = metrics.horizontalAdvance(reason);
    for (const qreal width : {reasonWidth * 3, reasonWidth * 1.5}) {
        SCOPED_TRACE(width);
        const bool reasonWhole = reasonWidth <= width / 2;
        const QString one = elidedPath(first, metrics, width);
        const QString two = elidedPath(second, metrics, width);
        EXPECT_NE(one, two);
        for (const auto& [shown, end] : {std::pair{one, QStringLiteral("-1.txt")}, std::pair{two, QStringLiteral("-2.txt")}}) {
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("nnn"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(end + (reasonWhole ? reason : QStringLiteral(" \u2014 left")))) << shown.toStdString();
        }
    }
}

// Notes on files of the same name left in two folders whose 255-character
// names differ only at their end (the leftovers of two folders the removal
// could not take): shown beside each other, the two lines never read alike,
// however narrow the room. Each keeps its folder's start and end, cut in the
// folder's own middle, and the file's name with its reason whole.
TEST(ElidedPath, LongFoldersInNotesStayApartBesideTheirReason) {
    const QFontMetricsF metrics(controls::systemFont(11));
    const QString reason = QStringLiteral(" \u2014 left in place: operation not permitted");
    QString stem = QStringLiteral("Scanned letters from the insurance company");
    while (stem.size() < 251) stem += QStringLiteral(" about the claim");
    stem.truncate(251);
    const QString trash = longHome() + QStringLiteral("/.Trash/");
    const QString first = trash + stem + QStringLiteral(" (1)/Locked.jpg") + reason;
    const QString second = trash + stem + QStringLiteral(" (2)/Locked.jpg") + reason;
    const QStringList both{first, second};
    const QString ending = QStringLiteral("/Locked.jpg") + reason;
    for (const qreal share : {0.6, 0.35, 0.2}) {
        const qreal width = metrics.horizontalAdvance(first) * share;
        SCOPED_TRACE(width);
        const QString one = elidedPath(first, metrics, width, both);
        const QString two = elidedPath(second, metrics, width, both);
        EXPECT_NE(one, two);
        for (const auto& [shown, end] :
             {std::pair{one, QStringLiteral(" (1)/")}, std::pair{two, QStringLiteral(" (2)/")}}) {
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(end + QStringLiteral("Locked.jpg") + reason)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("/Scann"))) << shown.toStdString();
        }
    }
    // In a list, the lines that end alike are each other's neighbours.
    QWidget window;
    window.resize(600, 200);
    QStringListModel model;
    model.setStringList({first, trash + QStringLiteral("Invoice.pdf") + reason, second});
    QListView list(&window);
    list.setModel(&model);
    controls::usePathList(&list);
    list.setGeometry(10, 10, 560, 150);
    window.show();
    QApplication::processEvents();
    auto* delegate = dynamic_cast<controls::PathListDelegate*>(list.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.rect = list.visualRect(model.index(row));
        option.widget = &list;
        shown << delegate->shownText(option, model.index(row));
        EXPECT_LE(QFontMetricsF(list.font()).horizontalAdvance(shown.back()), option.rect.width());
    }
    EXPECT_NE(shown[0], shown[2]);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(" (1)/") + ending.mid(1))) << shown[0].toStdString();
    EXPECT_TRUE(shown[2].endsWith(QStringLiteral(" (2)/") + ending.mid(1))) << shown[2].toStdString();
    // Once the model changes, the lines are told apart from its new lines.
    model.setStringList({first, trash + stem + QStringLiteral(" (3)/Locked.jpg") + reason});
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.rect = list.visualRect(model.index(0));
    option.widget = &list;
    EXPECT_NE(delegate->shownText(option, model.index(0)), delegate->shownText(option, model.index(1)));
}

// A list sized for its one line, as a result page sizes it: the line is
// shown whole in height, never under a horizontal scroll bar, shortened to
// the list's width with its reason kept, and its tip is the whole line.
TEST(PathList, ItsOnlyLineIsReadableWhateverItsLength) {
    QWidget window;
    window.resize(600, 200);
    QStringListModel model;
    const QString line = longHome() + QStringLiteral("/.Trash/Photos/Locked.jpg \u2014 Operation not permitted");
    model.setStringList({line});
    QListView list(&window);
    list.setModel(&model);
    controls::usePathList(&list);
    list.setGeometry(10, 10, 500, list.sizeHintForRow(0) + 2 * list.frameWidth() + 4);
    window.show();
    QApplication::processEvents();

    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    const QRect row = list.visualRect(model.index(0));
    EXPECT_GE(list.viewport()->height(), row.height());
    EXPECT_LE(row.right(), list.viewport()->width());
    auto* delegate = dynamic_cast<controls::PathListDelegate*>(list.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.rect = row;
    option.widget = &list;
    const QString shown = delegate->shownText(option, model.index(0));
    EXPECT_NE(shown, line);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Locked.jpg \u2014 Operation not permitted"))) << shown.toStdString();
    EXPECT_LE(QFontMetricsF(list.font()).horizontalAdvance(shown), row.width());
}

// A label for a name of any length keeps to the room its layout gives it
// and shows a name too long for it shortened, the whole name its tip.
TEST(ElidedLabel, KeepsToItsRoomWithTheWholeNameAsItsTip) {
    const QString longName = QStringLiteral("Quarterly Reports and Presentations Archive Volume 2024 (Q4)");
    struct Case {
        QString name;
        bool whole;
    } cases[] = {{QStringLiteral("Data"), true}, {longName, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        controls::ElidedLabel label;
        label.setWholeText(c.name);
        EXPECT_EQ(label.text(), c.name) << "whole before it is given its room";
        label.show();
        label.resize(120, 20);
        QApplication::processEvents();
        EXPECT_EQ(label.wholeText(), c.name);
        EXPECT_EQ(label.text() == c.name, c.whole);
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), 120);
        EXPECT_EQ(label.toolTip(), c.whole ? QString() : c.name);
        EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    }
}

}  // namespace
