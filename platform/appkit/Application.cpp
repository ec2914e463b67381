/*
 * Runs the shared launch sequence on a QApplication by giving runApplicationIn a shell of three
 * callbacks: make the application, run its loop, set quit-on-last-window. runAlertAlone shows one
 * alert by itself, making a Qt application only when the process has none.
 */
#include "Application.h"

#include <QApplication>

#include "Log.h"

namespace platform {

int runApplication(const std::string& programName,
                   const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate) {
    ApplicationShell shell;
    shell.makeApplication = [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    };
    shell.exec = [] { return QApplication::exec(); };
    // Answers the setting it replaced.
    shell.setQuitOnLastWindowClosed = [](bool quit) {
        const bool previous = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(quit);
        return previous;
    };
    return runApplicationIn(shell, programName, makeDelegate);
}

void runAlertAlone(const std::string& programName, const AlertSpec& alert) {
    setLogProgramName(programName);
    // Qt sees only the program name, as in a whole run.
    static std::string argv0;
    static char* fakeArgv[2] = {nullptr, nullptr};
    static int fakeArgc = 1;
    std::unique_ptr<QApplication> ownApp;
    // An existing application is reused, and its name is left as it is.
    if (!QCoreApplication::instance()) {
        argv0 = programName;
        fakeArgv[0] = argv0.data();
        ownApp = std::make_unique<QApplication>(fakeArgc, fakeArgv);
        QCoreApplication::setApplicationName(QString::fromStdString(programName));
    }
    // Blocks until answered; ownApp, when made here, is destroyed on return.
    Alerts::runModal(alert);
}

}  // namespace platform
