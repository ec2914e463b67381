#include "AppDelegate.h"
#include "SingleInstance.h"

int main() {
    // A second start for the same user and home hands over to the running
    // instance, which reopens, and ends here.
    platform::SingleInstance::Outcome outcome = platform::SingleInstance::Outcome::Unclaimed;
    std::unique_ptr<platform::SingleInstance> instance =
        platform::SingleInstance::claim("com.ZelvaneSoftware.Ostrelle", &outcome);
    if (outcome == platform::SingleInstance::Outcome::HandedOver) return 0;
    return platform::runApplication("Ostrelle", [&instance] {
        auto controller = std::make_unique<ostrelle::AppDelegate>();
        controller->setSingleInstance(std::move(instance));
        return controller;
    });
}
