/*
 * Builds the shredder's window by hand: a top bar with back buttons and Settings, a stacked view
 * of home, list, settings and result pages, a bottom bar with one item per page, and a
 * window-modal progress sheet. The page identifiers "1", "2", "Settings" and "Result" are the keys
 * the controller selects by, so the page view and the bottom bar carry the same four. HomeTile
 * paints the home page's coloured tiles. Its title wraps onto at most two lines, its picture is
 * centred in the room below, and its size hints come from the same title measurements. The list
 * bar's check box and pop-up are created without a parent.
 */
#include "MorventaWindow.h"

#include "FrameAtAnyScale.h"
#include "KitBackgroundViews.h"
#include "PathListDelegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace morventa {

ViewBackgroundTree::ViewBackgroundTree(QWidget* parent) : QWidget(parent) {}

// Only the damaged rectangle is filled.
void ViewBackgroundTree::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}

// Marked opaque because paintEvent fills every pixel it is asked for, so Qt skips erasing beneath
// it.
ViewBackgroundHome::ViewBackgroundHome(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ViewBackgroundHome::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), toolkit::ViewBackground::fillColor());
}

// Both the painted title and the button text are set; new geometry is asked for because the size
// hints depend on the title.
void HomeTile::setTileTitle(const QString& title) {
    setTitle(title);
    setText(title);
    updateGeometry();
    update();
}

// Every measurement and the painting use this one font: 13-point bold in the button's family.
QFont HomeTile::titleFont() const {
    QFont font = this->font();
    font.setPointSizeF(13);
    font.setBold(true);
    return font;
}

QStringList HomeTile::titleLines(qreal width) const {
    const QFontMetricsF metrics(titleFont());
    const QString whole = title();
    // A title that fits on one line is returned whole.
    if (metrics.horizontalAdvance(whole) <= width) return {whole};
    // As many words on the first line as it holds; the rest on the second.
    const QStringList words = whole.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first = words.value(0);
    // The first word always goes on line one, even when too wide; it is elided below.
    qsizetype used = 1;
    while (used < words.size() && metrics.horizontalAdvance(first + QLatin1Char(' ') + words[used]) <= width)
        first += QLatin1Char(' ') + words[used++];
    // Everything past the first line goes on the second, so the title never takes more than two
    // lines. With three words of which two fit, the third stands alone on line two.
    const QString second = words.mid(used).join(QLatin1Char(' '));
    QStringList lines{metrics.elidedText(first, Qt::ElideRight, width)};
    // A single word too wide for the line gives one elided line and no second.
    if (!second.isEmpty()) lines << metrics.elidedText(second, Qt::ElideRight, width);
    return lines;
}

QRectF HomeTile::titleRect() const {
    const QRectF inner = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    // This is one or two lines, the same count drawButton paints.
    const qreal lines = titleLines(inner.width()).size();
    // The rectangle starts at the inner top and is as tall as the lines times the line spacing.
    return {inner.left(), inner.top(), inner.width(), lines * QFontMetricsF(titleFont()).lineSpacing()};
}

QRectF HomeTile::pictureRect() const {
    const QRectF inner = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    // The room for the picture starts 6 points under the title and runs to the inner bottom.
    const QRectF below(inner.left(), titleRect().bottom() + 6, inner.width(), inner.bottom() - titleRect().bottom() - 6);
    // Whole points, inside the room below the title.
    const qreal side = std::floor(std::max<qreal>(0, std::min({qreal(kPicture), below.width(), below.height()})));
    // The square is centred, with each offset rounded as ceil(x - 0.5), so an exact half rounds
    // down: an offset of 30.5 becomes ceil(30.0) = 30.
    return {std::ceil(below.left() + (below.width() - side) / 2 - 0.5),
            std::ceil(below.top() + (below.height() - side) / 2 - 0.5), side, side};
}

QSize HomeTile::sizeHint() const {
    // The title on one line.
    const qreal oneLine = QFontMetricsF(titleFont()).horizontalAdvance(title());
    // The width is the one-line title plus the insets and one spare pixel, never below the minimum
    // hint; the height is always kHeight.
    return QSize(std::max(int(std::ceil(oneLine)) + 2 * kInset + 1, minimumSizeHint().width()), kHeight);
}

