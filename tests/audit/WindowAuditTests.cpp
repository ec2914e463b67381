// Every page of every program, walked as the screens program pictures them,
// checked for what a user would call unfinished: text that does not fit its
// label, button or cell; an area nothing painted; a table header showing the
// default numbers; a window that opens partly off a 1280x800 screen; text
// another widget paints over, drawn over another widget's picture or too
// faint to read, a button with nothing to see; a panel not over the middle of
// its window (WindowLooks.cpp). The sample home lies 150+ characters deep.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPalette>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Gallery.h"
#include "Process.h"
#include "TestEnvironment.h"
#include "WindowLooks.h"

namespace {

namespace fs = std::filesystem;

// A colour no artwork of ours uses: any pixel of it in a picture of a window
// is an area that nothing painted.
const QColor kUnpainted(255, 0, 254);

// Texts shortened on purpose, where the whole would not fit anywhere: the
// paths of files and folders (the one a scan or clean is on, an item's
// location), which their pages cut or elide as they come.
bool elidedOnPurpose(const QString& text) {
    return text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("~/"));
}

// Pages that show the first moment of some work: on a very fast or very slow
// machine the walk may find the work already over, and such a page is then
// not there to look at.
const std::set<std::string> kFleetingPages = {
    "dravelin-drives-loading", "ostrelle-extensions-scanning", "morventa-erasing", "pellowin-scanning",
    "ostrelle-disk-usage-scanning", "morventa-trash-erasing",
};

using audit::describe;

// The room a plain text needs in `font`, one line or as wrapped into `width`.
QSize textSize(const QString& text, const QFont& font, int width, bool wrap) {
    const QFontMetrics metrics(font);
    if (wrap) return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).size();
    return metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).size();
}

void checkLabel(const QLabel* label, std::vector<std::string>& problems) {
    const QString text = label->text();
    if (text.trimmed().isEmpty() || !label->pixmap().isNull() || elidedOnPurpose(text)) return;
    // Shortened on purpose where the whole is the label's tip.
    const bool wholeInTip = !label->toolTip().isEmpty() && !label->toolTip().contains(QChar(0x2026));
    if (text.contains(QChar(0x2026)) && !text.endsWith(QStringLiteral("...")) && !wholeInTip) {
        problems.push_back(describe(label) + " shows a shortened text: \"" + text.toStdString() + "\"");
        return;
    }
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    QSize need;
    if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label->wordWrap()) document.setTextWidth(room.width());
        need = QSize(int(document.idealWidth()), int(document.size().height()));
        if (label->wordWrap()) need.setWidth(std::min(need.width(), room.width()));
    } else {
        need = textSize(text, label->font(), room.width(), label->wordWrap());
    }
    // A pixel of slack for rounding in the font's metrics.
    if (need.width() > room.width() + 1 || need.height() > room.height() + 1)
        problems.push_back(describe(label) + " cannot hold \"" + text.toStdString() + "\": needs " +
                           std::to_string(need.width()) + "x" + std::to_string(need.height()) + ", has " +
                           std::to_string(room.width()) + "x" + std::to_string(room.height()));
}

void checkButton(const QAbstractButton* button, std::vector<std::string>& problems) {
    const QString text = button->text().remove(QLatin1Char('&'));
    if (text.trimmed().isEmpty() || elidedOnPurpose(text)) return;
    int room = button->width();
    // The box or circle of a check or radio button, and its gap.
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) room -= 20;
    if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
    const QSize need = textSize(text, button->font(), room, false);
    if (need.width() > room + 1 || need.height() > button->height() + 1)
        problems.push_back(describe(button) + " cannot hold \"" + text.toStdString() + "\": needs " +
                           std::to_string(need.width()) + "x" + std::to_string(need.height()) + ", has " +
                           std::to_string(room) + "x" + std::to_string(button->height()));
}

// Headers with titles: a header whose sections read 1, 2, 3... shows the
// model's defaults, not the page's titles.
void checkHeader(const QHeaderView* header, std::vector<std::string>& problems) {
    const QAbstractItemModel* model = header->model();
    if (!model || header->isHidden()) return;
    const int count = header->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    if (header->orientation() == Qt::Vertical) return;  // row numbers may be meant
    int numbered = 0, shown = 0;
    for (int section = 0; section < count; ++section) {
        if (header->isSectionHidden(section)) continue;
        ++shown;
        const QString title = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        if (title == QString::number(section + 1)) ++numbered;
    }
    if (shown > 0 && numbered == shown)
        problems.push_back(describe(header->parentWidget()) + " has a header of default numbers");
}

