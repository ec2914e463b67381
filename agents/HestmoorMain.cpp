#include "HestmoorAppDelegate.h"

int main() {
    return platform::runApplication("Hestmoor", [] { return std::make_unique<hestmoor::AppDelegate>(); });
}
