#pragma once
// Ostrelle during the walk: its one controller on the product bundle, started
// as a login-item start whose delayed scan is called off, so that the window
// first shows the home page before any scan; the pages then scan, clean and
// open the tools as a user would.
#include <memory>
#include <vector>

#include "AppDelegate.h"
#include "Gallery.h"
#include "MainWindow.h"

namespace gallery {

struct OstrelleStage : Stage {
    static constexpr const char* kProgram = "ostrelle";
    explicit OstrelleStage(Walk& walk);
    ~OstrelleStage() override;

    ostrelle::AppDelegate& app() { return *controller; }
    ostrelle::MainWindow& w() { return *controller->window(); }
    // The main window alone.
    Windows window() { return {controller->window()}; }

    // The whole launch after the splash: window shown, start-up steps done,
    // no scan under way.
    void launch();
    bool launched = false;
    // The main window once `ready` holds.
    Windows when(const std::function<bool()>& ready, double limitSeconds = 20.0) {
        return once(ready, window(), limitSeconds);
    }
    // Runs until no scan or clean runs any more.
    bool workEnded();

    std::unique_ptr<ostrelle::AppDelegate> controller;
};

// The two halves of Ostrelle's table: the main road with its dialogs, then
// the tools and settings.
std::vector<Page> ostrelleRoadPages();
std::vector<Page> ostrelleToolPages();

}  // namespace gallery
