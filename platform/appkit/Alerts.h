#pragma once
// Alerts, sheets and open panels through one layer. The real one shows Qt
// dialogs (sheets window-modal and non-blocking); tests script the answers by
// title, and an unscripted dialog in a test fails that test instead of hanging.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform {

// Both texts are shown as they stand (plain text, never markup), as they
// often carry names that come from outside: files, drives, volumes.
struct AlertSpec {
    std::string title;                  // message text
    std::string informativeText;
    std::vector<std::string> buttons;   // empty means "OK"
    enum class Style { Warning, Informational, Critical } style = Style::Warning;
    // The button Return presses, by index: the first unless said otherwise.
    int defaultButton = 0;
};

// Button answers as Cocoa numbers them: first button 1000, second 1001, ...
constexpr int AlertFirstButtonReturn = 1000;

struct OpenPanelSpec {
    std::string title;
    bool chooseFiles = true;
    bool chooseDirectories = false;
    bool allowsMultipleSelection = false;
    std::filesystem::path directory;
    std::string prompt;  // the OK button's title; empty for the default
};

class Alerts {
public:
    // Modal alert; answers the button's return code.
    static int runModal(const AlertSpec& request, QWidget* parent = nullptr);
    // Sheet on `window` (window-modal, returns at once); `done` gets the return code.
    static void beginSheet(const AlertSpec& request, QWidget* window, std::function<void(int)> done);
    // Open panel, modal; empty when cancelled.
    static std::vector<std::filesystem::path> runOpenPanel(const OpenPanelSpec& request, QWidget* parent = nullptr);
    // Open panel as a sheet.
    static void beginOpenPanelSheet(const OpenPanelSpec& request, QWidget* window,
                                    std::function<void(std::vector<std::filesystem::path>)> done);
};

// The scriptable responder used by tests.
class AlertResponder {
public:
    struct Scripted {
        int returnCode = AlertFirstButtonReturn;
        std::vector<std::filesystem::path> paths;  // for open panels; empty = cancel
    };
    // Turns scripting on: from now on no real dialog is shown.
    static void enable(std::function<void(const std::string& title)> onUnscripted);
    static void disable();
    static bool isEnabled();
    // Queues an answer for the next dialog with this title.
    static void script(const std::string& title, Scripted answer);
    static void scriptButton(const std::string& title, int returnCode) { script(title, {returnCode, {}}); }
    // Titles of every dialog shown since enable(), in order.
    static std::vector<std::string> shownTitles();
    // Takes the answer for `title`, or calls the unscripted handler and gives nullopt.
    static std::optional<Scripted> take(const std::string& title);
};

}  // namespace platform
