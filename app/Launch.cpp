#include "Launch.h"

#include "AppDelegate.h"
#include "SingleInstance.h"

namespace ostrelle {

int runOstrelle(int handedOverStatus, const std::function<void()>& beforeController) {
    // A second start for the same user and home hands over to the running
    // instance, which reopens, and ends here.
    platform::SingleInstance::Outcome outcome = platform::SingleInstance::Outcome::Unclaimed;
    std::unique_ptr<platform::SingleInstance> instance =
        platform::SingleInstance::claim("com.ZelvaneSoftware.Ostrelle", &outcome);
    if (outcome == platform::SingleInstance::Outcome::HandedOver) return handedOverStatus;
    return platform::runApplication("Ostrelle", [&instance, &beforeController] {
        if (beforeController) beforeController();
        auto controller = std::make_unique<AppDelegate>(AppDelegate::Start::SplashFirst);
        controller->setSingleInstance(std::move(instance));
        return controller;
    });
}

}  // namespace ostrelle
