/*
 * Gives each tool's main window its shared behaviour: how it is sized and centred, how closing or
 * quitting it asks the shell first and then ends the tool, a row of shell buttons wired to the
 * shell's actions, and hand-over to the main application through Home. All outside effects
 * (launching, activating, opening links, terminating, the bundle path) go through the
 * ShellServices handed to the constructor. setWindow() installs the close watcher and the Quit
 * action, so a window's close only reaches windowShouldClose() and windowWillClose() once it is
 * set.
 */
#include "ToolShell.h"

#include "KitBackgroundViews.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QKeySequence>
#include <QObject>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "AboutPanel.h"
#include "IntervalText.h"
#include "LeastSizeKeeper.h"
#include "Log.h"
#include "PortalLink.h"
#include "Workspace.h"

namespace toolkit {

namespace fs = std::filesystem;

// The main window's delegate: sees the window's close before it happens.
class ToolShell::CloseWatcher : public QObject {
public:
    explicit CloseWatcher(ToolShell& shell) : shell_(shell) {}

protected:
    // The filter only acts on the close of the shell's current window. Ignoring the event and
    // answering true keeps the window open when windowShouldClose() refuses. Answering false
    // otherwise lets Qt go on closing it after windowWillClose() has run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == shell_.window()) {
            if (!shell_.windowShouldClose()) {
                event->ignore();
                return true;
            }
            shell_.windowWillClose();
        }
        return false;
    }

private:
    ToolShell& shell_;
};

ToolShell::ToolShell(std::string mainApplicationIdentifier, ShellServices services)
    : mainApplicationIdentifier_(std::move(mainApplicationIdentifier)), services_(std::move(services)) {
    platform::noteLifecycleStep("init");
}

ToolShell::~ToolShell() {
    // The window is not owned and may outlive the shell, so the filter is taken off it before
    // closeWatcher_ is destroyed with the shell.
    if (window_ && closeWatcher_) window_->removeEventFilter(closeWatcher_.get());
}

QWidget* ToolShell::shellButtons(std::initializer_list<ShellButton> table, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("shellButtons"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const ShellButton button : table) {
        // The About panel is built from the tool's bundle at most once, and only when no panel was
        // set. Its title is the bundle's stem, so "/x/Tool.app" gives "Tool".
        if (button == ShellButton::About && !windowAboutPanel_) {
            const fs::path bundle = services_.ownBundlePath ? services_.ownBundlePath() : fs::path();
            ownAboutPanel_ = std::make_unique<AboutPanel>(bundle, QString::fromStdString(bundle.stem().string()));
            windowAboutPanel_ = ownAboutPanel_.get();
        }
        const ShellButtonLook look = shellButtonLook(button);
        auto* b = new QPushButton(row);
        b->setObjectName(QString::fromLatin1(look.objectName));
        b->setToolTip(QString::fromLatin1(look.toolTip));
        b->setAccessibleName(QString::fromLatin1(look.toolTip));
        b->setIcon(QIcon(QString::fromLatin1(look.image)));
        b->setIconSize(QSize(28, 28));
        b->setFixedSize(32, 32);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        // The connection's context is the row, so it ends with the row. Clicks reach the shell
        // through the captured this.
        QObject::connect(b, &QPushButton::clicked, row, [this, button] { triggerShellButton(button); });
        layout->addWidget(b);
    }
    return row;
}

void ToolShell::triggerShellButton(ShellButton button) {
    switch (button) {
    case ShellButton::About: displayAboutPanel(); break;
    case ShellButton::Facebook: openFacebookPage(); break;
    case ShellButton::Twitter: openTwitterPage(); break;
    case ShellButton::GooglePlus: openGooglePlusPage(); break;
    case ShellButton::Help: openHelpPage(); break;
    case ShellButton::FAQ: openFAQPage(); break;
    case ShellButton::Support: displaySupportPage(); break;
    case ShellButton::Portal: cloudControl(); break;
    }
}

void ToolShell::setWindow(QWidget* window) {
    // The previous window loses the filter and its Quit action before the new one is taken. The
    // action is held by a QPointer, so it is null and the delete does nothing when the old window
    // already destroyed it.
    if (window_ && closeWatcher_) window_->removeEventFilter(closeWatcher_.get());
    delete quitAction_;
    window_ = window;
    if (!window) return;
    paintWholeWindowWhite(window);
    // However far in the user drags it, every page stays whole.
    LeastSizeKeeper::keep(window);
    // One watcher is created on the first call and reused for every later window.
    if (!closeWatcher_) closeWatcher_ = std::make_unique<CloseWatcher>(*this);
    window->installEventFilter(closeWatcher_.get());

    // The desktop's own Quit keys, and Ctrl+Q where the desktop names none.
    // Quitting closes the window, so it asks what the window's close asks.
    quitAction_ = new QAction(QStringLiteral("Quit"), window);
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    // Ctrl+Q is added only when the platform's Quit bindings lack it, so it is never listed twice.
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction_->setShortcuts(quitKeys);
    quitAction_->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(quitAction_);
    // The Quit action closes the window instead of quitting directly, so the close watcher still
    // gets to refuse.
    QObject::connect(quitAction_, &QAction::triggered, window, [window] { window->close(); });
}

