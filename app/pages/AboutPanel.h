#pragma once
// The about panel: the program's name, its version, the maker's site link,
// OK and a close button. Its view lies on an overlay only while it is shown;
// a hidden one has no parent, so it goes with this owner. The overlay host
// puts it on and takes it off; the buttons tell their clicks by signals.
// Main thread only.
#include <QObject>
#include <QPointer>

#include <vector>

class QLabel;
class QPixmap;
class QWidget;

namespace controls {
class ButtonSiteLink;
class HoverButtonSettingsApply;
class HoverTrackingButton;
class WindowDialogs;
class SmallImageButton;
}  // namespace controls

namespace ostrelle {

class AboutPanel : public QObject {
    Q_OBJECT
public:
    // The close button's images (null: the button draws none).
    AboutPanel(const QPixmap* closeNormal, const QPixmap* closeHover, QObject* parent = nullptr);
    ~AboutPanel() override;

    // The window's in-window dialogs, which show the views and take them off.
    void setDialogs(controls::WindowDialogs* dialogs);
    bool isShown() const;
    // The panel's own view: its controls are named after what they are
    // ("textFieldAboutPanelVersion", "buttonAboutPanelOK", ...), and tests and
    // the screens reach them by those names.
    QWidget* view() const { return view_; }

public slots:
    // Handed to the host with its version line; no button shows a hover.
    void show(const QString& version);
    void remove();

signals:
    void closeClicked();
    void okClicked();
    void siteLinkClicked();

private:
    QPointer<QWidget> view_;
    QLabel* version_ = nullptr;
    controls::SmallImageButton* close_ = nullptr;
    controls::HoverButtonSettingsApply* ok_ = nullptr;
    controls::ButtonSiteLink* siteLink_ = nullptr;
    controls::WindowDialogs* dialogs_ = nullptr;
};

}  // namespace ostrelle
