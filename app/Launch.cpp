#include "Launch.h"

#include "AppDelegate.h"
#include "RunWorker.h"
#include "SingleInstance.h"

#include <cstdio>
#include <cstdlib>

namespace ostrelle {

namespace {

// Long enough for any worker that still runs to reach its next stop check.
constexpr double kStuckWorkerSeconds = 20;

}  // namespace

int runOstrelle(int handedOverStatus, const std::function<void()>& beforeController) {
    // A second start for the same user and home hands over to the running
    // instance, which reopens, and ends here.
    platform::SingleInstance::Outcome outcome = platform::SingleInstance::Outcome::Unclaimed;
    std::unique_ptr<platform::SingleInstance> instance =
        platform::SingleInstance::claim("Zelvane Software/Ostrelle", &outcome);
    if (outcome == platform::SingleInstance::Outcome::HandedOver) return handedOverStatus;
    // A scan or clean stuck in a system call (a file that never answers)
    // does not keep the program from ending once it was asked to quit: what
    // the thread would still use is being torn down, so the process ends at
    // once instead of returning.
    RunWorker::setStuckThreadLimit(kStuckWorkerSeconds, [] {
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
