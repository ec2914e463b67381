#include "TindrelAppDelegate.h"

int main() {
    return platform::runApplication("Tindrel", [] { return std::make_unique<tindrel::AppDelegate>(); });
}
