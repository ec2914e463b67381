#include "CalveskAppDelegate.h"

int main() {
    return platform::runWindowlessApplication("Calvesk", [] { return std::make_unique<calvesk::AppDelegate>(); });
}
