// The peer of Ostrelle's start-up row: a Qt Widgets program that shows one
// plain window and waits.
#include <QApplication>
#include <QWidget>

#include "FirstWindowWatch.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::FirstWindowWatch::install();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
