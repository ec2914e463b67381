#include "SystemMemoryPanel.h"

#include <cmath>

#include "Drawing.h"
#include "SizeText.h"
#include "WarningFigures.h"

namespace ostrelle {

namespace {

constexpr int kMemoryWindowHeight = 521;
// The panels' frames as laid out on the window, origin at the bottom left.
constexpr QRect kPanelFrame(173, 94, 666, 332);

QLabel* makeMemoryField(QWidget* parent, const QRect& frame, const QFont& font, const QColor& color = Qt::black,
                  Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(parent);
    label->setGeometry(frame);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

controls::SmallImageButton* placeMemoryClose(controls::SmallImageButton* button, QWidget* view) {
    const QSize size = controls::SmallImageButton::kImageSize;
    button->setGeometry(view->width() - size.width() - 10, 10, size.width(), size.height());
    return button;
}

}  // namespace

ResultDialogParts buildResultDialog(controls::ViewResult* view, const QString& staticText, const QString& trailing) {
    ResultDialogParts parts;
    const int w = view->width();
    parts.staticField = makeMemoryField(view, QRect(40, 80, w - 80, 26), controls::systemFont(18, true), Qt::black,
                                  Qt::AlignHCenter);
    parts.staticField->setText(staticText);
    parts.numberField = makeMemoryField(view, QRect(0, 130, 100, 40), controls::systemFont(28));
    parts.trailingField = makeMemoryField(view, QRect(0, 138, 100, 26), controls::systemFont(16));
    parts.trailingField->setText(trailing);
    parts.ok = new controls::HoverButtonResultOK(view);
    parts.ok->setText(QStringLiteral("OK"));
    parts.ok->setGeometry(w / 2 - 60, view->height() - 80, 120, 44);
    parts.close = new controls::SmallImageButtonLevel2(view);
    placeMemoryClose(parts.close, view);
    return parts;
}

void layoutResultDialog(const ResultDialogParts& parts, const QString& number) {
    const qreal numberWidth = controls::textWidth(number, controls::systemFont(28));
    const qreal trailingWidth = controls::textWidth(parts.trailingField->text(), controls::systemFont(16));
    const ResultLine line = layoutResultLine(QRectF(parts.staticField->geometry()), numberWidth, trailingWidth);
    parts.numberField->setGeometry(int(std::round(line.numberX)), parts.numberField->y(),
                                   int(std::ceil(line.numberWidth)), parts.numberField->height());
    parts.trailingField->setGeometry(int(std::round(line.trailingX)), parts.trailingField->y(),
                                     int(std::ceil(line.trailingWidth)), parts.trailingField->height());
    parts.numberField->setText(number);
}

SystemMemoryPanel::SystemMemoryPanel() {
    const QRect frame = controls::qtFrameFromCocoa(kPanelFrame, kMemoryWindowHeight);
    viewSystemMemory = new controls::ViewSystemMemory;
    viewSystemMemory->setGeometry(frame);
    QWidget* panel = viewSystemMemory;
    auto* title = makeMemoryField(panel, QRect(24, 16, 400, 28), controls::systemFont(18, true));
    title->setText(QStringLiteral("System Memory"));
    textFieldUsedMemoryPercent = makeMemoryField(panel, QRect(40, 70, 140, 40), controls::systemFont(28, true),
                                           warningBlue());
    textFieldUsedMemory = makeMemoryField(panel, QRect(40, 112, 300, 22), controls::systemFont(13));
    textFieldFreeMemoryPercent = makeMemoryField(panel, QRect(40, 150, 140, 40), controls::systemFont(28, true),
                                           QColor::fromRgbF(0.1804f, 0.549f, 0.1608f));
    textFieldFreeMemory = makeMemoryField(panel, QRect(40, 192, 300, 22), controls::systemFont(13));
    textSystemMemStatus = makeMemoryField(panel, QRect(40, 230, 300, 22), controls::systemFont(13, true));
    viewCSSystemMemory = new controls::ViewCircleSliced(panel);
    viewCSSystemMemory->setGeometry(400, 50, 200, 200);
    buttonSystemMemory = new controls::ButtonStartupIssues(panel);
    buttonSystemMemory->setText(QStringLiteral("Optimize"));
    buttonSystemMemory->setGeometry(frame.width() / 2 - 80, frame.height() - 62, 160, 40);
    buttonSystemMemoryClose = placeMemoryClose(new controls::SmallImageButton(panel), panel);

    viewResultSystemMemory = new controls::ViewResult;
    viewResultSystemMemory->setGeometry(frame);
    const ResultDialogParts parts = buildResultDialog(viewResultSystemMemory, QStringLiteral("Optimization Complete"),
                                                      QStringLiteral("Memory Released."));
    textFieldCleanedSystemMemoryEnhancedStaticField = parts.staticField;
    textFieldCleanedSystemMemory = parts.numberField;
    textFieldCleanedSystemMemoryTrailingField = parts.trailingField;
    buttonResultOKSystemMemory = parts.ok;
    buttonResultCloseSystemMemory = parts.close;
}

SystemMemoryPanel::~SystemMemoryPanel() {
    // Hidden views have no parent; a shown one goes with its overlay as well.
    delete viewSystemMemory.data();
    delete viewResultSystemMemory.data();
}

void SystemMemoryPanel::setFigures(std::uint64_t used, std::uint64_t total, bool withStatus) {
    const std::uint64_t percent = usedPercent(used, total);
    textFieldUsedMemoryPercent->setText(QStringLiteral("%1%").arg(percent));
    textFieldFreeMemoryPercent->setText(QStringLiteral("%1%").arg(100 - percent));
    textFieldUsedMemory->setText(
        QStringLiteral("Used Memory: %1").arg(QString::fromStdString(engine::getFormattedString1024ForSize(used))));
    const std::uint64_t freeBytes = total >= used ? total - used : 0;
    textFieldFreeMemory->setText(QStringLiteral("Free Memory: %1")
                                     .arg(QString::fromStdString(engine::getFormattedString1024ForSize(freeBytes))));
    if (withStatus) textSystemMemStatus->setText(textFieldUsedMemoryPercent->text());
    viewCSSystemMemory->setFraction(double(percent) / 100.0);
}

void SystemMemoryPanel::setReleasedAmount(const QString& amount) {
    layoutResultDialog({textFieldCleanedSystemMemoryEnhancedStaticField, textFieldCleanedSystemMemory,
                        textFieldCleanedSystemMemoryTrailingField, buttonResultOKSystemMemory,
                        buttonResultCloseSystemMemory},
                       amount);
}

void SystemMemoryPanel::setOptimizing(bool optimizing) {
    buttonSystemMemory->setDisabled(optimizing);
    buttonSystemMemory->setText(optimizing ? QStringLiteral("Optimizing...") : QStringLiteral("Optimize"));
    buttonSystemMemory->update();
}

}  // namespace ostrelle
