// The agents' windows. Renquill alone shows one; each page starts it afresh
// in the outside world of that page (Ostrelle still running, no network, no
// update named in the tag store). Calvesk and Hestmoor show nothing.
#include <QLabel>

#include "Authentication.h"
#include "Clock.h"
#include "Gallery.h"
#include "LocalHttpServer.h"
#include "RenquillAppDelegate.h"
#include "UrlFetcher.h"

namespace gallery {

namespace {

struct RenquillStage : Stage {
    static constexpr const char* kProgram = "renquill";
    explicit RenquillStage(Walk& walk) : bundle(walk.scratch() / "Applications" / "Ostrelle" / "Renquill.app") {
        platform::Clock::setTimeScale(0.01);
    }
    ~RenquillStage() override {
        app.reset();
        server.reset();
        platform::UrlFetcher::setAllowPlainHttpToLoopback(false);
        settle();
    }

    // A fresh updater whose world answers as given; launched unless `launch`
    // is false.
    Windows start(bool ostrelleRuns, bool connected, bool launch = true) {
        app.reset();
        renquill::UpdaterEnvironment e;
        e.bundlePath = bundle;
        e.terminate = [] {};
        e.runningApplications = [ostrelleRuns](const std::string& identifier) {
            std::vector<platform::RunningApplication> running;
            if (ostrelleRuns)
                running.push_back({4242, identifier, "/Applications/Ostrelle/Ostrelle.app/Contents/MacOS/Ostrelle"});
            return running;
        };
        e.requestQuit = [](const platform::RunningApplication&) { return false; };
        e.sleep = [](double seconds) { platform::Clock::sleepFor(seconds); };
        e.isConnectedToInternet = [connected] { return connected; };
        e.launchApplication = [](const std::filesystem::path&) { return false; };
        app = std::make_unique<renquill::AppDelegate>(std::move(e));
        app->awakeFromNib();
        if (launch) app->applicationDidFinishLaunching();
        settle();
        return {app->window()};
    }

    // The update named in the tag store, on a server of the walk's own on this
    // machine that takes the request and never answers: the download stays
    // under way.
    Windows downloading() {
        server = std::make_unique<testenv::LocalHttpServer>();
        server->set("/Ostrelle%202.zip", testenv::LocalHttpServer::Response{200, {}, {}, true});
        platform::UrlFetcher::setAllowPlainHttpToLoopback(true);
        // The download goes beside the installed product.
        std::filesystem::create_directories(bundle.parent_path());
        platform::Authentication tags;
        tags.SetValueForTag(renquill::kTagZipLocation, server->base() + "/Ostrelle 2.zip");
        tags.SetValueForTag(renquill::kTagHelperUpdate, "NO");
        Windows windows = start(false, true);
        if (app->textFieldProgress->text() != renquill::kDownloadingText) return {};
        return windows;
    }

    std::filesystem::path bundle;
    std::unique_ptr<testenv::LocalHttpServer> server;
    std::unique_ptr<renquill::AppDelegate> app;
};

}  // namespace

std::vector<Page> agentPages() {
    return {
        pageOf<RenquillStage>("window", [](RenquillStage& s) { return s.start(false, true, false); }),
        pageOf<RenquillStage>("ostrelle-still-running", [](RenquillStage& s) { return s.start(true, true); }),
        pageOf<RenquillStage>("not-connected", [](RenquillStage& s) { return s.start(false, false); }),
        pageOf<RenquillStage>("no-update-named", [](RenquillStage& s) { return s.start(false, true); }),
        pageOf<RenquillStage>("downloading", [](RenquillStage& s) { return s.downloading(); }),
    };
}

}  // namespace gallery
