#pragma once
// What the running states of the tool programs share: the tool's controller
// on a shell of the walk's own, awoken; its main window pictured once a
// condition holds; and an end that stops the tool's work and waits for it
// before the controller goes.
#include <functional>
#include <memory>
#include <string>

#include "Clock.h"
#include "Gallery.h"
#include "Images.h"
#include "ShellServices.h"

namespace gallery {

// The tool shell's view of the world during the walk: the tool lies in a
// main bundle of the walk's own (so that markers it keeps beside itself stay
// in the walk's folder), and nothing is launched, activated, opened or quit.
inline toolkit::ShellServices quietShell(const Walk& walk, const std::string& tool) {
    toolkit::ShellServices s;
    const std::filesystem::path bundle = walk.scratch() / "Ostrelle.app" / "Contents" / "MacOS" / (tool + ".app");
    s.ownBundlePath = [bundle] { return bundle; };
    s.launchApplication = [](const std::filesystem::path&) -> std::optional<pid_t> { return std::nullopt; };
    s.runningApplications = [](const std::string&) { return std::vector<platform::RunningApplication>{}; };
    s.activate = [](const platform::RunningApplication&) { return false; };
    s.openURL = [](const std::string&) { return false; };
    s.openMakerPage = [](int) {};
    s.terminate = [] {};
    return s;
}

template <class App>
class ToolStage : public Stage {
public:
    ~ToolStage() override { end(); }

    Windows when(const std::function<bool()>& ready, double limitSeconds = 20.0) {
        return once(ready, {app->window()}, limitSeconds);
    }
    // The tool's first page: launched as the program is, pictured once
    // `ready` holds.
    Windows launch(const std::function<bool()>& ready) {
        app->applicationDidFinishLaunching();
        return when(ready);
    }
    // Stops the tool's work, waits for it and lets the controller go; a stage
    // whose tool uses members of its own calls this in its own destructor.
    void end() {
        if (!app) return;
        if (stopWork) stopWork();
        if (idle) pumpUntil(idle, 60.0);
        app.reset();
        platform::setImagesFolder({});
        settle();
    }

    std::unique_ptr<App> app;
    // Whether the tool's work has ended, and how to stop it; both may reach
    // only `app`.
    std::function<bool()> idle;
    std::function<void()> stopWork;

protected:
    // The tool's images are those of its own bundle inside the product's, as
    // when it runs as a program of its own.
    ToolStage(double timeScale, const std::string& tool) {
        platform::Clock::setTimeScale(timeScale);
        platform::setImagesFolder(std::filesystem::path(GALLERY_BUNDLE_DIR) / "Contents" / "MacOS" / (tool + ".app") /
                                  "Contents" / "Resources");
    }
    void start(std::unique_ptr<App> made) {
        app = std::move(made);
        app->awakeFromNib();
    }
};

}  // namespace gallery
