/*
 * Assembles the System Scan page from a white background and a tab view whose Ring and Result
 * screens share one status-rows page, with the issue outline as the third screen. The main button,
 * its companion link, a hidden Full Specs link and the path line lie over every screen. The
 * clean's box starts as a hidden child of the window, sized to the result area. putCleanBoxOn and
 * takeCleanBoxBack move the box and the link between that home and an overlay, and the box's
 * parent alone tells whether it is shown. Every change of link state goes through a LinkSwapGuard,
 * which decides whether a link click is emitted.
 */
#include "HomeScreens.h"

#include <QProgressBar>
#include <QTreeWidget>
#include "BrowserCleanerSet.h"

#include "HoverButton.h"
#include "LinkSwapGuard.h"
#include "MainWindowBuilding.h"
#include "PathLine.h"
#include "ScanResultPage.h"
#include "SystemScanPage.h"
#include "UnderlineButton.h"
#include "UnderlineButtonSpecs.h"
#include "ViewBackground.h"
#include "ViewBordered.h"
#include "ViewTransparent.h"

namespace ostrelle {

using windowbuilding::makeLabel;

HomeScreens::HomeScreens(QWidget* window, MainPageTabView& pages) : window_(window) {
    setObjectName(QStringLiteral("homeScreens"));
    // One widget is registered under three Page identifiers, so choosing any of them shows this
    // same page.
    for (Page page : {Page::SystemScan, Page::ScanResult, Page::CleanResult}) pages.addPage(page, this);

    viewBackgroundWhiteHomeTab_ = new controls::ViewBackgroundWhite(this);
    viewBackgroundWhiteHomeTab_->setObjectName(QStringLiteral("viewBackgroundWhiteHomeTab"));
    viewBackgroundWhiteHomeTab_->setGeometry(0, 0, 812, 451);
    tabViewHomeScreen_ = new TabView<HomeScreen>(this);
    tabViewHomeScreen_->setObjectName(QStringLiteral("tabViewHomeScreen"));
    tabViewHomeScreen_->setGeometry(0, 0, 812, 451);
    rows_ = new SystemScanPage;
    tabViewHomeScreen_->addPage(HomeScreen::Ring, rows_);
    // Ring and Result hold the same SystemScanPage, so only the selected identifier tells them
    // apart.
    tabViewHomeScreen_->addPage(HomeScreen::Result, rows_);
    issues_ = new ScanResultPage;
    tabViewHomeScreen_->addPage(HomeScreen::Outline, issues_);
    tabViewHomeScreen_->selectTabViewItemWithIdentifier(HomeScreen::Ring);

    // The main buttons and the path line lie over every home screen.
    buttonHoverMain_ = new controls::HoverButton(this);
    buttonHoverMain_->setObjectName(QStringLiteral("buttonHoverMain"));
    buttonHoverMain_->setGeometry(246, 262, 320, 90);
    buttonHoverMain_->setCornerRadius(40.0);
    buttonUnderlineMain_ = new controls::UnderlineButton(this);
    buttonUnderlineMain_->setObjectName(QStringLiteral("buttonUnderlineMain"));
    buttonUnderlineMain_->setGeometry(406, 356, 150, 18);
    // The computer's full specifications have no page: the link stays hidden.
    buttonFullSpecs_ = new controls::UnderlineButtonSpecs(QStringLiteral("Full Specs"), this);
    buttonFullSpecs_->setObjectName(QStringLiteral("buttonFullSpecs"));
    buttonFullSpecs_->setGeometry(140, 304, 100, 18);
    buttonFullSpecs_->setEnabled(false);
    buttonFullSpecs_->hide();
    progressTextParth_ = new PathLine(this);
    progressTextParth_->setObjectName(QStringLiteral("progressTextParth"));
    progressTextParth_->setGeometry(20, 356, 380, 16);
    progressTextParth_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The button itself is sent as the control, so receivers can match it against
    // mainButtonSender().
    connect(buttonHoverMain_, &QAbstractButton::clicked, this, [this] { emit mainButtonClicked(buttonHoverMain_); });
    // A click or key meant for Skip never reaches what takes its place.
    linkGuard_ = new LinkSwapGuard(buttonUnderlineMain_, buttonHoverMain_);
    connect(buttonUnderlineMain_, &QAbstractButton::clicked, this, [this] {
        // A click the guard refuses is dropped here, and linkClicked is never emitted for it.
        if (linkGuard_->takesClick()) emit linkClicked(buttonUnderlineMain_);
    });

    buildCleanBox();
}

// The initialising animation of a running clean; it lies on an overlay only
// while shown. It covers the result area whole (what a scan left there says
// nothing about the clean) and is opaque, with the please-wait frames over
// its title and the clean's status text and progress bar under it.
void HomeScreens::buildCleanBox() {
    viewInitAnimBordered_ = new controls::ViewBorderedInitializingAnim(window_);
    viewInitAnimBordered_->setObjectName(QStringLiteral("viewInitAnimBordered"));
    viewInitAnimBordered_->hide();
    viewInitAnimBordered_->setAutoFillBackground(true);
    QPalette boxPalette = viewInitAnimBordered_->palette();
    boxPalette.setColor(QPalette::Window, Qt::white);
    viewInitAnimBordered_->setPalette(boxPalette);
    // The area is asked for in window coordinates because the box's parent is window_, not this
    // page.
    const QRect resultArea = rows_->resultAreaIn(window_);
    viewInitAnimBordered_->setGeometry(resultArea);
    const int boxWidth = resultArea.width();
    // Its title names the step the clean is on.
    textCleanStep_ = makeLabel(viewInitAnimBordered_, QRect(10, 52, boxWidth - 20, 22), Qt::AlignCenter);
    textCleanStep_->setObjectName(QStringLiteral("textCleanStep"));
    textCleanStep_->setText(QStringLiteral("Preparing for clean..."));
    textCleanAnim_ = makeLabel(viewInitAnimBordered_, QRect(10, 86, boxWidth - 20, 22), Qt::AlignCenter);
    textCleanAnim_->setObjectName(QStringLiteral("textCleanAnim"));
    textCleanAnim_->setText(QStringLiteral("Preparing for clean..."));
    cleanProgressIndi_ = new QProgressBar(viewInitAnimBordered_);
    cleanProgressIndi_->setObjectName(QStringLiteral("cleanProgressIndi"));
    cleanProgressIndi_->setRange(0, 100);
    cleanProgressIndi_->setValue(0);
    cleanProgressIndi_->setTextVisible(false);
    cleanProgressIndi_->setGeometry(30, 120, boxWidth - 60, 14);
}

void HomeScreens::showScreen(HomeScreen screen) { tabViewHomeScreen_->selectTabViewItemWithIdentifier(screen); }

std::optional<HomeScreen> HomeScreens::shownScreen() const { return tabViewHomeScreen_->selectedIdentifier(); }

// ---- the main button and its companion link

QList<QWidget*> HomeScreens::keyboardOrder() const {
    QList<QWidget*> order{buttonHoverMain_, buttonUnderlineMain_};
    // The status rows' own order comes after the two main controls, and the issue outline comes
    // last.
    order << rows_->keyboardOrder() << issues_->issueOutline();
    return order;
}

int HomeScreens::mainButtonState() const { return buttonHoverMain_->buttonState(); }
void HomeScreens::setMainButtonState(int state) { buttonHoverMain_->setButtonState(state); }

void HomeScreens::setMainButtonAfterScanning(bool afterScanning, std::uint64_t issuesFound) {
    buttonHoverMain_->setAfterScanning(afterScanning, issuesFound);
}

bool HomeScreens::mainButtonContinuesAfterScan() const { return buttonHoverMain_->continuesAfterScan(); }
int HomeScreens::linkState() const { return buttonUnderlineMain_->buttonState(); }
void HomeScreens::setLinkState(int state) {
    // The old state is read before the new one is set, because the guard needs to know which
    // transition took place.
    const int was = buttonUnderlineMain_->buttonState();
    buttonUnderlineMain_->setButtonState(state);
    // Setting the same state again leaves the guard's timing untouched.
    if (state == was) return;
    // "Skip" (2) gives way to "Scan Again" (0 and 4).
    if (was == 2 && (state == 0 || state == 4))
        linkGuard_->swapped();
    else
        linkGuard_->reset();
}

bool HomeScreens::linkTakesClicks() const { return linkGuard_->settled(); }
void HomeScreens::setLinkShown(bool shown) { buttonUnderlineMain_->setVisible(shown); }
void HomeScreens::setLinkEnabled(bool enabled) { buttonUnderlineMain_->setEnabled(enabled); }
bool HomeScreens::isLinkShown() const { return !buttonUnderlineMain_->isHidden(); }

const void* HomeScreens::mainButtonSender() const { return buttonHoverMain_; }
const void* HomeScreens::linkSender() const { return buttonUnderlineMain_; }

void HomeScreens::setMainButtonImages(const QPixmap* green, const QPixmap* orange, const QPixmap* blue) {
    buttonHoverMain_->setImageGreenOrangeBlue(green, orange, blue);
}

void HomeScreens::setOverlayCounter(controls::ViewTransparent* overlay) {
    buttonHoverMain_->setViewTransparent(overlay);
    buttonUnderlineMain_->setViewTransparent(overlay);
    buttonFullSpecs_->setViewTransparent(overlay);
}

// ---- the path line

void HomeScreens::setProgressText(const QString& path) { progressTextParth_->setText(path); }
QString HomeScreens::progressText() const { return progressTextParth_->text(); }

void connectView(BrowserCleanerSet& cleaners, HomeScreens& home) {
    // The cleaners emit from the worker thread, so a queued connection makes the path text update
    // on the thread that owns the home screens.
    QObject::connect(&cleaners, &BrowserCleanerSet::pathShown, &home, &HomeScreens::setProgressText,
                     Qt::QueuedConnection);
}

// ---- the clean's box

void HomeScreens::setCleanStep(const QString& step) { textCleanStep_->setText(step); }

void HomeScreens::setCleanStatus(const QString& status) {
    if (status.isEmpty())
        textCleanAnim_->clear();
    else
        textCleanAnim_->setText(status);
}

void HomeScreens::setCleanProgress(int percent) { cleanProgressIndi_->setValue(percent); }

bool HomeScreens::cleanBoxShown() const {
    // The hidden box lives on window_, and on an overlay only while shown, so its parent's type
    // stands in for a visibility flag.
    return qobject_cast<controls::ViewTransparent*>(viewInitAnimBordered_->parentWidget()) != nullptr;
}

bool HomeScreens::putCleanBoxOn(controls::ViewTransparent* overlay) {
    // Refusing a second move keeps linkFrame_ from being overwritten with the link's frame on the
    // overlay.
    if (cleanBoxShown()) return false;
    // setParent hides the widget, so the frame is saved and set again after reparenting, and the
    // box is shown explicitly.
    const QRect frame = viewInitAnimBordered_->geometry();
    viewInitAnimBordered_->setParent(overlay);
    viewInitAnimBordered_->setGeometry(frame);
    viewInitAnimBordered_->show();
    // The overlay takes every click meant for the page, but the clean's
    // "Cancel" under the main button must still reach its prompt: the link
    // lies on the overlay, at its place in the window, until the clean ends.
    if (buttonUnderlineMain_->parentWidget() == this) {
        linkFrame_ = buttonUnderlineMain_->geometry();
        const bool hidden = buttonUnderlineMain_->isHidden();
        const QPoint where = mapTo(window_, linkFrame_.topLeft());
        buttonUnderlineMain_->setParent(overlay);
        buttonUnderlineMain_->setGeometry(QRect(where, linkFrame_.size()));
        buttonUnderlineMain_->setHidden(hidden);
        // Raising puts the link above the clean's box and the other children of the overlay.
        buttonUnderlineMain_->raise();
    }
    return true;
}

controls::ViewTransparent* HomeScreens::takeCleanBoxBack() {
    auto* overlay = qobject_cast<controls::ViewTransparent*>(viewInitAnimBordered_->parentWidget());
    // When the box already lies on the window there is nothing to take back, and the caller gets
    // nullptr.
    if (!overlay) return nullptr;
    const QRect frame = viewInitAnimBordered_->geometry();
    viewInitAnimBordered_->hide();
    viewInitAnimBordered_->setParent(window_);
    viewInitAnimBordered_->setGeometry(frame);
    // The "Cancel" link goes back under the main button.
    if (buttonUnderlineMain_->parentWidget() == overlay) {
        const bool hidden = buttonUnderlineMain_->isHidden();
        buttonUnderlineMain_->setParent(this);
        buttonUnderlineMain_->setGeometry(linkFrame_);
        buttonUnderlineMain_->setHidden(hidden);
        buttonUnderlineMain_->raise();
    }
    // The overlay is handed back so the caller can do what it needs with it once the box has left.
    return overlay;
}

QWidget* HomeScreens::cleanBox() const { return viewInitAnimBordered_; }

}  // namespace ostrelle
