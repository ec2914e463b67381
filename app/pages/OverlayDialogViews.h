#pragma once
// The main window's in-window dialogs: each view is made once and lies on an
// overlay only while its dialog is shown; a hidden one has no parent, so these
// views are deleted with this owner. The overlay host (Popups) puts them on
// and takes them off; the dialogs tell their answers by signals. Owned by
// MainWindow; main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QPixmap;

namespace controls {
class ButtonSettingsSaved;
class HoverTrackingButton;
class SmallImageButtonLevel2;
}  // namespace controls

namespace ostrelle {

class OverlayDialogViews : public QObject {
    Q_OBJECT
public:
    enum Dialog {
        SelectDayPrompt,
        SkipPromptForScan,
        SkipPromptForClean,
        ActivatedCleaned,
        ProcessRunningDialog,
        NothingSelectedForClean,
    };
    Q_ENUM(Dialog)
    // How a view comes onto the window with the buttons that hover on it, and
    // off again.
    struct Host {
        std::function<void(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons)> show;
        std::function<void(QWidget* view)> remove;
    };

    explicit OverlayDialogViews(QObject* parent);
    ~OverlayDialogViews() override;

    void setHost(Host host);
    void applyLook(const QPixmap& closeNormal, const QPixmap& closeHover);
    // Showing a dialog already shown, or removing one not shown, does nothing.
    void show(Dialog dialog);
    void remove(Dialog dialog);
    // Whether the dialog lies on an overlay now.
    bool isShown(Dialog dialog) const;
    // The dialog's own view: its controls are named after what they do, and
    // tests and the screens reach them by those names.
    QWidget* view(Dialog dialog) const;

signals:
    // Its close button, OK or No.
    void dismissed(ostrelle::OverlayDialogViews::Dialog dialog);
    // Its Yes.
    void confirmed(ostrelle::OverlayDialogViews::Dialog dialog);

private:
    struct Parts {
        // Watched: a view shown at the end goes with its overlay.
        QPointer<QWidget> view;
        controls::SmallImageButtonLevel2* close = nullptr;
        // OK or No, and Yes where the dialog asks.
        controls::ButtonSettingsSaved* dismiss = nullptr;
        controls::ButtonSettingsSaved* confirm = nullptr;
    };
    std::array<Parts, 6> dialogs_;
    Host host_;
};

}  // namespace ostrelle
