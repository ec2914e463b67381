// screens [--scale=S] [--smallest] SAMPLE OUTPUT [NAME...]: walks every page
// of the eight programs in the sample home SAMPLE (as make_sample_home.py
// makes it) and writes a picture of each to OUTPUT/<program>-<page>.png.
// NAMEs pick pages by the start of their file names ("ostrelle-settings",
// "dravelin"); a picked page's program still walks the pages before it, whose
// states lead there. --scale=S draws at that screen scale (QT_SCALE_FACTOR),
// --smallest shrinks each page's main window to the least size it allows
// before its picture; either puts "@S" or "-smallest" in the file names.
//
// A page shown in several windows (a sheet, a floating window) is one
// picture: the windows where they lie relative to the first, or, when one
// lies far from it, over its top edge as a sheet would be.
#include <QApplication>
#include <QImage>
#include <QLayout>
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

// The page's main window at the least size its minimum and its layout allow,
// as a user who drags its corner as far in as it goes sees it. A window the
// user cannot resize (a splash, a popup, any frameless one) stays as it is.
void shrinkToSmallest(QWidget* window) {
    const Qt::WindowType type = window->windowType();
    if (!window->isWindow() || (window->windowFlags() & Qt::FramelessWindowHint) || type == Qt::Popup ||
        type == Qt::ToolTip || type == Qt::SplashScreen)
        return;
    if (QLayout* layout = window->layout()) layout->activate();
    window->resize(1, 1);
    gallery::settle();
}

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string scale;
    bool smallest = false;
    for (auto it = arguments.begin(); it != arguments.end();) {
        if (it->rfind("--scale=", 0) == 0) {
            scale = it->substr(8);
            char* end = nullptr;
            const double factor = std::strtod(scale.c_str(), &end);
            if (scale.empty() || *end != '\0' || !(factor >= 0.5 && factor <= 4)) {
                std::fprintf(stderr, "screens: --scale takes a factor from 0.5 to 4, as 1.25\n");
                return 2;
            }
        } else if (*it == "--smallest") {
            smallest = true;
        } else {
            ++it;
            continue;
        }
        it = arguments.erase(it);
    }
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: screens [--scale=S] [--smallest] SAMPLE OUTPUT [NAME...]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Read once, as the application is made.
    if (!scale.empty()) setenv("QT_SCALE_FACTOR", scale.c_str(), 1);
    const std::string suffix = (scale.empty() ? std::string() : "@" + scale) + (smallest ? "-smallest" : "");
    const fs::path sample = arguments[0], output = arguments[1];
    const std::vector<std::string> names(arguments.begin() + 2, arguments.end());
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
        if (smallest) {
            shrinkToSmallest(windows.front());
            notes += " at " + std::to_string(windows.front()->width()) + "x" +
                     std::to_string(windows.front()->height()) + " points;";
        }
        const QImage image = picture(windows, notes);
        const fs::path file = output / (stem + suffix + ".png");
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
