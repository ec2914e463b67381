#pragma once
// The progress sheet of the system tools' long operations: its indicator, its
// text and its button. Each long operation titles the button and points it at
// its abort. Owned by MainWindow; main thread only.
class QLabel;
class QPushButton;
class QWidget;

namespace controls {
class ProgressIndicator;
}

namespace ostrelle {

class ProgressSheet;

class ProgressSheetViews {
public:
    ProgressSheet* windowProgress = nullptr;
    controls::ProgressIndicator* progressIndicator = nullptr;
    QLabel* textFieldProgress = nullptr;
    QPushButton* buttonAbort = nullptr;

    void build(QWidget* window);
};

}  // namespace ostrelle
