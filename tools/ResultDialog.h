#pragma once
// A result dialog's parts ("Optimization Complete" over "1.24 GB Memory
// Released.", and the startup items' "Startup Items Removed" line): its
// static line, the number and trailing text centred on it, OK and close.
// The views that own such a dialog build and lay it out here. Main thread only.
#include <QLabel>
#include <QString>

#include "HoverButtonResultOK.h"
#include "SmallImageButton.h"
#include "ViewResult.h"

namespace ostrelle {

struct ResultDialogParts {
    QLabel* staticField = nullptr;
    QLabel* numberField = nullptr;
    QLabel* trailingField = nullptr;
    controls::HoverButtonResultOK* ok = nullptr;
    controls::SmallImageButtonLevel2* close = nullptr;
};
// Builds the parts into `view`.
ResultDialogParts buildResultDialog(controls::ViewResult* view, const QString& staticText, const QString& trailing);
// Centres number and trailing text on the static line (widths measured in
// the 28- and 16-point system fonts) and shows the number.
void layoutResultDialog(const ResultDialogParts& parts, const QString& number);

}  // namespace ostrelle
