/*
 * Builds the system memory panel and its result view, both without a parent, fills them with
 * memory figures, and shows or removes them as overlay dialogs through the window dialogs object
 * given to setUp. connectView links the system tools' signals to the panel's slots, and the
 * panel's click signals back to the tools. Until setUp has run, the show and remove slots do
 * nothing. The destructor deletes both views, and with them every label, button and the result
 * dialog they own.
 */
#include "SystemMemoryPanel.h"

#include <QLabel>

#include "ButtonStartupIssues.h"
#include "Drawing.h"
#include "SizeText.h"
#include "SmallImageButton.h"
#include "SystemTools.h"
#include "ToolImages.h"
#include "ViewCircleSliced.h"
#include "ViewResult.h"
#include "ViewSystemMemory.h"
#include "WarningFigures.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// Used to turn the frame, laid out from the window's bottom left, into Qt's top-left coordinates.
constexpr int kMemoryWindowHeight = 521;
// The panels' frames as laid out on the window, origin at the bottom left.
constexpr QRect kPanelFrame(173, 94, 666, 332);

// Same as the result dialog's field maker, plus an object name for lookups and a caller-chosen
// text colour.
QLabel* makeMemoryField(QWidget* parent, const QRect& frame, const QFont& font, const QColor& color,
                        const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(frame);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

}  // namespace

SystemMemoryPanel::SystemMemoryPanel() {
    const QRect frame = controls::qtFrameFromCocoa(kPanelFrame, kMemoryWindowHeight);
    // It has no parent, so the destructor deletes it.
    viewSystemMemory = new controls::ViewSystemMemory;
    viewSystemMemory->setObjectName(QStringLiteral("viewSystemMemory"));
    viewSystemMemory->setGeometry(frame);
    // Every label and button below is a child of the panel, so it is deleted with the panel.
    QWidget* panel = viewSystemMemory;
    auto* title = makeMemoryField(panel, QRect(24, 16, 400, 28), controls::systemFont(18, true), Qt::black, "title");
    title->setText(QStringLiteral("System Memory"));
    textFieldUsedMemoryPercent = makeMemoryField(panel, QRect(40, 70, 140, 40), controls::systemFont(28, true),
                                                 warningBlue(), "textFieldUsedMemoryPercent");
    textFieldUsedMemory =
        makeMemoryField(panel, QRect(40, 112, 300, 22), controls::systemFont(13), Qt::black, "textFieldUsedMemory");
    // The free percentage is drawn in green; the used percentage uses the warning blue.
    textFieldFreeMemoryPercent = makeMemoryField(panel, QRect(40, 150, 140, 40), controls::systemFont(28, true),
                                                 QColor::fromRgbF(0.1804f, 0.549f, 0.1608f),
                                                 "textFieldFreeMemoryPercent");
    textFieldFreeMemory =
        makeMemoryField(panel, QRect(40, 192, 300, 22), controls::systemFont(13), Qt::black, "textFieldFreeMemory");
    viewCSSystemMemory = new controls::ViewCircleSliced(panel);
    viewCSSystemMemory->setObjectName(QStringLiteral("viewCSSystemMemory"));
    viewCSSystemMemory->setGeometry(400, 50, 200, 200);
    buttonSystemMemory = new controls::ButtonStartupIssues(panel);
    buttonSystemMemory->setObjectName(QStringLiteral("buttonSystemMemory"));
    buttonSystemMemory->setText(QStringLiteral("Optimize"));
    // Optimize is 160 px wide, centred horizontally, 62 px above the panel's bottom edge.
    buttonSystemMemory->setGeometry(frame.width() / 2 - 80, frame.height() - 62, 160, 40);
    buttonSystemMemoryClose = new controls::SmallImageButton(panel);
    buttonSystemMemoryClose->setObjectName(QStringLiteral("buttonSystemMemoryClose"));
    const QSize size = controls::SmallImageButton::kImageSize;
    // panel->width() already reflects the frame set above, so close lands 10 px in from the right
    // edge.
    buttonSystemMemoryClose->setGeometry(panel->width() - size.width() - 10, 10, size.width(), size.height());

    // It gets the same frame as the panel, so when shown it takes the panel's place in the window.
    viewResultSystemMemory = new controls::ViewResult;
    viewResultSystemMemory->setObjectName(QStringLiteral("viewResultSystemMemory"));
    viewResultSystemMemory->setGeometry(frame);
    // The result view parents the dialog, so result_ stays valid for as long as that view lives.
    result_ = new ResultDialog(viewResultSystemMemory, QStringLiteral("Optimization Complete"),
                               QStringLiteral("Memory Released."));
    // The static field keeps an empty name; only the number and trailing fields are named for
    // lookups.
    result_->nameFields(QString(), QStringLiteral("textFieldCleanedSystemMemory"),
                        QStringLiteral("textFieldCleanedSystemMemoryTrailingField"));

    // The button clicks are re-emitted as the panel's own signals, which connectView passes to the
    // tools.
    connect(buttonSystemMemory, &QPushButton::clicked, this, &SystemMemoryPanel::optimizeClicked);
    connect(buttonSystemMemoryClose, &QPushButton::clicked, this, &SystemMemoryPanel::closeClicked);
    connect(result_, &ResultDialog::dismissed, this, &SystemMemoryPanel::resultDismissed);
}

