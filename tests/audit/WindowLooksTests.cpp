// The audit's judgements on small windows built for the purpose: each fault
// it must see, beside the near miss it must let pass.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WindowLooks.h"

namespace {

// Each case builds widgets into a fresh 300x60 white window. An empty `expected` means the three
// checks must report nothing; otherwise they must report exactly one problem, and its text must
// contain `expected`.
struct Case {
    const char* name;
    std::function<void(QWidget&)> build;
    const char* expected;  // a part of the one problem expected; empty: none
};

// Fills its whole rectangle with `colour`, so when the audit renders it alone, every pixel under
// it is opaque.
QWidget* filled(QWidget* parent, const QRect& frame, const QColor& colour) {
    auto* w = new QWidget(parent);
    w->setGeometry(frame);
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    return w;
}

// Left and vertically centred alignment puts the glyphs at the label's left end, where textRect
// computes them; the label fills no background, so whatever is painted behind it shows through.
QLabel* label(QWidget* parent, const QRect& frame, const QString& text, const QColor& colour) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(frame);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

// Showing the window and processing events lets layout and painting settle before the grab.
// Converting to ARGB32 matches the audit's reading of scan lines as QRgb. Only these three checks
// run, and known faults are not dropped.
std::vector<std::string> judge(QWidget& window) {
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<std::string> problems;
    audit::checkCovered(&window, image, problems);
    audit::checkOverPictures(&window, problems);
    audit::checkReadable(&window, image, problems);
    return problems;
}

TEST(WindowLooks, SeesCoveredFaintAndFacelessButPassesTheNearMisses) {
    const Case cases[] = {
        {"text painted over by a later sibling",
         [](QWidget& w) {
             label(&w, QRect(10, 10, 200, 24), QStringLiteral("Readable words here"), Qt::black);
             // Painted after the label, this red block spans x 40 to 100 across glyphs that start
             // at x 10, changing far more than 8 pixels and 1 in 20 of them.
             filled(&w, QRect(40, 8, 60, 28), QColor(200, 40, 40));
         },
         "is covered by"},
        {"a sibling over the label's empty end only",
         [](QWidget& w) {
             label(&w, QRect(10, 10, 280, 24), QStringLiteral("Short"), Qt::black);
             // "Short" ends well before x 200, so the block overlaps the label's rectangle but not
             // its text rectangle; being painted later, it is also never "under" the label.
             filled(&w, QRect(200, 8, 60, 28), QColor(200, 40, 40));
         },
         ""},
        {"pale grey text on white",
         [](QWidget& w) { label(&w, QRect(10, 10, 200, 24), QStringLiteral("Hard to read"), QColor(190, 190, 190)); },
         "is too faint"},
        {"black text on white",
         [](QWidget& w) { label(&w, QRect(10, 10, 200, 24), QStringLiteral("Easy to read"), Qt::black); }, ""},
        {"a description run over the bottom edge of its tile",
         [](QWidget& w) {
             // The tile reaches y 22, while the label's centred text sits lower at 12 to 36, so
             // only part of the text lies on it: it straddles.
             filled(&w, QRect(10, 0, 160, 22), QColor(200, 232, 200));
             label(&w, QRect(10, 12, 200, 24), QStringLiteral("Erase files for good"), Qt::black);
         },
         "is drawn over the picture of"},
        {"a text over an image a label shows",
         [](QWidget& w) {
             QPixmap picture(120, 40);
             picture.fill(QColor(220, 220, 250));
             auto* image = new QLabel(&w);
             image->setPixmap(picture);
             image->setGeometry(10, 10, 120, 40);
             // The pixmap lies under the whole caption, yet it is still reported, because an image
             // a label shows counts from 1 in 20 of the text pixels upward.
             label(&w, QRect(14, 18, 110, 24), QStringLiteral("Caption"), Qt::black);
         },
         "is drawn over the picture of"},
        {"a text on the panel it lies in, a sibling painted first",
         [](QWidget& w) {
             // Opaque under the entire text, this panel is the text's ground, not a picture it
             // runs over.
             filled(&w, QRect(0, 0, 300, 60), QColor(236, 236, 236));
             label(&w, QRect(10, 10, 200, 24), QStringLiteral("On its ground"), Qt::black);
         },
         ""},
        {"a flat button with nothing on it",
         [](QWidget& w) {
             auto* b = new QPushButton(&w);
             b->setFlat(true);
             // A white face on a white window, with no border: one colour fills at least 99.5% of
             // the button and 90% of the 2-pixel ring around it.
             b->setStyleSheet(QStringLiteral("border: none; background: white;"));
             b->setGeometry(20, 20, 80, 30);
         },
         "shows no face"},
        {"a button with a caption",
         [](QWidget& w) {
             auto* b = new QPushButton(QStringLiteral("Go"), &w);
             b->setGeometry(20, 20, 80, 30);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(300, 60);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        c.build(window);
        const std::vector<std::string> problems = judge(window);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
        } else {
            // ASSERT returns from the whole test, so a wrong count stops the remaining cases.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems.front().find(c.expected), std::string::npos) << problems.front();
        }
    }
}

TEST(WindowLooks, APanelOffTheMiddleOfItsWindowIsReported) {
    QWidget parent;
    parent.setGeometry(100, 100, 600, 400);
    // With no offset, the panel's middle and the parent's coincide. A shift of 40 across or 30
    // down exceeds the 6-pixel slack, and since the panel is no sheet, its vertical position
    // counts too.
    for (const auto& [offset, reported] : {std::pair{QPoint(0, 0), false}, std::pair{QPoint(40, 0), true},
                                           std::pair{QPoint(0, 30), true}}) {
        QWidget panel(nullptr, Qt::Dialog);
        panel.setGeometry(QRect(QPoint(250, 200) + offset, QSize(300, 200)));
        std::vector<std::string> problems;
        audit::checkCentred(&parent, &panel, problems);
        EXPECT_EQ(!problems.empty(), reported) << offset.x() << "," << offset.y();
    }
}

}  // namespace
