#include "Launch.h"

#include "AppDelegate.h"
#include "Application.h"
#include "ApplicationEntry.h"
#include "Log.h"
#include "RunWorker.h"
#include "SingleInstance.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ostrelle {

namespace {

// Long enough for a worker asked to stop to reach its next stop check and
// count what stayed within its bound (Run::kQuitCountBound), on a busy
// machine too; a worker still running then waits on a file system that
// does not answer.
constexpr double kStuckWorkerSeconds = 1.0;
// How long the program has to end once a quit is asked, whatever waits (a
// part's thread or a system call on a file system that does not answer):
// well past what an ending takes, busy machine and the run's bound included.
constexpr double kQuitDeadlineSeconds = 3.0;

}  // namespace

int runOstrelle(int handedOverStatus, const std::function<void()>& beforeController) {
    // A second start for the same user and home hands over to the running
    // instance, which reopens, and ends here.
    platform::SingleInstance::Outcome outcome = platform::SingleInstance::Outcome::Unclaimed;
    std::string refusal;
    std::unique_ptr<platform::SingleInstance> instance =
        platform::SingleInstance::claim("Zelvane Software/Ostrelle", &outcome, &refusal);
    if (outcome == platform::SingleInstance::Outcome::HandedOver) return handedOverStatus;
    if (outcome == platform::SingleInstance::Outcome::Refused) {
        platform::runAlertAlone("Ostrelle", {kStartRefusedTitle,
                                             refusal + ".\n\nOstrelle keeps its place there to run only once for "
                                                       "your home folder. Remove what stands in the way, then open "
                                                       "Ostrelle again.",
                                             {}, platform::AlertSpec::Style::Critical});
        return EXIT_FAILURE;
    }
    // A scan or clean stuck in a system call (a file that never answers)
    // does not keep the program from ending once it was asked to quit: what
    // the thread would still use is being torn down, so the process ends at
    // once instead of returning.
    RunWorker::setStuckThreadLimit(kStuckWorkerSeconds, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    // Every file the program writes is written whole beside its place and
    // renamed there, each log line is one write and the stores are SQLite's:
    // ending at any moment leaves each of them whole.
    platform::setQuitDeadline(kQuitDeadlineSeconds, [] {
        platform::NSLogf("Ostrelle did not end within %g seconds of the quit; ending without waiting further",
                         kQuitDeadlineSeconds);
        std::fflush(nullptr);
        std::_Exit(0);
    });
    return platform::runApplication("Ostrelle", [&instance, &beforeController] {
        if (beforeController) beforeController();
        auto controller = std::make_unique<AppDelegate>(AppDelegate::Start::SplashFirst);
        controller->setSingleInstance(std::move(instance));
        return controller;
    });
}

}  // namespace ostrelle
