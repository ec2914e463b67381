#pragma once
// The update check's prompts: the offer ("A new version (...) is available."
// with its release notes, Cancel, Update and a close button) and the
// no-update prompt (its text, OK and a close button). A prompt view lies on an
// overlay only while it is shown; a hidden one has no parent, so it goes with
// this owner. The overlay host puts them on and takes them off; the buttons
// tell their clicks by signals. Main thread only.
#include <QObject>
#include <QPointer>

#include <vector>

#include "UpdatePrompt.h"

class QLabel;
class QPixmap;
class QTextEdit;
class QWidget;

namespace controls {
class HoverButtonSettingsApply;
class HoverTrackingButton;
class WindowDialogs;
class SmallImageButton;
}  // namespace controls

namespace ostrelle {

class UpdateFlow;

class UpdatePrompts : public QObject {
    Q_OBJECT
public:
    // The close buttons' images (null: the button draws none).
    UpdatePrompts(const QPixmap* closeNormal, const QPixmap* closeHover, QObject* parent = nullptr);
    ~UpdatePrompts() override;

    // The window's in-window dialogs, which show the views and take them off.
    void setDialogs(controls::WindowDialogs* dialogs);
    // Whether the prompt lies on an overlay now.
    bool isShown(ostrelle::UpdatePrompt prompt) const;
    // The prompt's own view: its controls are named after what they are
    // ("textFieldVersionInfo", "buttonUpdatePromptUpdate", ...), and tests and
    // the screens reach them by those names.
    QWidget* view(ostrelle::UpdatePrompt prompt) const;

public slots:
    // Handed to the host as they are asked for (the host shows a view once).
    void show(ostrelle::UpdatePrompt prompt);
    void remove(ostrelle::UpdatePrompt prompt);
    // The offer's two texts, and the no-update prompt's.
    void showOffer(const QString& versionInfo, const QString& releaseNotes);
    void showNoUpdateText(const QString& text);

signals:
    // The offer's Update, its Cancel, its close button.
    void updateClicked();
    void cancelClicked();
    void closeClicked();
    // The no-update prompt's OK and its close button.
    void noUpdateOkClicked();
    void noUpdateCloseClicked();

private:
    QPointer<QWidget> updatePrompt_;
    QPointer<QWidget> noUpdatePrompt_;
    QLabel* versionInfo_ = nullptr;
    QTextEdit* releaseNotes_ = nullptr;
    QLabel* noUpdateText_ = nullptr;
    controls::HoverButtonSettingsApply* update_ = nullptr;
    controls::HoverButtonSettingsApply* cancel_ = nullptr;
    controls::SmallImageButton* close_ = nullptr;
    controls::HoverButtonSettingsApply* noUpdateOk_ = nullptr;
    controls::SmallImageButton* noUpdateClose_ = nullptr;
    controls::WindowDialogs* dialogs_ = nullptr;
};

// The update flow and its prompts, wired to each other: the prompts show
// what the flow tells and tell it their clicks.
void connectView(UpdateFlow& flow, UpdatePrompts& prompts);

}  // namespace ostrelle
