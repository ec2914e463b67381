#include "Application.h"

#include <QApplication>

namespace platform {

int runApplication(const std::string& programName,
                   const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate) {
    ApplicationShell shell;
    shell.makeApplication = [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    };
    shell.exec = [] { return QApplication::exec(); };
    shell.setQuitOnLastWindowClosed = [](bool quit) {
        const bool previous = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(quit);
        return previous;
    };
    return runApplicationIn(shell, programName, makeDelegate);
}

}  // namespace platform