void checkCells(const QAbstractItemView* view, std::vector<std::string>& problems) {
    const QAbstractItemModel* model = view->model();
    if (!model) return;
    const int rows = std::min(model->rowCount(), 30);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty() || elidedOnPurpose(text)) continue;
            // Shortened by the view on purpose where the whole is the cell's tip.
            if (view->textElideMode() != Qt::ElideNone && index.data(Qt::ToolTipRole).toString() == text) continue;
            const QRect cell = view->visualRect(index);
            if (!cell.isValid() || !view->viewport()->rect().intersects(cell)) continue;
            const QVariant fontData = index.data(Qt::FontRole);
            const QFont font = fontData.isValid() ? fontData.value<QFont>() : view->font();
            const int need = QFontMetrics(font).horizontalAdvance(text);
            // Room for the decoration beside the text (in icon mode it
            // stands above it) and the cell's margins.
            const auto* list = qobject_cast<const QListView*>(view);
            const bool beside = !(list && list->viewMode() == QListView::IconMode);
            const int decoration =
                beside && index.data(Qt::DecorationRole).isValid() ? view->iconSize().width() + 4 : 0;
            // A view that wraps its texts holds one over as many lines as
            // its row is tall.
            const auto* tree = qobject_cast<const QTreeView*>(view);
            if (tree && tree->wordWrap()) {
                const int width = std::max(cell.width() - decoration - 6, 1);
                const QRect wrapped = QFontMetrics(font).boundingRect(
                    QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
                if (wrapped.height() <= cell.height()) continue;
                problems.push_back(describe(view) + " cell (" + std::to_string(row) + "," + std::to_string(column) +
                                   ") cannot hold \"" + text.toStdString() + "\" wrapped: needs " +
                                   std::to_string(wrapped.height()) + " of " + std::to_string(cell.height()) +
                                   " pixel rows");
                return;
            }
            if (need + decoration + 6 > cell.width()) {
                problems.push_back(describe(view) + " cell (" + std::to_string(row) + "," + std::to_string(column) +
                                   ") cannot hold \"" + text.toStdString() + "\"");
                return;  // one cell per view says enough
            }
        }
}

void checkWindow(QWidget* parent, QWidget* window, std::vector<std::string>& problems) {
    // On the 1280x800 screen the suite is made for.
    const QRect frame = window->frameGeometry();
    if (window->isWindow() && !QRect(0, 0, 1280, 800).contains(frame))
        problems.push_back(describe(window) + " lies partly off a 1280x800 screen at " + std::to_string(frame.x()) +
                           "," + std::to_string(frame.y()) + " " + std::to_string(frame.width()) + "x" +
                           std::to_string(frame.height()));
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int unpainted = 0;
    QPoint first;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (QColor(line[x]) == kUnpainted && unpainted++ == 0) first = QPoint(x, y);
    }
    if (unpainted > 0 && std::getenv("WINDOW_AUDIT_PICTURES"))
        image.save(QString::fromUtf8(std::getenv("WINDOW_AUDIT_PICTURES")) + "/" +
                   QString::number(problems.size()) + "-" + window->metaObject()->className() + ".png");
    // The platform's standard alert grounds itself in the palette's window
    // colour, the audit's mark for an unpainted area.
    if (unpainted > 0 && !qobject_cast<const QMessageBox*>(window))
        problems.push_back(describe(window) + " leaves " + std::to_string(unpainted) +
                           " pixels unpainted, the first at " + std::to_string(first.x()) + "," +
                           std::to_string(first.y()));
    audit::checkCovered(window, image, problems);
    audit::checkLinesCovered(window, problems);
    audit::checkOverPictures(window, problems);
    audit::checkReadable(window, image, problems);
    audit::checkCentred(parent, window, problems);
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisible() || child->window() != window) continue;
        if (const auto* label = qobject_cast<const QLabel*>(child))
            checkLabel(label, problems);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            checkButton(button, problems);
        else if (const auto* header = qobject_cast<const QHeaderView*>(child))
            checkHeader(header, problems);
        else if (const auto* view = qobject_cast<const QAbstractItemView*>(child))
            checkCells(view, problems);
    }
}

class WindowAudit : public testing::TestWithParam<const char*> {};

TEST_P(WindowAudit, EveryPageIsPaintedAndReadable) {
    const std::string program = GetParam();
    // A home folder path of 150 characters or more whatever the temporary
    // folder's, with spaces and letters beyond ASCII in its names: every page
    // must take the widest a user may have.
    fs::path sample = testenv::scratch();
    const auto characters = [](const fs::path& p) { return QString::fromStdString(p.string()).size(); };
    while (characters(sample / "sample" / "home") < 150) sample /= "Dossiers partagés de l’équipe Ærø";
    sample /= "sample";
    const platform::ProcessResult made = platform::runProcess(
        {"python3", std::string(OSTRELLE_FIXTURES_DIR) + "/samplehome/make_sample_home.py", sample.string()});
    ASSERT_TRUE(made.started) << "python3 is missing";
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;

    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, kUnpainted);
    QApplication::setPalette(palette);

    gallery::Walk walk(sample);
    int looked = 0;
    for (const gallery::Page& page : gallery::pages()) {
        if (program != page.program) continue;
        const gallery::Windows windows = walk.reach(page);
        if (windows.empty() || !windows.front()) {
            if (!kFleetingPages.count(page.fileStem())) ADD_FAILURE() << page.fileStem() << " was not reached";
            continue;
        }
        ++looked;
        std::vector<std::string> problems;
        for (QWidget* window : windows)
            if (window) checkWindow(windows.front(), window, problems);
        audit::dropKnownFaults(page.fileStem(), problems);
        std::ostringstream text;
        for (const std::string& problem : problems) text << "\n  " << problem;
        EXPECT_TRUE(problems.empty()) << page.fileStem() << ":" << text.str();
    }
    walk.end();
    EXPECT_GT(looked, 0);
    std::printf("%s: %d pages looked at\n", program.c_str(), looked);
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowAudit,
                         testing::Values("ostrelle", "dravelin", "morventa", "pellowin", "tindrel", "renquill"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
