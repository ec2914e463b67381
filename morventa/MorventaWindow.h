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

#include "ButtonHoverComplex.h"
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

// The home and result pages' background: page blue over its whole area.
class ViewBackgroundHome : public QWidget {
    Q_OBJECT
public:
    explicit ViewBackgroundHome(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A home-page tile: its fill (darker under the pointer and while pressed),
// the title in white at the top left and the picture centred below it, 110
// points at most. A tile too narrow for its title on one line breaks it at a
// space onto two, and the picture gives up the height that takes; a tile is
// never narrower than its title on two lines.
class HomeTile : public toolkit::ButtonHoverComplex {
    Q_OBJECT
public:
    using toolkit::ButtonHoverComplex::ButtonHoverComplex;
    static constexpr int kHeight = 170;
    static constexpr int kInset = 10;         // from each edge to the title and picture
    static constexpr int kPicture = 110;      // the picture's size where there is room
    static constexpr int kLeastPicture = 80;  // and where there is least
    // The title drawn on the tile, also the button's text for accessibility.
    void setTileTitle(const QString& title);

    QFont titleFont() const;
    // The title's lines as drawn in `width` points: one, or two broken at a
    // space (the second shortened only where even two cannot hold it).
    QStringList titleLines(qreal width) const;
    // Where the title's lines and the picture go in the tile as it is now.
    QRectF titleRect() const;
    QRectF pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void drawButton(QPainter& painter, const QRectF& dirty) override;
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

    // Home page: a title, the introduction and three tiles, each with a line
    // under it saying what it does.
    QLabel* homeTitle = nullptr;
    QLabel* eraserIntro = nullptr;
    HomeTile* eraseFile = nullptr;          // opens the list page
    HomeTile* eraseTrash = nullptr;         // shreds the Trash
    HomeTile* deleteTrashButton = nullptr;  // removes the Trash's items, asking first
    QLabel* eraseFileLine = nullptr;
    QLabel* eraseTrashLine = nullptr;
    QLabel* deleteTrashLine = nullptr;

    // List page.
    controls::ViewTableTopBarWide* viewTTBWFolders = nullptr;
    QCheckBox* buttonCheckBoxFolders = nullptr;
    QComboBox* popUpButtonFolders = nullptr;
    QTableView* tableViewFolders = nullptr;
    // In the shred list's place while the Trash is erased: the Trash's items.
    QTableView* tableViewTrash = nullptr;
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

    // Result page, shown when a shred ends: one block with what was erased,
    // what was left and why, and the way back to the home page.
    QWidget* shredResultBlock = nullptr;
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