void ToolShell::windowWillClose() {
    if (services_.terminate) services_.terminate();
}

fs::path ToolShell::mainApplicationBundle(const fs::path& toolBundle) {
    // Example: "/Applications/Main.app/Contents/MacOS/Tool.app/" loses its empty trailing
    // filename. Three parent steps then drop Tool.app, MacOS and Contents, leaving
    // "/Applications/Main.app".
    fs::path path = toolBundle.lexically_normal();
    if (!path.has_filename()) path = path.parent_path();  // a trailing separator
    for (int i = 0; i < 3; ++i) path = path.parent_path();
    return path;
}

void ToolShell::home() {
    const fs::path mainBundle = mainApplicationBundle(services_.ownBundlePath());
    // A failed launch is only logged. The tool still activates any running instance and then
    // terminates.
    if (!services_.launchApplication(mainBundle))
        platform::NSLog("Cannot launch the main application at " + mainBundle.string());
    const auto running = services_.runningApplications(mainApplicationIdentifier_);
    // When several instances run, only the first one listed is activated.
    if (!running.empty()) services_.activate(running.front());
    services_.terminate();
}

// "120,340" gives (120, 340). "1,2,3" fails because "2,3" does not parse to its end, and "12,3x"
// fails the same way. A part longer than seven characters, or an empty one, also fails. A leading
// minus sign is accepted by from_chars.
std::optional<QPoint> ToolShell::openOverPoint(const char* value) {
    if (!value) return std::nullopt;
    const std::string_view text(value);
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // Whole numbers of a screen's size only: anything else is not ours.
    const auto number = [](std::string_view part) -> std::optional<int> {
        int n = 0;
        if (part.empty() || part.size() > 7) return std::nullopt;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), n);
        if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
        return n;
    };
    const std::optional<int> x = number(text.substr(0, comma)), y = number(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return QPoint(*x, *y);
}

QPoint ToolShell::centredTopLeft(const QSize& frame, std::optional<QPoint> over, const QRect& area) {
    // Along each axis: centred on the point and moved inside the area when
    // the window fits in it; centred on the area otherwise (and without a
    // point).
    const auto place = [](int length, std::optional<int> centre, int areaStart, int areaLength) {
        const int onArea = areaStart + (areaLength - length) / 2;
        if (!centre || length > areaLength) return onArea;
        return std::clamp(*centre - length / 2, areaStart, areaStart + areaLength - length);
    };
    return QPoint(place(frame.width(), over ? std::optional<int>(over->x()) : std::nullopt, area.x(), area.width()),
                  place(frame.height(), over ? std::optional<int>(over->y()) : std::nullopt, area.y(), area.height()));
}

void ToolShell::centreWindow() {
    QWidget* window = window_.data();
    if (!window) return;
    std::optional<QPoint> over = openOverPoint(std::getenv(platform::kOpenOverEnvironment));
    // The point chooses the screen, so the window lands on the same display as the window that
    // asked for it.
    QScreen* screen = over ? QGuiApplication::screenAt(*over) : nullptr;
    if (!screen) {
        // A point on no screen is nobody's window: the tool opens on the screen.
        over.reset();
        // Falls back to the window's own screen, then the primary one. Only without either is the
        // window left where it is.
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    }
    if (!screen) return;
    window->move(centredTopLeft(window->frameGeometry().size(), over, screen->availableGeometry()));
}

void ToolShell::displayAboutPanel() {
    QWidget* panel = windowAboutPanel_.data();
    if (!panel) return;
    // Changing a window flag hides a visible widget in Qt, so the panel is shown again after the
    // flag is set and it has been centred.
    panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (QScreen* screen = panel->screen() ? panel->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = panel->frameGeometry().size();
        panel->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void ToolShell::openMakerPage(MakerPage page) {
    // The page's enum value, not its name, is passed on; Help is 4, since index 3 is not used.
    if (services_.openMakerPage) services_.openMakerPage(static_cast<int>(page));
}

void ToolShell::cloudControl() {
    const fs::path file = infoMasterFile();
    const std::optional<std::string> address = portalAddress(file);
    if (!address) {
        // The link is built only from infoMasterFile(). When the identifiers are missing, the
        // failure is logged and no browser is opened.
        platform::NSLog("No portal link: " + file.string() + " gives no user and device identifiers");
        return;
    }
    services_.openURL(*address);
}

std::string ToolShell::getTimeFormStringForInterval(double seconds) {
    // Qualified so the call reaches the namespace function of the same name instead of recursing
    // into this static member.
    return toolkit::getTimeFormStringForInterval(seconds);
}

void ToolShell::selectTabViewID(const QString& identifier) {
    // Does nothing before setTabView() has been called or after the tab view has been destroyed,
    // because tabView_ is a QPointer.
    if (tabView_) tabView_->selectTabViewItemWithIdentifier(identifier);
}

}  // namespace toolkit
