// Ostrelle as its own main starts it, with the first-window watch of the
// start-up row added. bench/run places it in a bundle beside the product's
// resources, so that it finds them as the product does.
#include "AppDelegate.h"
#include "SingleInstance.h"

#include "FirstWindowWatch.h"

int main() {
    platform::SingleInstance::Outcome outcome = platform::SingleInstance::Outcome::Unclaimed;
    std::unique_ptr<platform::SingleInstance> instance =
        platform::SingleInstance::claim("com.ZelvaneSoftware.Ostrelle", &outcome);
    if (outcome == platform::SingleInstance::Outcome::HandedOver) return 1;
    return platform::runApplication("Ostrelle", [&instance] {
        // The application exists by now, the controller not yet.
        bench::FirstWindowWatch::install();
        auto controller = std::make_unique<ostrelle::AppDelegate>();
        controller->setSingleInstance(std::move(instance));
        return controller;
    });
}
