#pragma once
// The Tools page's part of the window set-up: the panel is laid out on the
// page's scrolling content, the memory and disk panels' used percentages show
// on their tiles, and each of its buttons is given what opens its tool.
//
// Main thread only; used once, at window set-up.
#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace ostrelle {

class MainWindow;
class ToolsPanel;

class ToolsPanelWiring {
public:
    struct Needs {
        ToolsPanel* panel = nullptr;
        MainWindow* window = nullptr;
        // The memory and disk panels' repeated used percentage, when those panels exist.
        QLabel* memoryStatus = nullptr;
        QLabel* diskStatus = nullptr;
        // What the tiles open.
        std::function<void()> showSystemMemory;
        std::function<void()> showSystemSpace;
        std::function<void()> openExtensionsManager;
        std::function<void()> openIPhotoCleaner;
        std::function<void()> openMailAttachments;
        // Gives the extensions manager's Clean button its caption.
        std::function<void()> titleExtensionsCleanButton;
        // Starts a bundle of the main bundle's Contents/MacOS folder by name,
        // with these "NAME=value" entries added to its environment.
        std::function<void(const std::string& name, const std::vector<std::string>& environment)> launchApp;
    };

    explicit ToolsPanelWiring(Needs needs) : s_(std::move(needs)) {}

    void connect();

private:
    Needs s_;
};

}  // namespace ostrelle
