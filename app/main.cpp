#include "AppDelegate.h"

int main() {
    return platform::runApplication("Ostrelle", [] { return std::make_unique<ostrelle::AppDelegate>(); });
}
