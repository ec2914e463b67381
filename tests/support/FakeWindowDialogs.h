/*
 * Implements the window's dialog interface without opening any window: each call only updates the
 * public fields below. A test sets some fields beforehand (answer, barIdle, extraDialogs) and
 * reads the rest afterwards. Overlay views are kept as a list of the views currently shown, so
 * dialogsShown follows both shows and removals.
 */
#pragma once
// The window's dialogs and progress sheet for tests: records what is shown
// and the progress sent, answers the YES/NO question from `answer`, and
// counts the dialogs shown. Each answer can be replaced for one test.
#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "WindowDialogs.h"

namespace testenv {

class FakeWindowDialogs : public controls::WindowDialogs {
public:
    void showOverlayDialog(QWidget* view, const std::vector<controls::HoverTrackingButton*>&) override {
        // A view shown twice is listed once, so the count does not grow on a repeated show.
        if (std::find(shown.begin(), shown.end(), view) == shown.end()) shown.push_back(view);
    }
    // std::erase drops every copy of the view; removing a view that was never shown changes
    // nothing.
    void removeOverlayDialog(QWidget* view) override { std::erase(shown, view); }
    // extraDialogs lets a test count dialogs that have no view in `shown`.
    unsigned dialogsShown() const override { return unsigned(shown.size()) + extraDialogs; }
    void showProcessRunningDialog() override { ++processRunningShown; }
    bool askYesNo(const std::string& title, const std::string& message) override {
        questions.push_back({title, message});
        // Every question is recorded first; with no answer set, each one is answered NO.
        return answer ? answer(title, message) : false;
    }

    void beginProgressWindow() override {
        ++sheetsBegun;
        sheetShown = true;
    }
    void updateProgress(const platform::PlistDict& progress) override { progressSent.push_back(progress); }
    void endProgressWindow() override {
        ++sheetsEnded;
        sheetShown = false;
    }
    bool progressBarIdle() const override { return barIdle; }
    // The action is only stored, not run: a test can call abortAction itself to play a press of
    // the abort button.
    void setAbortAction(const QString& title, std::function<void()> action) override {
        abortTitle = title;
        abortAction = std::move(action);
    }
    void bringMainWindowToFront() override { ++broughtForward; }

    std::vector<QWidget*> shown;
    unsigned extraDialogs = 0;
    int processRunningShown = 0;
    std::vector<std::pair<std::string, std::string>> questions;
    std::function<bool(const std::string& title, const std::string& message)> answer;
    int sheetsBegun = 0;
    int sheetsEnded = 0;
    bool sheetShown = false;
    std::vector<platform::PlistDict> progressSent;
    bool barIdle = true;
    QString abortTitle;
    std::function<void()> abortAction;
    int broughtForward = 0;
};

}  // namespace testenv
