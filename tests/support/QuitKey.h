#pragma once
// Presses the platform's Quit key (Ctrl+Q) on a shown, active window, as a
// user does: the key goes through the application's shortcut handling.
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace testenv {

inline void pressQuitKey(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
}

}  // namespace testenv