QSize HomeTile::minimumSizeHint() const {
    // The narrowest the title goes in on two lines, each broken at a space.
    const QFontMetricsF metrics(titleFont());
    const QStringList words = title().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Starting from the whole title's width covers a one-word title, which has no split point.
    qreal least = metrics.horizontalAdvance(title());
    // Each split point between words is scored by the wider of its two halves, and the least score
    // wins. For words 40, 30 and 50 wide with a 5-point space: after the first word max(40, 85) =
    // 85, after the second max(75, 50) = 75, so 75.
    for (qsizetype at = 1; at < words.size(); ++at)
        least = std::min(least, std::max(metrics.horizontalAdvance(words.mid(0, at).join(QLatin1Char(' '))),
                                         metrics.horizontalAdvance(words.mid(at).join(QLatin1Char(' ')))));
    // The width is never below kLeastPicture, then the insets and one pixel are added.
    return QSize(std::max(int(std::ceil(least)), kLeastPicture) + 2 * kInset + 1, kHeight);
}

void HomeTile::drawButton(QPainter& painter, const QRectF& dirty) {
    Q_UNUSED(dirty);
    QColor fill = fillColor();
    // A press darkens more than hovering; it counts when either the button is down or the
    // mouse-down flag is set.
    if (isDown() || mouseDown())
        fill = fill.darker(130);
    else if (hovering())
        fill = fill.darker(112);
    painter.fillRect(rect(), fill);
    // The picture is drawn only when an image is set and is not null.
    if (const QPixmap* image = normalImage(); image && !image->isNull()) {
        const QRectF at = pictureRect();
        // The image is scaled to fit the square keeping its aspect ratio, then centred on it, so a
        // non-square image leaves bands of fill.
        const QPixmap scaled = image->scaled(at.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(QPointF(qRound(at.center().x() - scaled.width() / 2.0),
                                   qRound(at.center().y() - scaled.height() / 2.0)),
                           scaled);
    }
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    const QRectF titleAt = titleRect();
    const qreal line = QFontMetricsF(titleFont()).lineSpacing();
    const QStringList lines = titleLines(titleAt.width());
    // Each line is drawn in its own band, one line spacing tall, starting at the title rectangle's
    // top.
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(titleAt.left(), titleAt.top() + i * line, titleAt.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

namespace {

// A white panel on the page blue, with room around its contents; the
// stretch under it on the page keeps it no taller than they need. Its height
// follows its wrapped texts: a panel held to the height it wants before they
// wrap draws the lower ones over what stands above them.
QWidget* whitePanel(QWidget* parent) {
    auto* panel = new toolkit::ViewBackgroundWhite(parent);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return panel;
}

// Returns a copy of the widget's font with the given size and weight.
QFont pointFont(const QWidget* w, qreal points, bool bold = false) {
    QFont font = w->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Keeps the bar's sort pop-up at the bar's right end as the window's width
// changes: placed by hand, it would leave the bar of a narrow window.
class RightEndOfBar : public QObject {
public:
    // The helper is parented to the bar, so it is deleted with the bar; it filters both the bar's
    // and the control's events.
    RightEndOfBar(QWidget* bar, QWidget* control) : QObject(bar), bar_(bar), control_(control) {
        bar->installEventFilter(this);
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The control is placed again on a resize or reparenting of either widget; the event is
        // never consumed.
        if (event->type() == QEvent::Resize || event->type() == QEvent::ParentChange) place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        // Nothing moves until the control is the bar's child, nor once it is deleted, when the
        // QPointer is null.
        if (!control_ || control_->parentWidget() != bar_) return;
        // A bar 600 wide and a control 110 wide give x = 600 - 110 - 8 = 482; a bar too narrow
        // clamps x to 0.
        const int x = std::max(0, bar_->width() - control_->width() - kGap);
        // The control is centred vertically: a bar 22 high and a control 18 high give y = 2.
        control_->move(x, (bar_->height() - control_->height()) / 2);
    }
    static constexpr int kGap = 8;
    QWidget* bar_;
    QPointer<QWidget> control_;  // deleted by the window's owner, not the bar
};

// Builds a horizontal bar with 8-by-4 margins; with stretchFirst a stretch goes ahead of the
// widgets, pushing them to the right end.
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
    // The window starts at 1012 by 600.
    w->resize(1012, 600);
    auto* outer = new QVBoxLayout(w);
    // No margins or spacing, so the bars and pages meet edge to edge.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top bar: back buttons at the left, Settings and Cloud Control at the right.
    auto* top = new toolkit::ViewTopBar(w);
    auto* topLayout = new QHBoxLayout(top);
    tabViewBackButtons = new toolkit::TabView(top);
    buttonBackTreePage = new toolkit::ButtonHoverSimple;
    buttonBackSettingsPage = new toolkit::ButtonHoverSimple;
    // Each back button and the tab view holding them are all 60 by 28.
    for (auto* b : {buttonBackTreePage, buttonBackSettingsPage}) b->setFixedSize(60, 28);
    // These identifiers must match the controller's back-button keys.
    tabViewBackButtons->addTabViewItem(buttonBackTreePage, QStringLiteral("Back Button Tree Page"));
    tabViewBackButtons->addTabViewItem(buttonBackSettingsPage, QStringLiteral("Back Button Settings Page"));
    tabViewBackButtons->setFixedSize(60, 28);
    buttonSettings = new QPushButton(top);
    buttonCloudControl = new QPushButton(top);
    topLayout->addWidget(tabViewBackButtons);
    topLayout->addStretch();
    // Cloud Control's slot is where the controller inserts the shell's row of buttons.
    topLayout->addWidget(buttonCloudControl);
    topLayout->addWidget(buttonSettings);
    outer->addWidget(top);

    tabView = new toolkit::TabView(w);
    // Stretch 1 gives the pages all the height between the two bars.
    outer->addWidget(tabView, 1);

    // Home page "1": on the page blue, a white panel with the title, the
    // introduction and the three tiles, each with its line below it.
    auto* home = new ViewBackgroundHome;
    auto* homeLayout = new QVBoxLayout(home);
    homeLayout->setContentsMargins(40, 24, 40, 24);
    QWidget* homePanel = whitePanel(home);
    auto* panelLayout = new QVBoxLayout(homePanel);
    panelLayout->setContentsMargins(30, 20, 30, 24);
    panelLayout->setSpacing(8);
    homeTitle = new QLabel(QStringLiteral("Morventa"), homePanel);
    homeTitle->setFont(pointFont(homeTitle, 30));
    eraserIntro = new QLabel(homePanel);
    eraserIntro->setWordWrap(true);
    eraserIntro->setFont(pointFont(eraserIntro, 13));
    panelLayout->addWidget(homeTitle);
    panelLayout->addWidget(eraserIntro);
    panelLayout->addSpacing(14);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(20);
    // Builds one tile above its line. The column's stretch keeps both at the top, and each column
    // takes an equal share of the row.
    auto tileColumn = [&](HomeTile*& tile, QLabel*& line, const QColor& fill) {
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        tile = new HomeTile(homePanel);
        tile->setFillColor(fill);
        tile->setFixedHeight(HomeTile::kHeight);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        line = new QLabel(homePanel);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->setFont(pointFont(line, 12));
        column->addWidget(tile);
        column->addWidget(line);
        column->addStretch();
        tiles->addLayout(column, 1);
    };
    // Fills deep enough for the white titles to read.
    tileColumn(eraseFile, eraseFileLine, QColor(46, 125, 50));
    tileColumn(eraseTrash, eraseTrashLine, QColor(21, 101, 192));
    tileColumn(deleteTrashButton, deleteTrashLine, QColor(180, 83, 9));
    panelLayout->addLayout(tiles);
    homeLayout->addWidget(homePanel);
    // The stretch keeps the panel at the top, no taller than its contents.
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
    // The pop-up is not in the bar yet; the filter places it once a parent change puts it there.
    new RightEndOfBar(viewTTBWFolders, popUpButtonFolders);
    tableViewFolders = new QTableView(listPage);
    tableViewTrash = new QTableView(listPage);
    for (QTableView* table : {tableViewFolders, tableViewTrash}) {
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        table->horizontalHeader()->hide();
        // Rows are 40 high in both tables.
        table->verticalHeader()->setDefaultSectionSize(40);
        table->setShowGrid(false);
        controls::keepFrameAtAnyScale(table);
    }
    // The Trash table allows no selection at all, overriding the single selection set above.
    tableViewTrash->setSelectionMode(QAbstractItemView::NoSelection);
    // The Trash table starts hidden.
    tableViewTrash->hide();
    textFieldResult = new QLabel(listPage);
    imageViewBulbResult = new QLabel(listPage);
    listLayout->addWidget(viewTTBWFolders);
    listLayout->addWidget(tableViewFolders, 1);
    listLayout->addWidget(tableViewTrash, 1);
    // No leading stretch is added, so the bulb and the result text come first in the row.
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
    // Id 1 is the secure row, which the controller tests with checkedId().
    matrixFileDeletionOptions->addButton(normalDeletionRow, 0);
    matrixFileDeletionOptions->addButton(secureDeletionRow, 1);
    secureFileDeletio = new QLabel(viewSettingsPage);
    popUpButtonFileDeletionMethod = new QComboBox(viewSettingsPage);
    closeSeeting = new QPushButton(viewSettingsPage);
    // The element type is given explicitly because the pointers are of mixed widget types.
    for (QWidget* x : std::initializer_list<QWidget*>{textFieldEraseOptionHeader, fileDeletion, normalDeletionRow,
                                                       secureDeletionRow, secureFileDeletio,
                                                       popUpButtonFileDeletionMethod})
        settingsLayout->addWidget(x);
    settingsLayout->addStretch();
    // The Close button is pushed to the right end.
    settingsLayout->addWidget(row(viewSettingsPage, {closeSeeting}));
    tabView->addTabViewItem(viewSettingsPage, QStringLiteral("Settings"));

    // Result page: one block at the top of the page, heading, what was done,
    // what was left and why, and Back to Start under them. The notes can run
    // to thousands of lines: a model and a view, which scrolls past a height.
    auto* resultPage = new ViewBackgroundHome;
    auto* resultLayout = new QVBoxLayout(resultPage);
    resultLayout->setContentsMargins(40, 24, 40, 24);
    shredResultBlock = whitePanel(resultPage);
    auto* blockLayout = new QVBoxLayout(shredResultBlock);
    blockLayout->setContentsMargins(30, 20, 30, 20);
    blockLayout->setSpacing(10);
    textFieldShredResultTitle = new QLabel(shredResultBlock);
    textFieldShredResultTitle->setFont(pointFont(textFieldShredResultTitle, 18, true));
    textFieldShredResult = new QLabel(shredResultBlock);
    textFieldShredResult->setWordWrap(true);
    textFieldShredResult->setFont(pointFont(textFieldShredResult, 13));
    textFieldShredResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The notes model is parented to the block, so it goes with it.
    shredNotes = new QStringListModel(shredResultBlock);
    listViewShredNotes = new QListView(shredResultBlock);
    listViewShredNotes->setModel(shredNotes);
    listViewShredNotes->setUniformItemSizes(true);
    listViewShredNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each line readable whatever its length: a long path is shortened, never
    // scrolled sideways under a bar that would cover a list of one line.
    controls::usePathList(listViewShredNotes);
    controls::keepFrameAtAnyScale(listViewShredNotes);
    // The notes list grows no taller than 220 and scrolls beyond that.
    listViewShredNotes->setMaximumHeight(220);
    listViewShredNotes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    buttonShredResultHome = new QPushButton(shredResultBlock);
    blockLayout->addWidget(textFieldShredResultTitle);
    blockLayout->addWidget(textFieldShredResult);
    blockLayout->addWidget(listViewShredNotes);
    blockLayout->addSpacing(6);
    blockLayout->addWidget(buttonShredResultHome, 0, Qt::AlignLeft);
    resultLayout->addWidget(shredResultBlock);
    resultLayout->addStretch();
    tabView->addTabViewItem(resultPage, QStringLiteral("Result"));

    // Bottom bars, one per page.
    tabViewButton = new toolkit::TabView(w);
    tabViewButton->setFixedHeight(44);
    // Under the home and result pages the bar is as blue as the page.
    tabViewButton->addTabViewItem(new ViewBackgroundHome, QStringLiteral("1"));
    buttonErase = new QPushButton;
    buttonShredderRemoveAll = new QPushButton;
    buttonRemoveFromFolders = new QPushButton;
    buttonAddEmbeddedToFolders = new QPushButton;
    buttonAddToFolders = new QPushButton;
    // The list page's buttons sit at the bar's right end, in this order; the tab view takes
    // ownership of the unparented row.
    tabViewButton->addTabViewItem(row(nullptr, {buttonAddToFolders, buttonAddEmbeddedToFolders,
                                                buttonRemoveFromFolders, buttonShredderRemoveAll, buttonErase}),
                                  QStringLiteral("2"));
    buttonHomeSettingsPage = new toolkit::ButtonHoverSimple;
    buttonHomeSettingsPage->setFixedSize(60, 28);
    // The settings page is white down to the window's bottom edge, its bar included.
    QWidget* settingsBar = row(nullptr, {buttonHomeSettingsPage}, false);
    // Auto-fill with a white Window palette paints the bar's background white.
    settingsBar->setAutoFillBackground(true);
    QPalette white = settingsBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    settingsBar->setPalette(white);
    tabViewButton->addTabViewItem(settingsBar, QStringLiteral("Settings"));
    tabViewButton->addTabViewItem(new ViewBackgroundHome, QStringLiteral("Result"));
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

// The body runs before the window member is destroyed, so both controls are deleted while the bar
// still exists; deleting a child widget removes it from its parent.
MorventaWindow::~MorventaWindow() {
    // The list bar shows these controls without owning them.
    delete buttonCheckBoxFolders;
    delete popUpButtonFolders;
}

}  // namespace morventa
