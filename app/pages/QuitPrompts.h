#pragma once
// The two quit prompts shown while a run goes on ("A scan is running..." and
// "A clean is running..."), each with its exit and stay buttons. A prompt
// view lies on an overlay only while it is shown; a hidden one has no parent,
// so it goes with this owner. The overlay host puts them on and takes them
// off; the buttons tell their clicks by signals. Main thread only.
#include <QObject>
#include <QPointer>

#include <array>
#include <vector>

#include "QuitPrompt.h"

class QWidget;

namespace controls {
class HoverButtonSettingsApply;
class HoverTrackingButton;
class WindowDialogs;
}  // namespace controls

namespace ostrelle {

class QuitFlow;

class QuitPrompts : public QObject {
    Q_OBJECT
public:
    explicit QuitPrompts(QObject* parent = nullptr);
    ~QuitPrompts() override;

    // The window's in-window dialogs, which show the views and take them off.
    void setDialogs(controls::WindowDialogs* dialogs);
    // Whether the prompt lies on an overlay now.
    bool isShown(ostrelle::QuitPrompt prompt) const;
    // The prompt's own view: its buttons are named after what they do
    // ("buttonWindowCloseExitScanRunning", ...), and tests and the screens
    // reach them by those names.
    QWidget* view(ostrelle::QuitPrompt prompt) const;

public slots:
    // Showing a prompt already shown, or removing one not shown, does nothing.
    void show(ostrelle::QuitPrompt prompt);
    void remove(ostrelle::QuitPrompt prompt);

signals:
    // "Yes, Skip ... & Exit", and "No".
    void exitClicked(ostrelle::QuitPrompt prompt);
    void stayClicked(ostrelle::QuitPrompt prompt);

private:
    struct Parts {
        // Watched: a view shown at the end goes with its overlay.
        QPointer<QWidget> view;
        controls::HoverButtonSettingsApply* exit = nullptr;
        controls::HoverButtonSettingsApply* stay = nullptr;
    };
    std::array<Parts, 2> prompts_;
    controls::WindowDialogs* dialogs_ = nullptr;
};

// The prompts `flow` asks for shown and taken off, and the button clicked
// told to it.
void connectView(QuitFlow& flow, QuitPrompts& prompts);

}  // namespace ostrelle
