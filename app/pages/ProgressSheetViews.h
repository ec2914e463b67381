#pragma once
// The progress sheet of the system tools' long operations: its indicator, its
// text and its button. Each long operation titles the button and points it at
// its abort. Owned by MainWindow; main thread only.
#include <functional>

#include "PlistValue.h"
#include "ProgressSheet.h"

class QLabel;
class QPushButton;

namespace ostrelle {

class ProgressSheetViews : public ProgressSheet {
    Q_OBJECT
public:
    explicit ProgressSheetViews(QWidget* window);

    // In front, across the top middle of the main window's `frame`.
    void showOver(const QRect& frame);
    // One update of the bar and the text (the keys of ProgressUpdate).
    void showProgress(const platform::PlistDict& progress);
    // Whether the bar is at rest: neither running nor advanced.
    bool isIdle() const;
    // The button's title and the one action it takes now.
    void setAbortAction(const QString& title, std::function<void()> action);

private:
    ProgressIndicator* progressIndicator = nullptr;
    QLabel* textFieldProgress = nullptr;
    QPushButton* buttonAbort = nullptr;
};

}  // namespace ostrelle
