#pragma once
// The system memory panel (used and free memory as percentages, sizes and a
// pie gauge, and the "Optimize" button) and its result dialog ("Memory
// Released."). Built once; the views have no parent while hidden and are
// shown by the controller's dialog pattern. Main thread only.
#include <QLabel>
#include <QPointer>

#include <cstdint>

#include "ButtonStartupIssues.h"
#include "HoverButtonResultOK.h"
#include "SmallImageButton.h"
#include "ViewCircleSliced.h"
#include "ViewResult.h"
#include "ViewSystemMemory.h"

namespace ostrelle {

class SystemMemoryPanel {
public:
    SystemMemoryPanel();
    ~SystemMemoryPanel();
    SystemMemoryPanel(const SystemMemoryPanel&) = delete;
    SystemMemoryPanel& operator=(const SystemMemoryPanel&) = delete;

    // Writes the figures: percentages, sizes and the gauge; `withStatus` also
    // repeats the used percentage in the status text.
    void setFigures(std::uint64_t used, std::uint64_t total, bool withStatus);
    // Lays out the result line around the released amount's text.
    void setReleasedAmount(const QString& amount);
    // Disables (or enables) the "Optimize" button and titles it accordingly.
    void setOptimizing(bool optimizing);

    QPointer<controls::ViewSystemMemory> viewSystemMemory;
    QLabel* textFieldUsedMemoryPercent = nullptr;
    QLabel* textFieldFreeMemoryPercent = nullptr;
    QLabel* textFieldUsedMemory = nullptr;
    QLabel* textFieldFreeMemory = nullptr;
    QLabel* textSystemMemStatus = nullptr;
    controls::ViewCircleSliced* viewCSSystemMemory = nullptr;
    controls::ButtonStartupIssues* buttonSystemMemory = nullptr;
    controls::SmallImageButton* buttonSystemMemoryClose = nullptr;

    QPointer<controls::ViewResult> viewResultSystemMemory;
    QLabel* textFieldCleanedSystemMemoryEnhancedStaticField = nullptr;
    QLabel* textFieldCleanedSystemMemory = nullptr;
    QLabel* textFieldCleanedSystemMemoryTrailingField = nullptr;
    controls::HoverButtonResultOK* buttonResultOKSystemMemory = nullptr;
    controls::SmallImageButtonLevel2* buttonResultCloseSystemMemory = nullptr;
};

// Builds a result dialog's static line, number and trailing text fields, OK
// and close buttons into `view` (shared with the startup items result).
struct ResultDialogParts {
    QLabel* staticField = nullptr;
    QLabel* numberField = nullptr;
    QLabel* trailingField = nullptr;
    controls::HoverButtonResultOK* ok = nullptr;
    controls::SmallImageButtonLevel2* close = nullptr;
};
ResultDialogParts buildResultDialog(controls::ViewResult* view, const QString& staticText, const QString& trailing);
// Centres number and trailing text on the static line (widths measured in
// the 28- and 16-point system fonts) and shows the number.
void layoutResultDialog(const ResultDialogParts& parts, const QString& number);

}  // namespace ostrelle