SystemMemoryPanel::~SystemMemoryPanel() {
    // Hidden views have no parent; a shown one goes with its overlay as well.
    delete viewSystemMemory.data();
    // Deleting the result view also deletes result_ and its fields.
    delete viewResultSystemMemory.data();
}

void SystemMemoryPanel::setUp(controls::WindowDialogs* dialogs, const std::filesystem::path& imagesFolder) {
    // dialogs_ stays null until this call, and each show and remove slot checks it first.
    dialogs_ = dialogs;
    const auto image = [&](const char* name) { return toolImage(imagesFolder, name); };
    buttonSystemMemoryClose->setImageNormalHover(image("close-dialog-normal.png"), image("close-dialog-hover.png"));
    result_->setImages(imagesFolder);
}

QWidget* SystemMemoryPanel::panelView() const { return viewSystemMemory; }

QWidget* SystemMemoryPanel::resultView() const { return viewResultSystemMemory; }

// If usedPercent gives 75 for used and total, the labels read "75%" and "25%" and the gauge gets
// 0.75.
void SystemMemoryPanel::showFigures(quint64 used, quint64 total) {
    const std::uint64_t percent = usedPercent(used, total);
    textFieldUsedMemoryPercent->setText(QStringLiteral("%1%").arg(percent));
    // The free percentage is derived from the used one, not measured separately.
    textFieldFreeMemoryPercent->setText(QStringLiteral("%1%").arg(100 - percent));
    textFieldUsedMemory->setText(
        QStringLiteral("Used Memory: %1").arg(QString::fromStdString(engine::getFormattedString1024ForSize(used))));
    // When used exceeds total, free memory is clamped to zero instead of wrapping around.
    const std::uint64_t freeBytes = total >= used ? total - used : 0;
    textFieldFreeMemory->setText(QStringLiteral("Free Memory: %1")
                                     .arg(QString::fromStdString(engine::getFormattedString1024ForSize(freeBytes))));
    viewCSSystemMemory->setFraction(double(percent) / 100.0);
}

// Only forwards the amount; the result dialog measures and places the text.
void SystemMemoryPanel::showReleasedAmount(const QString& amount) { result_->showNumber(amount); }

void SystemMemoryPanel::setOptimizing(bool optimizing) {
    buttonSystemMemory->setDisabled(optimizing);
    buttonSystemMemory->setText(optimizing ? QStringLiteral("Optimizing...") : QStringLiteral("Optimize"));
    // Asks for a repaint so the new title and enabled state show at once.
    buttonSystemMemory->update();
}

void SystemMemoryPanel::showPanel() {
    // The overlay tracks Optimize and close for hover. Without dialogs, nothing is shown.
    if (dialogs_) dialogs_->showOverlayDialog(viewSystemMemory, {buttonSystemMemory, buttonSystemMemoryClose});
}

void SystemMemoryPanel::removePanel() {
    if (dialogs_) dialogs_->removeOverlayDialog(viewSystemMemory);
}

void SystemMemoryPanel::showResult() {
    if (dialogs_) dialogs_->showOverlayDialog(viewResultSystemMemory, result_->buttons());
}

void SystemMemoryPanel::removeResult() {
    if (dialogs_) dialogs_->removeOverlayDialog(viewResultSystemMemory);
}

// Seven tool signals drive the panel's slots, and three panel signals reach the tools' click
// handlers.
void connectView(SystemTools& tools, SystemMemoryPanel& panel) {
    QObject::connect(&tools, &SystemTools::memoryFiguresChanged, &panel, &SystemMemoryPanel::showFigures);
    QObject::connect(&tools, &SystemTools::releasedAmountChanged, &panel, &SystemMemoryPanel::showReleasedAmount);
    QObject::connect(&tools, &SystemTools::optimizingChanged, &panel, &SystemMemoryPanel::setOptimizing);
    QObject::connect(&tools, &SystemTools::memoryPanelAsked, &panel, &SystemMemoryPanel::showPanel);
    QObject::connect(&tools, &SystemTools::memoryPanelRemoveAsked, &panel, &SystemMemoryPanel::removePanel);
    QObject::connect(&tools, &SystemTools::memoryResultAsked, &panel, &SystemMemoryPanel::showResult);
    QObject::connect(&tools, &SystemTools::memoryResultRemoveAsked, &panel, &SystemMemoryPanel::removeResult);
    QObject::connect(&panel, &SystemMemoryPanel::optimizeClicked, &tools, &SystemTools::buttonSystemMemoryClicked);
    QObject::connect(&panel, &SystemMemoryPanel::closeClicked, &tools, &SystemTools::buttonSystemMemoryCloseClicked);
    QObject::connect(&panel, &SystemMemoryPanel::resultDismissed, &tools,
                     &SystemTools::buttonResultOKSystemMemoryClicked);
}

}  // namespace ostrelle
