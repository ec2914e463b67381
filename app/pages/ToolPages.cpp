#include "ToolPages.h"

#include <QFrame>
#include <QProgressBar>
#include <QScrollArea>

#include "ContentSize.h"
#include "Drawing.h"
#include "IPhotoOutlineView.h"
#include "MainWindowBuilding.h"
#include "ViewStartupIssues.h"
#include "ViewSubListHeader.h"
#include "ViewTableTopBar.h"

namespace ostrelle {

// ---- FastStartupsPage

FastStartupsPage::~FastStartupsPage() {
    // Shown, it goes with its overlay all the same.
    delete viewStartupIssues;
}

void FastStartupsPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* startups = new QWidget;
    view_ = startups;
    pages.addPage(Page::FastStartups, startups);
    textFieldWarningInfoStatic = makeLabel(startups, QRect(20, 16, 150, 28));
    textFieldWarningInfoStatic->setText(QStringLiteral("Warnings/Info"));
    textFieldWarningInfoStatic->setFont(controls::systemFont(18, true));
    textFieldWarningInfoClickToFixStatic = makeLabel(startups, QRect(180, 22, 320, 20));
    // Two rows open a tool, one a dialog; the drive and memory rows only bring
    // their figures up to date (their panels open from the tools below).
    textFieldWarningInfoClickToFixStatic->setText(QStringLiteral("Click an item to refresh or open it"));
    tableViewWarnings = new QTableView(startups);
    tableViewWarnings->setGeometry(20, 56, 772, 250);

    // The startup items dialog, shown over the middle of the window from the
    // warnings.
    viewStartupIssues = new controls::ViewStartupIssues;
    viewStartupIssues->setGeometry(controls::qtFrameFromCocoa(QRect(222, 66, 567, 390), kContentHeight));
    tableViewStartupIssues = new QTableView(viewStartupIssues);
    tableViewStartupIssues->setGeometry(12, 44, 543, 280);
    buttonRemoveStartup = makeButton(viewStartupIssues, QRect(163, 338, 240, 36), kButtonBlue);
}

// ---- ToolsPage

void ToolsPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    scrollTool = new QScrollArea;
    scrollTool->setFrameShape(QFrame::NoFrame);
    scrollTool->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages.addPage(Page::Tools, scrollTool);
    auto* tools = new QWidget;
    tools->resize(792, 451);
    scrollTool->setWidget(tools);
    buttonMainIPhoto = makeButton(tools, QRect(20, 326, 160, 32), kButtonBlue);
}

QWidget* ToolsPage::view() const { return scrollTool; }

// ---- ExtensionsPage

ExtensionsPage::~ExtensionsPage() {
    delete buttonCheckBoxExtMainList;
    delete popUpButtonExtMainList;
    delete buttonCheckBoxExtSubList;
    delete popUpButtonExtSubList;
}

void ExtensionsPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* extensions = new QWidget;
    view_ = extensions;
    pages.addPage(Page::Extensions, extensions);
    // The page's title as the warnings page has one; beside it, over the
    // add-on list, the chosen kind's header, tall enough for its 32-point icon.
    textFieldExtensionsTitle = makeLabel(extensions, QRect(20, 8, 350, 28));
    textFieldExtensionsTitle->setText(QStringLiteral("Extensions"));
    textFieldExtensionsTitle->setFont(controls::systemFont(18, true));
    viewTTBExtMainList = new controls::ViewTableTopBar(extensions);
    viewTTBExtMainList->setGeometry(20, 44, 354, 22);
    buttonCheckBoxExtMainList = makeSelectAll(nullptr);
    popUpButtonExtMainList = makeSortPopUp(nullptr);
    tableViewExtMainList = makeListView(extensions, QRect(20, 66, 354, 316));
    viewExtSubListHeader = new controls::ViewSubListHeader(extensions);
    // Each list is as wide as its bar's sort pop-up needs: the main one's
    // lies at x 243, the sub list's at x 300, both 110 wide.
    viewExtSubListHeader->setGeometry(382, 4, 410, 38);
    viewTTBExtSubList = new controls::ViewTableTopBar(extensions);
    viewTTBExtSubList->setGeometry(382, 44, 410, 22);
    buttonCheckBoxExtSubList = makeSelectAll(nullptr);
    popUpButtonExtSubList = makeSortPopUp(nullptr);
    tableViewExtSubList = makeListView(extensions, QRect(382, 66, 410, 316));
    backTool = makeButton(extensions, QRect(20, 400, 160, 32), kButtonBlue);
    buttonEraseExt = makeButton(extensions, QRect(612, 400, 180, 32), kButtonGreen);
}

