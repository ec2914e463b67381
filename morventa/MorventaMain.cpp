/*
 * Starts the tool named Morventa with a new AppDelegate.
 */
#include "MorventaAppDelegate.h"
#include "ToolEntry.h"

int main() {
    return toolkit::runTool("Morventa", [] { return std::make_unique<morventa::AppDelegate>(); },
                            toolkit::Language::Default);
}
