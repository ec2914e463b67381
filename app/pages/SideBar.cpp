/*
 * Builds the side bar and, on the window beside it, the bands across the top and foot of every
 * page, then forwards their buttons' clicks as its own signals. The constructor only places and
 * names the controls. applyLook gives them titles, pictures and colours. showPageChosen later
 * swaps one page button between its chosen and plain look. kPageButtons, the pageButton array and
 * the PageButton enum share one order, so page indices 0 to 3 mean the same button everywhere.
 */
#include "SideBar.h"

#include <QMenu>

#include "ColouredText.h"
#include "ContentSize.h"
#include "Drawing.h"
#include "MainWindowBuilding.h"
#include "RoundedImageView.h"
#include "ViewBackground.h"
#include "ViewTopBar.h"

namespace ostrelle {

namespace {

// Each page button's title (17 leading blanks) and the stem of its pictures:
// "<stem> 1.png" for any page, "<stem> 2.png" for the chosen one.
struct PageButtonLook {
    const char* title;
    const char* imageStem;
};
// Indexed by page number in applyLook and showPageChosen, so its order must match pageButton's
// array.
constexpr PageButtonLook kPageButtons[4] = {
    {"                 System Scan", "System Scan"},
    {"                 Fast Startups", "Fast Startup"},
    {"                 Tools", "Tools"},
    {"                 Settings", "Settings"},
};

// The chosen page button's title colour, given as 0–255 channels scaled to the 0–1 range that
// fromRgbF takes.
QColor chosenTitleColor() { return QColor::fromRgbF(17 / 255.0f, 82 / 255.0f, 126 / 255.0f); }

}  // namespace

SideBar::SideBar(QWidget* window) : QFrame(window) {
    using namespace windowbuilding;
    setObjectName(QStringLiteral("sideBar"));
    // A 200-wide strip down the whole content height; the bands start at x 200, right beside it.
    setGeometry(0, 0, 200, kContentHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSideBarColor);
    setPalette(pal);

    imageUserPic = new RoundedImageView(this);
    imageUserPic->setGeometry(75, 18, 50, 50);
    textUserName = makeLabel(this, QRect(10, 74, 180, 20), Qt::AlignCenter);
    QPalette white = textUserName->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    textUserName->setPalette(white);

    TitledButton** sideButtons[] = {&buttonSystemScan, &buttonStartup, &buttonTool, &buttonSetting};
    // Page buttons stack 44 apart from y 120 (120, 164, 208, 252), so the last ends at 296, just
    // above the count lines at 300.
    int y = 120;
    for (TitledButton** button : sideButtons) {
        *button = makeButton(this, QRect(0, y, 200, 44), kSideBarColor);
        (*button)->setTitleAlignment(Qt::AlignLeft);
        y += 44;
    }
    TitledButton** socialButtons[] = {&buttonGooglePlus, &buttonTwitter, &buttonFacebook};
    // Social buttons step 32 across a 24-wide face (x 20, 52, 84), leaving an 8-point gap between
    // them.
    int x = 20;
    for (TitledButton** button : socialButtons) {
        *button = makeButton(this, QRect(x, 484, 24, 24), QColor(255, 255, 255, 40));
        x += 32;
    }

    // The band across the top of every page, the scanning page included, with
    // the heading band along its lower edge: blue like the band until the
    // user first picks a page, pale yellow after.
    scanningTopView = new controls::ScanningTopView(window);
    // Parented to the window, not the side bar, so it can lie at x 200 outside the side bar's own
    // 200-wide frame.
    scanningTopView->setGeometry(200, 0, 812, 40);
    // Help and Settings take the band's own fill so they sit flush on it.
    const QColor band = scanningTopView->fillColor();
    buttonHelp = makeButton(scanningTopView, QRect(650, 8, 70, 24), band);
    buttonSettings = makeButton(scanningTopView, QRect(726, 8, 76, 24), band);
    heading = new controls::Heading(scanningTopView);
    heading->setGeometry(0, 36, 812, 4);

    topBarBottom = new controls::ViewTopBar(window);
    // The foot band, also on the window, across the same 812 width as the top band.
    topBarBottom->setGeometry(200, 491, 812, 30);

    // The last scan's count lines under the page buttons.
    textErrorScan = makeLabel(this, QRect(0, 300, 200, 16), Qt::AlignCenter);
    textJunkScan = makeLabel(this, QRect(0, 318, 200, 16), Qt::AlignCenter);
    for (QLabel* line : {textErrorScan, textJunkScan}) {
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::WindowText, Qt::white);
        line->setPalette(linePalette);
    }
    // Under them, what the counts leave out: a store not read, a category
    // counted in part or not at all (up to seven lines, above the social
    // buttons).
    textNotReadScan = makeLabel(this, QRect(8, 338, 184, 112), Qt::AlignHCenter | Qt::AlignTop);
    textNotReadScan->setWordWrap(true);
    textNotReadScan->setFont(controls::systemFont(11));
    controls::setTextColor(textNotReadScan, QColor(255, 196, 120));

