#include "MorventaWindow.h"

#include "KitBackgroundViews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace morventa {

ViewBackgroundTree::ViewBackgroundTree(QWidget* parent) : QWidget(parent) {}

void ViewBackgroundTree::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}

namespace {

QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets, bool stretchFirst = true) {
    auto* bar = new QWidget(parent);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 4, 8, 4);
    if (stretchFirst) layout->addStretch();
    for (QWidget* w : widgets) layout->addWidget(w);
    return bar;
}

}  // namespace

MorventaWindow::MorventaWindow() : window(std::make_unique<QWidget>()) {
    QWidget* w = window.get();
    w->setWindowTitle(QStringLiteral("Morventa"));
    w->resize(1012, 600);
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top bar: back buttons at the left, Settings and Cloud Control at the right.
    auto* top = new toolkit::ViewTopBar(w);
    auto* topLayout = new QHBoxLayout(top);
    tabViewBackButtons = new toolkit::TabView(top);
    buttonBackTreePage = new toolkit::ButtonHoverSimple;
    buttonBackSettingsPage = new toolkit::ButtonHoverSimple;
    for (auto* b : {buttonBackTreePage, buttonBackSettingsPage}) b->setFixedSize(60, 28);
    tabViewBackButtons->addTabViewItem(buttonBackTreePage, QStringLiteral("Back Button Tree Page"));
    tabViewBackButtons->addTabViewItem(buttonBackSettingsPage, QStringLiteral("Back Button Settings Page"));
    tabViewBackButtons->setFixedSize(60, 28);
    buttonSettings = new QPushButton(top);
    buttonCloudControl = new QPushButton(top);
    topLayout->addWidget(tabViewBackButtons);
    topLayout->addStretch();
    topLayout->addWidget(buttonCloudControl);
    topLayout->addWidget(buttonSettings);
    outer->addWidget(top);

    tabView = new toolkit::TabView(w);
    outer->addWidget(tabView, 1);

    // Home page "1".
    auto* home = new QWidget;
    auto* homeLayout = new QVBoxLayout(home);
    eraserIntro = new QLabel(home);
    eraserIntro->setWordWrap(true);
    eraseFile = new QPushButton(home);
    eraseTrash = new QPushButton(home);
    deleteTrashButton = new QPushButton(QStringLiteral("Remove Trash Items"), home);
    homeLayout->addWidget(eraserIntro);
    homeLayout->addWidget(eraseFile);
    homeLayout->addWidget(eraseTrash);
    homeLayout->addWidget(deleteTrashButton);
    homeLayout->addStretch();
    tabView->addTabViewItem(home, QStringLiteral("1"));

    // List page "2".
    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setSpacing(0);
    viewTTBWFolders = new controls::ViewTableTopBarWide(listPage);
    viewTTBWFolders->setFixedHeight(22);
    buttonCheckBoxFolders = new QCheckBox;
    popUpButtonFolders = new QComboBox;
    tableViewFolders = new QTableView(listPage);
    tableViewFolders->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableViewFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    tableViewFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableViewFolders->verticalHeader()->hide();
    tableViewFolders->horizontalHeader()->hide();
    tableViewFolders->verticalHeader()->setDefaultSectionSize(40);
    tableViewFolders->setShowGrid(false);
    textFieldResult = new QLabel(listPage);
    imageViewBulbResult = new QLabel(listPage);
    listLayout->addWidget(viewTTBWFolders);
    listLayout->addWidget(tableViewFolders, 1);
    listLayout->addWidget(row(listPage, {imageViewBulbResult, textFieldResult}, false));
    tabView->addTabViewItem(listPage, QStringLiteral("2"));

    // Settings page.
    viewSettingsPage = new ViewBackgroundTree;
    auto* settingsLayout = new QVBoxLayout(viewSettingsPage);
    textFieldEraseOptionHeader = new QLabel(viewSettingsPage);
    fileDeletion = new QLabel(viewSettingsPage);
    matrixFileDeletionOptions = new QButtonGroup(viewSettingsPage);
    normalDeletionRow = new QRadioButton(viewSettingsPage);
    secureDeletionRow = new QRadioButton(viewSettingsPage);
    matrixFileDeletionOptions->addButton(normalDeletionRow, 0);
    matrixFileDeletionOptions->addButton(secureDeletionRow, 1);
    secureFileDeletio = new QLabel(viewSettingsPage);
    popUpButtonFileDeletionMethod = new QComboBox(viewSettingsPage);
    closeSeeting = new QPushButton(viewSettingsPage);
    for (QWidget* x : std::initializer_list<QWidget*>{textFieldEraseOptionHeader, fileDeletion, normalDeletionRow,
                                                       secureDeletionRow, secureFileDeletio,
                                                       popUpButtonFileDeletionMethod})
        settingsLayout->addWidget(x);
    settingsLayout->addStretch();
    settingsLayout->addWidget(row(viewSettingsPage, {closeSeeting}));
    tabView->addTabViewItem(viewSettingsPage, QStringLiteral("Settings"));

    // Result page. The notes can run to thousands of lines: a model and a view.
    auto* resultPage = new QWidget;
    auto* resultLayout = new QVBoxLayout(resultPage);
    textFieldShredResultTitle = new QLabel(resultPage);
    QFont titleFont = textFieldShredResultTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSize(15);
    textFieldShredResultTitle->setFont(titleFont);
    textFieldShredResult = new QLabel(resultPage);
    textFieldShredResult->setWordWrap(true);
    shredNotes = new QStringListModel(resultPage);
    listViewShredNotes = new QListView(resultPage);
    listViewShredNotes->setModel(shredNotes);
    listViewShredNotes->setUniformItemSizes(true);
    listViewShredNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewShredNotes->setTextElideMode(Qt::ElideMiddle);
    resultLayout->addWidget(textFieldShredResultTitle);
    resultLayout->addWidget(textFieldShredResult);
    resultLayout->addWidget(listViewShredNotes, 1);
    tabView->addTabViewItem(resultPage, QStringLiteral("Result"));

    // Bottom bars, one per page.
    tabViewButton = new toolkit::TabView(w);
    tabViewButton->setFixedHeight(44);
    tabViewButton->addTabViewItem(new QWidget, QStringLiteral("1"));
    buttonErase = new QPushButton;
    buttonShredderRemoveAll = new QPushButton;
    buttonRemoveFromFolders = new QPushButton;
    buttonAddEmbeddedToFolders = new QPushButton;
    buttonAddToFolders = new QPushButton;
    tabViewButton->addTabViewItem(row(nullptr, {buttonAddToFolders, buttonAddEmbeddedToFolders,
                                                buttonRemoveFromFolders, buttonShredderRemoveAll, buttonErase}),
                                  QStringLiteral("2"));
    buttonHomeSettingsPage = new toolkit::ButtonHoverSimple;
    buttonHomeSettingsPage->setFixedSize(60, 28);
    // The settings page is white down to the window's bottom edge, its bar included.
    QWidget* settingsBar = row(nullptr, {buttonHomeSettingsPage}, false);
    settingsBar->setAutoFillBackground(true);
    QPalette white = settingsBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    settingsBar->setPalette(white);
    tabViewButton->addTabViewItem(settingsBar, QStringLiteral("Settings"));
    buttonShredResultHome = new QPushButton;
    tabViewButton->addTabViewItem(row(nullptr, {buttonShredResultHome}), QStringLiteral("Result"));
    outer->addWidget(tabViewButton);

    // The progress sheet, modal for the main window while shown.
    windowProgress = new QWidget(w, Qt::Sheet);
    windowProgress->setWindowModality(Qt::WindowModal);
    windowProgress->setWindowTitle(QStringLiteral("Morventa"));
    toolkit::paintWholeWindowWhite(windowProgress);
    windowProgress->resize(420, 110);
    auto* sheetLayout = new QVBoxLayout(windowProgress);
    progressIndicator = new controls::ProgressIndicator(windowProgress);
    textFieldProgress = new QLabel(windowProgress);
    buttonAbort = new QPushButton(windowProgress);
    sheetLayout->addWidget(progressIndicator);
    sheetLayout->addWidget(textFieldProgress);
    sheetLayout->addWidget(row(windowProgress, {buttonAbort}));
}

MorventaWindow::~MorventaWindow() {
    // The list bar shows these controls without owning them.
    delete buttonCheckBoxFolders;
    delete popUpButtonFolders;
}

}  // namespace morventa
