#include "MorventaAppDelegate.h"

int main() {
    return platform::runApplication("Morventa", [] { return std::make_unique<morventa::AppDelegate>(); });
}
