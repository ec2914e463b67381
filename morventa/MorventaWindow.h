#pragma once
// The shredder's window: top bar, the pages in `tabView` (home, list,
// settings and the shred result), the bottom
// bars in `tabViewButton`, the back buttons in `tabViewBackButtons`, and the
// progress sheet. Only widgets and their layout; the controller gives them
// their texts, states and actions. Main thread only.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTableView>
#include <QWidget>

#include "ButtonHoverSimple.h"
#include "KitBackgroundViews.h"
#include "ProgressIndicator.h"
#include "TabView.h"
#include "ViewTableTopBar.h"

namespace morventa {

// The settings page's white background.
class ViewBackgroundTree : public QWidget {
    Q_OBJECT
public:
    explicit ViewBackgroundTree(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct MorventaWindow {
    MorventaWindow();
    ~MorventaWindow();

    std::unique_ptr<QWidget> window;

    QPushButton* buttonSettings = nullptr;
    QPushButton* buttonCloudControl = nullptr;
    toolkit::TabView* tabView = nullptr;
    toolkit::TabView* tabViewButton = nullptr;
    toolkit::TabView* tabViewBackButtons = nullptr;
    toolkit::ButtonHoverSimple* buttonBackTreePage = nullptr;
    toolkit::ButtonHoverSimple* buttonBackSettingsPage = nullptr;
    toolkit::ButtonHoverSimple* buttonHomeSettingsPage = nullptr;

    // Home page.
    QLabel* eraserIntro = nullptr;
    QPushButton* eraseFile = nullptr;   // opens the list page
    QPushButton* eraseTrash = nullptr;  // shreds the Trash
    QPushButton* deleteTrashButton = nullptr;

    // List page.
    controls::ViewTableTopBarWide* viewTTBWFolders = nullptr;
    QCheckBox* buttonCheckBoxFolders = nullptr;
    QComboBox* popUpButtonFolders = nullptr;
    QTableView* tableViewFolders = nullptr;
    QLabel* textFieldResult = nullptr;
    QLabel* imageViewBulbResult = nullptr;
    QPushButton* buttonErase = nullptr;
    QPushButton* buttonShredderRemoveAll = nullptr;  // also `removeAll`
    QPushButton* buttonRemoveFromFolders = nullptr;
    QPushButton* buttonAddEmbeddedToFolders = nullptr;
    QPushButton* buttonAddToFolders = nullptr;

    // Settings page.
    ViewBackgroundTree* viewSettingsPage = nullptr;
    QLabel* textFieldEraseOptionHeader = nullptr;
    QLabel* fileDeletion = nullptr;
    QLabel* secureFileDeletio = nullptr;
    QButtonGroup* matrixFileDeletionOptions = nullptr;
    QRadioButton* normalDeletionRow = nullptr;
    QRadioButton* secureDeletionRow = nullptr;
    QComboBox* popUpButtonFileDeletionMethod = nullptr;
    QPushButton* closeSeeting = nullptr;

    // Result page, shown when a shred ends: what was erased, what was left
    // and why, and the way back to the home page.
    QLabel* textFieldShredResultTitle = nullptr;
    QLabel* textFieldShredResult = nullptr;
    QListView* listViewShredNotes = nullptr;
    QStringListModel* shredNotes = nullptr;
    QPushButton* buttonShredResultHome = nullptr;

    // Progress sheet.
    QWidget* windowProgress = nullptr;
    controls::ProgressIndicator* progressIndicator = nullptr;
    QLabel* textFieldProgress = nullptr;
    QPushButton* buttonAbort = nullptr;
};

}  // namespace morventa
