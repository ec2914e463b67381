/*
 * Entry point that runs the tool named Dravelin with a freshly made AppDelegate.
 */
#include "DravelinAppDelegate.h"
#include "ToolEntry.h"

int main() {
    return toolkit::runTool("Dravelin", [] { return std::make_unique<dravelin::AppDelegate>(); },
                            toolkit::Language::FromTag);
}
