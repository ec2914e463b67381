#include "MainWindow.h"

#include <utility>

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

#include "FocusMark.h"

namespace ostrelle {

// ---- MainWindow

MainWindow::MainWindow() {
    setWindowTitle(QStringLiteral("Ostrelle"));
    setFixedSize(kContentWidth, kContentHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(244, 246, 248));
    setPalette(pal);

    // The desktop's own Quit keys, and Ctrl+Q where the desktop names none.
    quitAction = new QAction(QStringLiteral("Quit Ostrelle"), this);
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->setShortcuts(quitKeys);
    quitAction->setShortcutContext(Qt::ApplicationShortcut);
    addAction(quitAction);

    // The order of building is the order the controls stack in.
    sideBar_ = new SideBar(this);
    pageTabView_ = new MainPageTabView(this);
    pageTabView_->setGeometry(200, 40, 812, 451);
    fastStartupsPage_ = new FastStartupsPage(*pageTabView_);
    toolsPage_ = new ToolsPage(*pageTabView_);
    extensionsPage_ = new ExtensionsPage(*pageTabView_);
    iPhotoLibraryPage_ = new IPhotoLibraryPage(*pageTabView_);
    iPhotoResultsPage_ = new IPhotoResultsPage(*pageTabView_);
    mailPage_ = new MailPage(*pageTabView_);
    settingsPage_ = new SettingsPage(*pageTabView_);
    dialogViews_ = new OverlayDialogViews(this);
    progressSheetViews_ = new ProgressSheetViews(this);
    cornerPopups_ = new CornerPopupViews(this);
    homeScreens_ = new HomeScreens(this, *pageTabView_);
    pageTabView_->selectTabViewItemWithIdentifier(Page::SystemScan);

    // The keyboard's road: the main button and its companion first (the
    // main button has the keyboard from the start, so Return presses it),
    // the result list, then the side bar and the top band; the rest of a
    // page after them. The control that has it wears a mark while the
    // keyboard leads.
    QList<QWidget*> order = homeScreens_->keyboardOrder() + sideBar_->keyboardOrder();
    for (qsizetype n = 1; n < order.size(); ++n) QWidget::setTabOrder(order[n - 1], order[n]);
    order.front()->setFocus(Qt::OtherFocusReason);
    new controls::FocusMark(this);
}

// The pages delete the dialog views and list controls they hold without a
// parent.
MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    if (shouldClose && !shouldClose())
        event->ignore();
    else
        event->accept();
}

// ---- SplashWindow

SplashWindow::SplashWindow(const QPixmap& icon) : controls::roundWindow(QRect(0, 0, 420, 240)) {
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, QColor(3, 95, 143));
    pal.setColor(QPalette::WindowText, Qt::white);
    content->setPalette(pal);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 32, 24, 28);
    auto* iconView = new QLabel(content);
    iconView->setAlignment(Qt::AlignCenter);
    iconView->setPixmap(icon);
    auto* name = new QLabel(QStringLiteral("Ostrelle"), content);
    name->setAlignment(Qt::AlignCenter);
    QFont font = name->font();
    font.setPointSizeF(28);
    font.setBold(true);
    name->setFont(font);
    auto* status = new QLabel(QStringLiteral("Getting things ready..."), content);
    status->setAlignment(Qt::AlignCenter);
    layout->addWidget(iconView);
    layout->addWidget(name);
    layout->addWidget(status);
    setContentView(content);
}

SplashWindow::~SplashWindow() { visible_->store(false); }

bool SplashWindow::event(QEvent* event) {
    const bool handled = controls::roundWindow::event(event);
    if (event->type() != QEvent::Paint) return handled;
    painted_ = true;
    emit painted();
    return handled;
}

void SplashWindow::showEvent(QShowEvent* event) {
    visible_->store(true);
    controls::roundWindow::showEvent(event);
}

void SplashWindow::hideEvent(QHideEvent* event) {
    visible_->store(false);
    controls::roundWindow::hideEvent(event);
}

}  // namespace ostrelle