// ---- IPhotoLibraryPage

void IPhotoLibraryPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* library = new QWidget;
    view_ = library;
    pages.addPage(Page::IPhotoLibrary, library);
    imageViewSelectedLibraryIcon = makeLabel(library, QRect(40, 40, 128, 128), Qt::AlignCenter);
    textFieldSelectedLibraryName = makeLabel(library, QRect(190, 60, 580, 24));
    textFieldSelectedLibraryName->setFont(controls::systemFont(16, true));
    textFieldSelectedLibraryLocation = makeLabel(library, QRect(190, 90, 580, 40));
    textFieldSelectedLibraryLocation->setWordWrap(true);
    buttonScanLibrary = makeButton(library, QRect(190, 140, 140, 32), kButtonGreen);
    buttonChangeLibrary = makeButton(library, QRect(345, 140, 160, 32), kButtonBlue);
    boxDetailedResults = new QFrame(library);
    boxDetailedResults->setFrameShape(QFrame::StyledPanel);
    boxDetailedResults->setGeometry(40, 200, 732, 180);
    textFieldScanStatusShort = makeLabel(boxDetailedResults, QRect(20, 16, 692, 24));
    textFieldScanStatusShort->setFont(controls::systemFont(16, true));
    textFieldScanResultShort = makeLabel(boxDetailedResults, QRect(20, 48, 692, 60));
    textFieldScanResultShort->setWordWrap(true);
    buttonDetailedResults = makeButton(boxDetailedResults, QRect(20, 124, 180, 32), kButtonBlue);
    backIPhoto = makeButton(library, QRect(20, 400, 160, 32), kButtonBlue);
    textFieldResult = makeLabel(library, QRect(200, 392, 592, 40));
}

// ---- IPhotoResultsPage

IPhotoResultsPage::~IPhotoResultsPage() {
    delete buttonCheckBoxIPhotoMainList;
    delete popUpButtonIPhotoMainList;
}

void IPhotoResultsPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* photos = new QWidget;
    view_ = photos;
    pages.addPage(Page::IPhotoResults, photos);
    viewTTBWIPhoto = new controls::ViewTableTopBarWide(photos);
    // The results keep the page's margin as the other lists do.
    viewTTBWIPhoto->setGeometry(20, 20, 772, 22);
    buttonCheckBoxIPhotoMainList = makeSelectAll(nullptr);
    popUpButtonIPhotoMainList = makeSortPopUp(nullptr);
    outlineViewIPhoto = new IPhotoOutlineView(photos);
    outlineViewIPhoto->setGeometry(20, 42, 772, 330);
    textFieldIPhotoDataSelected = makeLabel(photos, QRect(20, 380, 400, 18));
    buttonStartOverIPhoto = makeButton(photos, QRect(420, 400, 180, 32), kButtonBlue);
    buttonErase = makeButton(photos, QRect(612, 400, 180, 32), kButtonGreen);
}

// ---- MailPage

void MailPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* mail = new QWidget;
    view_ = mail;
    pages.addPage(Page::Mail, mail);
    typeSelectAllButton = makeSelectAll(mail);
    typeSelectAllButton->setGeometry(20, 20, 100, 18);
    mailTypePopup = makeOrderPopUp(mail);
    mailTypePopup->setGeometry(232, 18, 110, 22);
    // The kinds list as wide as a kinds name, size and count need; the items
    // list the rest, for the name, age, two buttons, size and mark of a row.
    mailTableView = makeListView(mail, QRect(20, 42, 322, 330));
    itemsSelectAllButton = makeSelectAll(mail);
    itemsSelectAllButton->setGeometry(354, 20, 100, 18);
    itemPopup = makeOrderPopUp(mail);
    itemPopup->setGeometry(682, 18, 110, 22);
    mailTableViewItems = makeListView(mail, QRect(354, 42, 438, 330));
    emailProgress = new QProgressBar(mail);
    emailProgress->setGeometry(20, 378, 200, 14);
    emailProgress->setTextVisible(false);
    emailProgress->setRange(0, 1);
    progressText = makeLabel(mail, QRect(230, 376, 400, 18));
    emailBackButton = makeButton(mail, QRect(20, 400, 160, 32), kButtonBlue);
    cleanMailButton = makeButton(mail, QRect(612, 400, 180, 32), kButtonGreen);
}

}  // namespace ostrelle
