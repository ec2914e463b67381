// screens SAMPLE OUTPUT [NAME...]: walks every page of the eight programs in
// the sample home SAMPLE (as make_sample_home.py makes it) and writes a
// picture of each to OUTPUT/<program>-<page>.png. NAMEs pick pages by the
// start of their file names ("ostrelle-settings", "dravelin"); a picked
// page's program still walks the pages before it, whose states lead there.
//
// A page shown in several windows (a sheet, a floating window) is one
// picture: the windows where they lie relative to the first, or, when one
// lies far from it, over its top edge as a sheet would be.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Gallery.h"

namespace fs = std::filesystem;

namespace {

bool wanted(const gallery::Page& page, const std::vector<std::string>& names) {
    if (names.empty()) return true;
    const std::string stem = page.fileStem();
    for (const std::string& name : names)
        if (stem.rfind(name, 0) == 0) return true;
    return false;
}

// Where a window lies relative to the first window of its page.
QPoint offsetFrom(const QWidget* first, const QWidget* window) {
    return window->mapToGlobal(QPoint(0, 0)) - first->mapToGlobal(QPoint(0, 0));
}

QImage picture(const gallery::Windows& windows, std::string& notes) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QWidget* first = windows.front();
    QRect canvas(QPoint(0, 0), first->size());
    std::vector<QPoint> places{QPoint(0, 0)};
    for (std::size_t i = 1; i < windows.size(); ++i) {
        const QWidget* window = windows[i];
        QPoint at = offsetFrom(first, window);
        notes += " " + window->objectName().toStdString() + "(" + window->metaObject()->className() + ") at " +
                 std::to_string(at.x()) + "," + std::to_string(at.y()) + ";";
        if (!QRect(at, window->size()).intersects(canvas)) {
            at = QPoint((first->width() - window->width()) / 2, 0);
            notes += " drawn over the window's top edge;";
        }
        places.push_back(at);
        canvas = canvas.united(QRect(at, window->size()));
    }
    // At the screen's scale (QT_SCALE_FACTOR), so a picture shows the
    // device pixels a user sees.
    const qreal scale = first->devicePixelRatioF();
    QImage image(canvas.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (std::size_t i = 0; i < windows.size(); ++i)
        painter.drawPixmap(places[i] - canvas.topLeft(), windows[i]->grab());
    return image;
}

// The offscreen platform says so each time a program raises a window or
// hints its size; that says nothing about the pages.
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screens SAMPLE OUTPUT [NAME...]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path sample = argv[1], output = argv[2];
    const std::vector<std::string> names(argv + 3, argv + argc);
    fs::create_directories(output);
    const double started = gallery::realSeconds();
    gallery::Walk walk(sample);
    qInstallMessageHandler(quietPlatform);
    QApplication application(argc, argv);

    // The last page each program is walked to.
    const std::vector<gallery::Page>& pages = gallery::pages();
    std::map<std::string, std::size_t> lastWanted;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (wanted(pages[i], names)) lastWanted[pages[i].program] = i;

    std::vector<std::string> unreached;
    int written = 0;
    bool failed = false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const gallery::Page& page = pages[i];
        const auto last = lastWanted.find(page.program);
        if (last == lastWanted.end() || i > last->second) continue;
        const std::string stem = page.fileStem();
        const gallery::Windows windows = walk.reach(page);
        if (!wanted(page, names)) continue;
        std::string notes;
        for (const std::string& title : walk.dialogsAnswered()) notes += " answered \"" + title + "\";";
        if (windows.empty() || !windows.front()) {
            unreached.push_back(stem);
            std::printf("%-40s not reached;%s\n", stem.c_str(), notes.c_str());
            continue;
        }
        const QImage image = picture(windows, notes);
        const fs::path file = output / (stem + ".png");
        if (!image.save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "screens: could not write %s\n", file.c_str());
            failed = true;
            break;
        }
        ++written;
        std::printf("%-40s %dx%d%s\n", stem.c_str(), image.width(), image.height(), notes.c_str());
        std::fflush(stdout);
    }
    // The programs end while the application they live in still runs.
    walk.end();
    std::printf("screens: %d pictures in %s in %.0f s", written, output.c_str(), gallery::realSeconds() - started);
    if (!unreached.empty()) std::printf("; %zu pages not reached", unreached.size());
    std::printf("\n");
    return failed || written == 0 ? 1 : 0;
}
