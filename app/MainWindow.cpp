#include "MainWindow.h"
#include "MainWindowBuilding.h"

#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ButtonAutoMSwitch.h"
#include "IPhotoOutlineView.h"
#include "ProgressSheet.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "ViewStartupIssues.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "JESCircularProgressView.h"
#include "PathLine.h"
#include "TitledButton.h"
#include "UnderlineButton.h"
#include "UnderlineButtonSpecs.h"
#include "ViewBackground.h"
#include "ViewSubListHeader.h"
#include "ViewTableTopBar.h"
#include "ViewTopBar.h"
#include "WindowPopup.h"
#include "viewBleed.h"

namespace ostrelle {

// ---- PageTabView

void PageTabView::addPage(const std::string& identifier, QWidget* page) {
    pages_[identifier] = page;
    if (indexOf(page) < 0) addWidget(page);
}

void PageTabView::selectTabViewItemWithIdentifier(const std::string& identifier) {
    if (QWidget* p = page(identifier)) {
        selected_ = identifier;
        setCurrentWidget(p);
    }
}

std::string PageTabView::selectedIdentifier() const {
    if (page(selected_) == currentWidget()) return selected_;
    for (const auto& [identifier, page] : pages_)
        if (page == currentWidget()) return identifier;
    return {};
}

QWidget* PageTabView::page(const std::string& identifier) const {
    auto it = pages_.find(identifier);
    return it == pages_.end() ? nullptr : it->second;
}

// ---- RadioMatrix

RadioMatrix::RadioMatrix(const QStringList& titles, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const QString& title : titles) {
        auto* cell = new QRadioButton(title, this);
        layout->addWidget(cell);
        cells_.push_back(cell);
        // Only a click by the user is the matrix's action; selecting a cell
        // from code is not.
        connect(cell, &QRadioButton::clicked, this, &RadioMatrix::clicked);
    }
}

void RadioMatrix::selectCellAtRow(int row, int column) {
    if (column != 0 || row < 0 || row >= numberOfRows()) return;
    cells_[size_t(row)]->setChecked(true);
}

int RadioMatrix::selectedRow() const {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]->isChecked()) return int(i);
    return -1;
}

QRadioButton* RadioMatrix::cellAtRow(int row) const {
    return row >= 0 && row < numberOfRows() ? cells_[size_t(row)] : nullptr;
}

// ---- RoundedImageView

void RoundedImageView::setImage(const QPixmap& image) {
    image_ = image;
    update();
}

void RoundedImageView::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

void RoundedImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
    painter.drawPixmap(rect(), image_);
}

// ---- MainWindow

