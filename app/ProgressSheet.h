#pragma once
// The progress sheet that the system tools' long operations (extension and
// iPhoto scans and cleans) show on the main window: a bar that may be
// determinate or not, and a status text under it. The operations drive it
// through a dictionary of optional keys (Popups::updateProgress).
#include <QWidget>

#include "ProgressIndicator.h"

namespace ostrelle {

// The bar and the progress dictionary's keys live with the shared controls.
using controls::ProgressIndicator;
using controls::kProgressHideUnhide;
using controls::kProgressIndicatorType;
using controls::kProgressStartStopAnimation;
using controls::kProgressStatus;
using controls::kProgressIncrement;
using controls::kProgressMinValue;
using controls::kProgressMaxValue;
using controls::kProgressDoubleValue;

// The sheet window itself: modal to the main window while shown.
class ProgressSheet : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSheet(QWidget* mainWindow);
};

}  // namespace ostrelle
