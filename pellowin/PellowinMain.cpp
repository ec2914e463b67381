/*
 * Starts the Pellowin tool, with one AppDelegate built as its controller.
 */
#include "PellowinAppDelegate.h"
#include "ToolEntry.h"

int main() {
    return toolkit::runTool("Pellowin", [] { return std::make_unique<pellowin::AppDelegate>(); },
                            toolkit::Language::Default);
}
