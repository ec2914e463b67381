#include "DravelinAppDelegate.h"

int main() {
    return platform::runApplication("Dravelin", [] { return std::make_unique<dravelin::AppDelegate>(); });
}
