#include "CalveskAppDelegate.h"

int main() {
    return platform::runApplication("Calvesk", [] { return std::make_unique<calvesk::AppDelegate>(); });
}
