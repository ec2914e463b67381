/*
 * Hands toolkit::runTool the tool's name and a factory for its app delegate.
 */
#include "TindrelAppDelegate.h"
#include "ToolEntry.h"

int main() {
    return toolkit::runTool("Tindrel", [] { return std::make_unique<tindrel::AppDelegate>(); },
                            toolkit::Language::FromTag);
}
