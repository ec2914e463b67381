#pragma once
// The link under the main button reads "Skip" while a scan runs and "Scan
// Again" once it ends: the one takes the other's place under the pointer and
// under the keyboard, and a click or key the user meant for Skip must never
// start a scan. For kSettleSeconds of the program clock after that swap the
// link takes no click, nor ever the click of a press begun on "Skip"; the
// keyboard leaves it for the main button, which takes no key it got that way
// for the same moment. Any later change of the link ends the guard. Main
// thread only.
#include <QObject>
#include <QPointer>

#include <optional>

class QAbstractButton;

namespace ostrelle {

class LinkSwapGuard final : public QObject {
    Q_OBJECT
public:
    // The moment, in seconds of Clock::monotonicSeconds (real time unless a
    // test fakes it: a user's reaction does not follow the clock's scale).
    static constexpr double kSettleSeconds = 0.6;

    // Guards `link`, handing the keyboard to `mainButton`; a child of `link`.
    LinkSwapGuard(QAbstractButton* link, QAbstractButton* mainButton);

    // The link now reads what starts a scan, in place of "Skip".
    void swapped();
    // The link changed again: whatever it reads now was chosen there.
    void reset();
    // Whether a click of the link that comes now is taken (a click of a
    // press begun before the swap is used up by this answer).
    bool takesClick();
    // The moment after the swap is over.
    bool settled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* link_;
    QPointer<QAbstractButton> main_;
    std::optional<double> swappedAt_;
    // A press on the link was under way at the swap.
    bool pressAcross_ = false;
    // The main button got the keyboard from the link at the swap.
    bool keysHeld_ = false;
};

}  // namespace ostrelle
