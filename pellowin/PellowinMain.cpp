#include "PellowinAppDelegate.h"

int main() {
    return platform::runApplication("Pellowin", [] { return std::make_unique<pellowin::AppDelegate>(); });
}
