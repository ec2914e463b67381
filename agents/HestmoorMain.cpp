/*
 * Runs Hestmoor as a windowless application with a default-built AppDelegate.
 */
#include "HestmoorAppDelegate.h"

int main() {
    return platform::runWindowlessApplication("Hestmoor", [] { return std::make_unique<hestmoor::AppDelegate>(); });
}
