#pragma once
// What a run asks of the browser-quit alert while it waits it out: whether
// the alert is still up. The alert implements it; the runs are handed one.
// Any thread.
namespace ostrelle {

class QuitAlertState {
public:
    virtual bool isShown() const = 0;

protected:
    ~QuitAlertState() = default;
};

}  // namespace ostrelle