namespace {

using windowbuilding::makeLabel;

TitledButton* makeButton(QWidget* parent, const QRect& frame, const QColor& fill) {
    auto* button = new TitledButton(parent);
    button->setGeometry(frame);
    button->setFillColor(fill);
    return button;
}

QTableView* makeListView(QWidget* parent, const QRect& frame) {
    auto* table = new QTableView(parent);
    table->setGeometry(frame);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The mail panel's order pop-ups: the default order, by size, by name.
QComboBox* makeOrderPopUp(QWidget* parent) {
    auto* popUp = new QComboBox(parent);
    popUp->addItems({QStringLiteral("Default Order"), QStringLiteral("By Size"), QStringLiteral("By Name")});
    popUp->setFrame(false);
    return popUp;
}

QComboBox* makeSortPopUp(QWidget* parent) {
    auto* popUp = new QComboBox(parent);
    popUp->addItems({QStringLiteral("Default Sort"), QStringLiteral("Sort by Name"), QStringLiteral("Sort by Size")});
    popUp->setFrame(false);
    return popUp;
}

QCheckBox* makeSelectAll(QWidget* parent) {
    auto* box = new QCheckBox(QStringLiteral("Select All"), parent);
    box->setTristate(true);
    return box;
}

const QColor kSideBarColor(42, 47, 54);
const QColor kButtonBlue(38, 124, 187);
const QColor kButtonGreen(107, 185, 69);

}  // namespace

MainWindow::MainWindow() {
    setWindowTitle(QStringLiteral("Ostrelle"));
    setFixedSize(kContentWidth, kContentHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(244, 246, 248));
    setPalette(pal);

    statusMenu = new QMenu(this);
    helpMenu = new QMenu(this);

    // The desktop's own Quit keys, and Ctrl+Q where the desktop names none.
    quitAction = new QAction(QStringLiteral("Quit Ostrelle"), this);
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->setShortcuts(quitKeys);
    quitAction->setShortcutContext(Qt::ApplicationShortcut);
    addAction(quitAction);

    buildSideBar();
    tabViewIssues = new PageTabView(this);
    tabViewIssues->setGeometry(200, 40, 812, 451);
    buildScanPage();
    buildResultPages();
    buildToolsPages();
    buildSettingsPage();
    buildDialogs();
    buildProgressSheet();
    buildPopups();
    buildHomeScreens();
    tabViewIssues->selectTabViewItemWithIdentifier("9");
}

MainWindow::~MainWindow() {
    // The dialog views have no parent while hidden; one that is shown goes
    // with its overlay all the same.
    for (QWidget* view : std::initializer_list<QWidget*>{viewSettingsSelectDayPrompt, viewSkipPromptForScan,
                                                        viewSkipPromptForClean, viewActivatedCleaned,
                                                        viewProcessRunningDialog, viewNothingSelectedForClean,
                                                        viewStartupIssues})
        delete view;
    // The list bars show these controls without owning them.
    delete buttonCheckBoxExtMainList;
    delete popUpButtonExtMainList;
    delete buttonCheckBoxExtSubList;
    delete popUpButtonExtSubList;
    delete buttonCheckBoxIPhotoMainList;
    delete popUpButtonIPhotoMainList;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (shouldClose && !shouldClose())
        event->ignore();
    else
        event->accept();
}

void MainWindow::buildSideBar() {
    auto* sideBar = new QFrame(this);
    sideBar->setGeometry(0, 0, 200, kContentHeight);
    sideBar->setAutoFillBackground(true);
    QPalette pal = sideBar->palette();
    pal.setColor(QPalette::Window, kSideBarColor);
    sideBar->setPalette(pal);

    imageUserPic = new RoundedImageView(sideBar);
    imageUserPic->setGeometry(75, 18, 50, 50);
    textUserName = makeLabel(sideBar, QRect(10, 74, 180, 20), Qt::AlignCenter);
    QPalette white = textUserName->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    textUserName->setPalette(white);

    TitledButton** sideButtons[] = {&buttonSystemScan, &buttonStartup, &buttonTool, &buttonSetting};
    int y = 120;
    for (TitledButton** button : sideButtons) {
        *button = makeButton(sideBar, QRect(0, y, 200, 44), kSideBarColor);
        (*button)->setTitleAlignment(Qt::AlignLeft);
        y += 44;
    }
    TitledButton** socialButtons[] = {&buttonGooglePlus, &buttonTwitter, &buttonFacebook};
    int x = 20;
    for (TitledButton** button : socialButtons) {
        *button = makeButton(sideBar, QRect(x, 484, 24, 24), QColor(255, 255, 255, 40));
        x += 32;
    }

    // The band across the top of every page, the scanning page included, with
    // the heading band along its lower edge: blue like the band until the
    // user first picks a page, pale yellow after.
    scanningTopView = new controls::ScanningTopView(this);
    scanningTopView->setGeometry(200, 0, 812, 40);
    const QColor band = scanningTopView->fillColor();
    buttonHelp = makeButton(scanningTopView, QRect(650, 8, 70, 24), band);
    buttonSettings = makeButton(scanningTopView, QRect(726, 8, 76, 24), band);
    heading = new controls::Heading(scanningTopView);
    heading->setGeometry(0, 36, 812, 4);

    topBarBottom = new controls::ViewTopBar(this);
    topBarBottom->setGeometry(200, 491, 812, 30);
}

void MainWindow::buildScanPage() {
    auto* page = new QWidget;
    tabViewIssues->addPage("9", page);

    QLabel** images[] = {&imageViewJunkFiles, &imageViewInternetIssues, &imageViewPCHistory, &imageViewTrashFiles};
    QLabel** counts[] = {&textFieldCountJunkFiles, &textFieldCountInternetIssues, &textFieldCountPCHistory,
                         &textFieldCountTrashFiles};
    for (int i = 0; i < 4; ++i) {
        const int x = 40 + i * 190;
        *images[i] = makeLabel(page, QRect(x + 51, 16, 48, 48), Qt::AlignCenter);
        *counts[i] = makeLabel(page, QRect(x, 68, 150, 18), Qt::AlignCenter);
    }

    topBarComputerInfo = new controls::ViewTopBar(page);
    topBarComputerInfo->setGeometry(20, 100, 220, 24);
    QLabel* computerTitle = makeLabel(topBarComputerInfo, QRect(8, 2, 204, 20));
    computerTitle->setText(QStringLiteral("This Computer"));
    QPalette white = computerTitle->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    computerTitle->setPalette(white);
    imageViewComputerIcon = makeLabel(page, QRect(20, 130, 48, 48), Qt::AlignCenter);
    QLabel** info[] = {&textFieldComputerName,     &textFieldComputerModel,   &textFieldComputerCPUType,
                       &textFieldComputerCPUCores, &textFieldComputerRAMSize, &textFieldComputerOSVersion};
    int y = 184;
    for (QLabel** field : info) {
        *field = makeLabel(page, QRect(20, y, 220, 18));
        y += 20;
    }

    circularIndicator1 = new controls::JESCircularProgressView(QRect(331, 100, 150, 150), page);
    textScanProcess = makeLabel(page, QRect(346, 155, 80, 40), Qt::AlignRight | Qt::AlignVCenter);
    QFont big = textScanProcess->font();
    big.setPointSizeF(26);
    textScanProcess->setFont(big);
    textPercentages = makeLabel(page, QRect(426, 163, 40, 30));

    avPlayerView = new QWidget(page);
    avPlayerView->setGeometry(572, 100, 220, 150);
    mainLastScanText = makeLabel(page, QRect(20, 310, 220, 18));
    mainSomeIssueBox = new QFrame(page);
    mainSomeIssueBox->setGeometry(80, 376, 480, 68);
    mainSomeIssueBox->setFrameShape(QFrame::Box);
    // Framed only around a scan's issues: empty before the first scan.
    mainSomeIssueBox->hide();
    mainImage = makeLabel(page, QRect(20, 382, 55, 55), Qt::AlignCenter);
    mainIssuesDetailText = makeLabel(page, QRect(88, 380, 460, 20));
    mainErrDescText = makeLabel(page, QRect(88, 400, 460, 42));
    mainErrDescText->setWordWrap(true);
    // Each row names the product it offers above whether it is installed.
    solution1Name = makeLabel(page, QRect(572, 374, 104, 16));
    solution1Name->setText(QStringLiteral("Wendrift"));
    solution1Name->setToolTip(QStringLiteral("Data recovery"));
    solution1Text = makeLabel(page, QRect(572, 390, 104, 16));
    solution1Button = makeButton(page, QRect(680, 376, 120, 28), QColor(3, 95, 143));
    solution2Name = makeLabel(page, QRect(572, 408, 104, 16));
    solution2Name->setText(QStringLiteral("Kellabor"));
    solution2Name->setToolTip(QStringLiteral("Video repair"));
    solution2Text = makeLabel(page, QRect(572, 424, 104, 16));
    soloution2Button = makeButton(page, QRect(680, 410, 120, 28), QColor(3, 95, 143));
    for (QLabel* name : {solution1Name, solution2Name}) name->setFont(controls::systemFont(12, true));
    for (QLabel* status : {solution1Text, solution2Text}) status->setFont(controls::systemFont(11));

    buttonHoverMain = new controls::HoverButton(page);
    buttonHoverMain->setGeometry(246, 262, 320, 90);
    buttonUnderlineMain = new controls::UnderlineButton(page);
    buttonUnderlineMain->setGeometry(406, 356, 150, 18);
    buttonFullSpecs = new controls::UnderlineButtonSpecs(QStringLiteral("Full Specs"), page);
    buttonFullSpecs->setGeometry(140, 304, 100, 18);

    buttonCancelScan = makeButton(page, QRect(316, 380, 180, 32), kButtonBlue);
    buttonContinue = makeButton(page, QRect(316, 380, 180, 32), kButtonGreen);
    buttonFixIssues = makeButton(page, QRect(316, 380, 180, 32), kButtonGreen);
    for (TitledButton* hidden : {buttonCancelScan, buttonContinue, buttonFixIssues}) hidden->hide();

    progressTextParth = new PathLine(page);
    progressTextParth->setGeometry(20, 356, 380, 16);
    progressTextParth->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void MainWindow::buildResultPages() {
    auto* issues = new QWidget;
    tabViewIssues->addPage("1", issues);
    topBarScanResult = new controls::ViewTopBar(issues);
    topBarScanResult->setGeometry(0, 0, 812, 40);
    textFieldScanResultHeader = makeLabel(topBarScanResult, QRect(20, 8, 500, 24));
    topBarScanResultATF = new controls::ViewTopBar(issues);
    topBarScanResultATF->setGeometry(0, 40, 812, 30);
    textFieldScanResultATFHeader = makeLabel(topBarScanResultATF, QRect(20, 5, 400, 20));
    textFieldErrorCount = makeLabel(issues, QRect(20, 80, 400, 22));
    outlineViewIssuesDetails = new QTreeWidget(issues);
    outlineViewIssuesDetails->setGeometry(20, 108, 772, 262);
    outlineViewIssuesDetails->setHeaderLabels({QStringLiteral("Issue"), QStringLiteral("Mark")});
    textFieldIssuesDescription = makeLabel(issues, QRect(20, 374, 772, 28));
    textFieldIssuesDescription->setWordWrap(true);
    mainScanButton = makeButton(issues, QRect(20, 410, 180, 32), Qt::white);
    mainZeroScanButton = makeButton(issues, QRect(316, 410, 180, 32), kButtonBlue);
    mainFixButton = makeButton(issues, QRect(612, 410, 180, 32), kButtonGreen);

    auto* cleaned = new QWidget;
    tabViewIssues->addPage("2", cleaned);
    topBarCleanResult = new controls::ViewTopBar(cleaned);
    topBarCleanResult->setGeometry(0, 0, 812, 40);
    textFieldCleanResultHeader = makeLabel(topBarCleanResult, QRect(20, 8, 500, 24));
    textCleanAnim = makeLabel(cleaned, QRect(20, 200, 772, 24), Qt::AlignCenter);
    buttonStartOver = makeButton(cleaned, QRect(316, 400, 180, 32), kButtonBlue);
}

void MainWindow::buildToolsPages() {
    auto* startups = new QWidget;
    tabViewIssues->addPage("4", startups);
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

    scrollTool = new QScrollArea;
    scrollTool->setFrameShape(QFrame::NoFrame);
    scrollTool->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabViewIssues->addPage("3", scrollTool);
    auto* tools = new QWidget;
    tools->resize(792, 451);
    scrollTool->setWidget(tools);
    buttonMainIPhoto = makeButton(tools, QRect(20, 326, 160, 32), kButtonBlue);

    auto* extensions = new QWidget;
    tabViewIssues->addPage("6", extensions);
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

    auto* library = new QWidget;
    tabViewIssues->addPage("7", library);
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

    auto* photos = new QWidget;
    tabViewIssues->addPage("8", photos);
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

    auto* mail = new QWidget;
    tabViewIssues->addPage("10", mail);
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

void MainWindow::buildSettingsPage() {
    auto* settings = new QWidget;
    tabViewIssues->addPage("5", settings);
    makeLabel(settings, QRect(20, 16, 400, 20))->setText(QStringLiteral("When files are removed:"));
    matrixFileDeletionOptions = new RadioMatrix(
        {QStringLiteral("Delete them normally"), QStringLiteral("Erase them securely with:")}, settings);
    matrixFileDeletionOptions->setGeometry(30, 40, 400, 50);
    popUpButtonFileDeletionMethod = new QComboBox(settings);
    popUpButtonFileDeletionMethod->setGeometry(50, 94, 420, 26);
    makeLabel(settings, QRect(20, 140, 400, 20))->setText(QStringLiteral("Run auto maintenance every:"));
    popUpButtonAutoMOnIdle = new QComboBox(settings);
    popUpButtonAutoMOnIdle->setGeometry(50, 164, 140, 26);

    makeLabel(settings, QRect(20, 204, 200, 20))->setText(QStringLiteral("Auto maintenance:"));
    buttonAutoMSwitch = new controls::ButtonAutoMSwitch(settings);
    buttonAutoMSwitch->setGeometry(230, 208, 32, 11);
    QCheckBox** weekdays[] = {&checkBoxSunday,   &checkBoxMonday, &checkBoxTuesday, &checkBoxWednesday,
                              &checkBoxThursday, &checkBoxFriday, &checkBoxSaturday};
    const char* weekdayTitles[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int i = 0; i < 7; ++i) {
        *weekdays[i] = new QCheckBox(QString::fromLatin1(weekdayTitles[i]), settings);
        (*weekdays[i])->setGeometry(50 + i * 64, 232, 60, 20);
    }
    datePickerAutoMSchedule = new QDateTimeEdit(settings);
    datePickerAutoMSchedule->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    datePickerAutoMSchedule->setGeometry(50, 258, 140, 26);

    makeLabel(settings, QRect(20, 300, 400, 20))->setText(QStringLiteral("Notify me when:"));
    checkBoxNoteScanDoneAndMinimized =
        new QCheckBox(QStringLiteral("A scan is done while the window is minimized"), settings);
    checkBoxNoteScanDoneAndMinimized->setGeometry(30, 324, 500, 20);
    checkBoxNoteAutoMStartAndDone = new QCheckBox(QStringLiteral("Auto maintenance starts and ends"), settings);
    checkBoxNoteAutoMStartAndDone->setGeometry(30, 348, 500, 20);
    checkBoxNoteEnableAutoScanAndDone = new QCheckBox(QStringLiteral("An automatic scan is done"), settings);
    checkBoxNoteEnableAutoScanAndDone->setGeometry(30, 372, 500, 20);
}

std::array<QCheckBox*, 7> MainWindow::weekdayCheckBoxes() const {
    return {checkBoxSunday,   checkBoxMonday, checkBoxTuesday, checkBoxWednesday,
            checkBoxThursday, checkBoxFriday, checkBoxSaturday};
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
    if (afterFirstPaint_) std::exchange(afterFirstPaint_, {})();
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
