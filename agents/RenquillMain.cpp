/*
 * Runs Renquill as a windowed application with a default-built AppDelegate.
 */
#include "RenquillAppDelegate.h"

int main() {
    return platform::runApplication("Renquill", [] { return std::make_unique<renquill::AppDelegate>(); });
}
