#pragma once
// The Tools page's part of the window set-up: the panel is laid out on the
// page's scrolling content, the memory and disk panels' used percentages show
// on their tiles, and each of its buttons asks, by a signal of this part, for
// what opens its tool. It lives as long as the panel's buttons.
//
// Main thread only.
#include <QObject>

#include <string>
#include <vector>

class QLabel;

namespace ostrelle {

class MainWindow;
class ToolsPanel;

class ToolsPanelWiring : public QObject {
    Q_OBJECT
public:
    struct Needs {
        ToolsPanel* panel = nullptr;
        MainWindow* window = nullptr;
        // The memory and disk panels' repeated used percentage, when those panels exist.
        QLabel* memoryStatus = nullptr;
        QLabel* diskStatus = nullptr;
    };

    explicit ToolsPanelWiring(Needs needs) : s_(needs) {}

    void connect();

signals:
    // What the tiles open.
    void systemMemoryAsked();
    void systemSpaceAsked();
    void extensionsManagerAsked();
    void iPhotoCleanerAsked();
    void mailAttachmentsAsked();
    // The extensions manager's Clean button wants its caption.
    void extensionsCleanTitleAsked();
    // A bundle of the main bundle's Contents/MacOS folder by name, to start
    // with these "NAME=value" entries added to its environment.
    void launchAsked(const std::string& name, const std::vector<std::string>& environment);

private:
    Needs s_;
};

}  // namespace ostrelle
