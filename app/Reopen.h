#pragma once
// A second start of the program while this one runs: the claim on the one
// running instance, and the reopen it asks for, which brings the main window
// forward (and starts a login start's pending scan at once instead of after
// its delay).
//
// Main thread only.
#include <QObject>

#include <functional>
#include <memory>

#include "SingleInstance.h"

class QWidget;

namespace ostrelle {

class Presets;

class Reopen : public QObject {
    Q_OBJECT

public:
    struct Needs {
        // The main window.
        QWidget* window = nullptr;
        // The live presets ("Minimize On Login").
        const Presets* presets = nullptr;
        // Takes the login start's mark: true once while a login start still
        // waits for its delayed scan.
        std::function<bool()> takeLoginStartMark;
    };

    explicit Reopen(Needs needs);
    Reopen(const Reopen&) = delete;
    Reopen& operator=(const Reopen&) = delete;

    // The claim handed over at start-up: a second start's request comes to
    // applicationShouldHandleReopen while this object lives.
    void setSingleInstance(std::unique_ptr<platform::SingleInstance> instance);
    // Shows the window; answers false (the framework does nothing of its own).
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Brings the main window forward and makes it the active one, shown
    // again when it was hidden and restored when it was minimized.
    void showQuandrel();
    // A scan's result page is up: a login start's window comes forward
    // unless the user chose to stay minimized; the mark is taken either way.
    void showAfterLoginScan();

signals:
    // The login start's wait is cut short: the window comes forward, its
    // scan starts now and its delayed one is called off.
    void loginScanDue();

private:
    Needs s_;
    std::unique_ptr<platform::SingleInstance> singleInstance_;
    // Gone with this object: a request served later is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
