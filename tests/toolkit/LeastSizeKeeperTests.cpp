// A tool window's least size keeps every page whole: a page of wrapped texts
// needs more height the narrower it is, whether it is shown or not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

#include "LeastSizeKeeper.h"
#include "SmallestWindow.h"
#include "TabView.h"

namespace {

const QString kLongText = QStringLiteral(
    "Erase files, folders and the Trash. Secure File Deletion overwrites them before deleting them, so that "
    "what they held cannot be brought back; Normal File Deletion only deletes them. Choose in Settings.");

// A window of two pages: a narrow one, and one whose wrapped text stands
// above a box of fixed height.
struct TwoPages {
    TwoPages() {
        auto* layout = new QVBoxLayout(&window);
        tabs = new toolkit::TabView(&window);
        layout->addWidget(tabs);
        auto* first = new QWidget;
        (new QVBoxLayout(first))->addWidget(new QLabel(QStringLiteral("First page")));
        tabs->addTabViewItem(first, QStringLiteral("1"));
        auto* second = new QWidget;
        auto* column = new QVBoxLayout(second);
        text = new QLabel(kLongText);
        text->setWordWrap(true);
        box = new QLabel(QStringLiteral("A box of fixed height"));
        box->setFixedHeight(150);
        column->addWidget(text);
        column->addWidget(box);
        tabs->addTabViewItem(second, QStringLiteral("2"));
    }
    QWidget window;
    toolkit::TabView* tabs = nullptr;
    QLabel* text = nullptr;
    QLabel* box = nullptr;
};

TEST(LeastSizeKeeper, EveryPageIsWholeAtTheLeastSizeAndFollowsItsTexts) {
    TwoPages w;
    toolkit::LeastSizeKeeper::keep(&w.window);
    // Its height for a width is the tallest page's, the page out of sight too.
    EXPECT_TRUE(w.tabs->hasHeightForWidth());
    EXPECT_GE(w.tabs->heightForWidth(200), w.tabs->widget(1)->heightForWidth(200));
    EXPECT_GT(w.tabs->heightForWidth(200), w.tabs->heightForWidth(600));

    for (const char* page : {"1", "2"}) {
        SCOPED_TRACE(page);
        w.tabs->selectTabViewItemWithIdentifier(QString::fromLatin1(page));
        testenv::showAtSmallest(&w.window);
        EXPECT_EQ(testenv::describeFaults(&w.window), "");
    }
    // A longer text asks for more room: the least size follows.
    const int before = w.window.minimumHeight();
    w.text->setText(kLongText + QLatin1Char(' ') + kLongText);
    testenv::showAtSmallest(&w.window);
    EXPECT_GT(w.window.minimumHeight(), before);
    EXPECT_EQ(testenv::describeFaults(&w.window), "");
    EXPECT_EQ(w.window.minimumSize(), toolkit::LeastSizeKeeper::leastWholeSize(&w.window));
}

// Without the keeper, the same window dragged in squeezes the wrapped text
// over the box below it: the fault the keeper is there for.
TEST(LeastSizeKeeper, WithoutItTheWrappedTextIsSqueezed) {
    TwoPages w;
    w.tabs->selectTabViewItemWithIdentifier(QStringLiteral("2"));
    testenv::showAtSmallest(&w.window);
    EXPECT_NE(testenv::describeFaults(&w.window), "");
}

TEST(LeastSizeKeeper, AWindowOfFixedSizeKeepsItsSize) {
    TwoPages w;
    w.window.setFixedSize(300, 200);
    toolkit::LeastSizeKeeper::keep(&w.window);
    w.text->setText(kLongText + QLatin1Char(' ') + kLongText);
    QApplication::processEvents();
    EXPECT_EQ(w.window.minimumSize(), QSize(300, 200));
    EXPECT_EQ(w.window.maximumSize(), QSize(300, 200));
}

}  // namespace