    // Parented to the side bar, so it goes when the side bar does; it starts empty and its owner
    // fills it through addHelpMenuItem.
    helpMenu = new QMenu(this);

    // Tests and the gallery find the controls by these names.
    imageUserPic->setObjectName(QStringLiteral("imageUserPic"));
    textUserName->setObjectName(QStringLiteral("textUserName"));
    buttonSystemScan->setObjectName(QStringLiteral("buttonSystemScan"));
    buttonStartup->setObjectName(QStringLiteral("buttonStartup"));
    buttonTool->setObjectName(QStringLiteral("buttonTool"));
    buttonSetting->setObjectName(QStringLiteral("buttonSetting"));
    buttonHelp->setObjectName(QStringLiteral("buttonHelp"));
    buttonSettings->setObjectName(QStringLiteral("buttonSettings"));
    buttonGooglePlus->setObjectName(QStringLiteral("buttonGooglePlus"));
    buttonTwitter->setObjectName(QStringLiteral("buttonTwitter"));
    buttonFacebook->setObjectName(QStringLiteral("buttonFacebook"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    heading->setObjectName(QStringLiteral("heading"));
    textErrorScan->setObjectName(QStringLiteral("textErrorScan"));
    textJunkScan->setObjectName(QStringLiteral("textJunkScan"));
    textNotReadScan->setObjectName(QStringLiteral("textNotReadScan"));

    connect(buttonSystemScan, &QAbstractButton::clicked, this, &SideBar::systemScanClicked);
    connect(buttonStartup, &QAbstractButton::clicked, this, &SideBar::fastStartupsClicked);
    connect(buttonTool, &QAbstractButton::clicked, this, &SideBar::toolsClicked);
    connect(buttonSetting, &QAbstractButton::clicked, this, &SideBar::settingsClicked);
    // Both Settings buttons, the side bar's and the top band's, raise the same signal.
    connect(buttonSettings, &QAbstractButton::clicked, this, &SideBar::settingsClicked);
    connect(buttonHelp, &QAbstractButton::clicked, this, &SideBar::helpClicked);
    connect(buttonGooglePlus, &QAbstractButton::clicked, this, &SideBar::googlePlusClicked);
    connect(buttonTwitter, &QAbstractButton::clicked, this, &SideBar::twitterClicked);
    connect(buttonFacebook, &QAbstractButton::clicked, this, &SideBar::facebookClicked);
}

// Runs after construction, since it styles controls the constructor made; it leaves every page
// button in its unchosen look.
void SideBar::applyLook(const ImageLookup& image) {
    const TextAttributes topBand{Qt::white, controls::systemFont(11), Qt::AlignHCenter};
    buttonHelp->setAttributedTitle({QStringLiteral("Help"), topBand});
    buttonSettings->setAttributedTitle({QStringLiteral("Settings"), topBand});
    for (TitledButton* button : {buttonHelp, buttonSettings, buttonGooglePlus, buttonTwitter, buttonFacebook})
        button->setHighlightsWhenPressed(false);
    buttonGooglePlus->setBackgroundImage(image("Social Google Plus.png"));
    buttonTwitter->setBackgroundImage(image("Social Twitter.png"));
    buttonFacebook->setBackgroundImage(image("Social Facebook.png"));
    // Half the 50-point picture's side, so the user picture shows as a circle.
    imageUserPic->setCornerRadius(25.0);

    const TextAttributes pageTitle{Qt::white, controls::systemFont(14), Qt::AlignLeft};
    for (int page = 0; page < 4; ++page) {
        TitledButton* button = pageButton(page);
        button->setAttributedTitle({QString::fromUtf8(kPageButtons[page].title), pageTitle});
        // For example, Fast Startups loads "Fast Startup 1.png": the stem is not always the title.
        button->setBackgroundImage(image(std::string(kPageButtons[page].imageStem) + " 1.png"));
        button->setHighlightsWhenPressed(false);
    }
    topBarBottom->setFillColor(QColor::fromRgbF(0.0118f, 0.3725f, 0.5608f));
}

void SideBar::showUser(const QPixmap& picture, const QString& name) {
    imageUserPic->setImage(picture);
    textUserName->setText(name);
    // The tool tip repeats the name, so the whole name can still be read when the 180-wide label
    // cuts it short.
    textUserName->setToolTip(name);
}

TitledButton* SideBar::pageButton(int page) const {
    TitledButton* const buttons[] = {buttonSystemScan, buttonStartup, buttonTool, buttonSetting};
    // Any index outside 0 to 3, such as 4 or -1, gives nullptr, which showPageChosen checks before
    // it indexes kPageButtons.
    return page >= 0 && page < 4 ? buttons[page] : nullptr;
}

void SideBar::showPageChosen(int page, bool chosen, const ImageLookup& image) {
    TitledButton* button = pageButton(page);
    if (!button) return;
    const PageButtonLook& look = kPageButtons[page];
    // Unlike applyLook, no alignment is passed here; only the colour depends on `chosen`.
    const TextAttributes title{chosen ? chosenTitleColor() : QColor(Qt::white), controls::systemFont(14), std::nullopt};
    button->setAttributedTitle({QString::fromUtf8(look.title), title});
    // A chosen System Scan shows "System Scan 2.png"; when it is unchosen again it goes back to
    // "System Scan 1.png".
    button->setBackgroundImage(image(std::string(look.imageStem) + (chosen ? " 2.png" : " 1.png")));
    // Highlighting is switched off again only for an unchosen button; a chosen one keeps whatever
    // setting it already had.
    if (!chosen) button->setHighlightsWhenPressed(false);
}

void SideBar::setSystemScanTitle(const AttributedString& title) { buttonSystemScan->setAttributedTitle(title); }

void SideBar::showScanCounts(std::uint64_t issues, std::uint64_t junk, const QString& notRead) {
    setCountLine(textErrorScan, QStringLiteral("%1 New Issues Found &"), issues);
    setCountLine(textJunkScan, QStringLiteral("%1 Junk Files to Clean"), junk);
    textNotReadScan->setText(notRead);
    // The tool tip carries the same text as the label, for lines that run past its seven-line
    // room.
    textNotReadScan->setToolTip(notRead);
}

void SideBar::clearScanCounts() {
    textErrorScan->clear();
    textJunkScan->clear();
    textNotReadScan->clear();
    // The tool tip is cleared too, so no earlier scan's note is left behind on hover.
    textNotReadScan->setToolTip(QString());
}

void SideBar::refreshHeading() { heading->update(); }

QList<QWidget*> SideBar::keyboardOrder() const {
    // Page buttons first, then the top band's Help and Settings, then the social buttons, left to
    // right.
    return {buttonSystemScan, buttonStartup, buttonTool,     buttonSetting,  buttonHelp,
            buttonSettings,   buttonGooglePlus, buttonTwitter, buttonFacebook};
}

QAction* SideBar::addHelpMenuItem(const QString& title) { return helpMenu->addAction(title); }

void SideBar::addHelpMenuSeparator() { helpMenu->addSeparator(); }

void SideBar::clearHelpMenu() { helpMenu->clear(); }

// The button's bottom-left corner, mapped to screen coordinates, so the menu opens just under the
// button.
void SideBar::showHelpMenu() { helpMenu->popup(buttonHelp->mapToGlobal(QPoint(0, buttonHelp->height()))); }

}  // namespace ostrelle
