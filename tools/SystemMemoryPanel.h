#pragma once
// The system memory panel (used and free memory as percentages, sizes and a
// pie gauge, and the "Optimize" button) and its result dialog ("Memory
// Released."): the view of the system tools' memory. It owns both views,
// which have no parent while hidden and are shown as in-window dialogs; it
// shows what the system tools tell and tells the clicks. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>

#include "ResultDialog.h"

class QLabel;

namespace controls {
class ButtonStartupIssues;
class SmallImageButton;
class ViewCircleSliced;
class ViewResult;
class ViewSystemMemory;
class WindowDialogs;
}  // namespace controls

namespace ostrelle {

class SystemTools;

class SystemMemoryPanel : public QObject {
    Q_OBJECT

public:
    SystemMemoryPanel();
    ~SystemMemoryPanel() override;
    SystemMemoryPanel(const SystemMemoryPanel&) = delete;
    SystemMemoryPanel& operator=(const SystemMemoryPanel&) = delete;

    // The views are shown through `dialogs`; the buttons' images come from
    // `imagesFolder`.
    void setUp(controls::WindowDialogs* dialogs, const std::filesystem::path& imagesFolder);

    // The panel and its result dialog, for the tests and the gallery.
    QWidget* panelView() const;
    QWidget* resultView() const;

public slots:
    // Percentages, sizes and the gauge.
    void showFigures(quint64 used, quint64 total);
    // Lays out the result line around the released amount's text.
    void showReleasedAmount(const QString& amount);
    // Disables (or enables) the "Optimize" button and titles it accordingly.
    void setOptimizing(bool optimizing);
    void showPanel();
    void removePanel();
    void showResult();
    void removeResult();

signals:
    void optimizeClicked();
    void closeClicked();
    // The result's OK or close button.
    void resultDismissed();

private:
    controls::WindowDialogs* dialogs_ = nullptr;
    QPointer<controls::ViewSystemMemory> viewSystemMemory;
    QLabel* textFieldUsedMemoryPercent = nullptr;
    QLabel* textFieldFreeMemoryPercent = nullptr;
    QLabel* textFieldUsedMemory = nullptr;
    QLabel* textFieldFreeMemory = nullptr;
    controls::ViewCircleSliced* viewCSSystemMemory = nullptr;
    controls::ButtonStartupIssues* buttonSystemMemory = nullptr;
    controls::SmallImageButton* buttonSystemMemoryClose = nullptr;
    QPointer<controls::ViewResult> viewResultSystemMemory;
    // Made with the result view, which owns it.
    ResultDialog* result_ = nullptr;
};

// The system tools' memory figures, freeing and result shown by `panel`, and
// its clicks told to `tools`.
void connectView(SystemTools& tools, SystemMemoryPanel& panel);

}  // namespace ostrelle
