#pragma once
// The hover pop-up of a tool window: a window filled by a coloured box. While
// the pointer rests on the box the pop-up stays; otherwise the next check,
// every 7 seconds, hides it. The owner places, fills and shows the window,
// then calls startChecking(). Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "Clock.h"

namespace toolkit {

class HoverPopUp : public QObject {
    Q_OBJECT
public:
    static constexpr double kCheckInterval = 7;

    explicit HoverPopUp(QObject* parent = nullptr);
    ~HoverPopUp() override;

    QWidget* popUpWindow() const { return popUpWindow_.data(); }
    void setPopUpWindow(QWidget* window) { popUpWindow_ = window; }
    // The box whose pointer entries and exits this object follows.
    QWidget* popUpBox() const { return popUpBox_.data(); }
    void setPopUpBox(QWidget* box);

    // Clears the hover flag and schedules the first check.
    void startChecking();
    // The check: while hovered, postpones itself by kCheckInterval; otherwise
    // hides the pop-up window.
    void allPopupsVisibilty();
    void mouseEntered();
    void mouseExited();
    // The close button: hides the window at once; a pending check stays.
    void popUpClose();

    bool mouseHoverForPopUp() const { return mouseHoverForPopUp_; }
    bool checkPending() const { return timerForPopUp_ && timerForPopUp_->isValid(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleCheck();

    QPointer<QWidget> popUpWindow_;
    QPointer<QWidget> popUpBox_;
    std::unique_ptr<platform::Timer> timerForPopUp_;
    bool mouseHoverForPopUp_ = false;
};

}  // namespace toolkit
