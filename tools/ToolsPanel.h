#pragma once
// The Tools page: one open button for each system tool, special cleaner and
// tool application, told apart by their tags 1 to 12, and under six of them
// when the user last opened that tool from here ("Just Now", "3 days ago",
// "Not Used"). The dates live in the tag store, so they outlast the program.
//
// Buttons and texts belong to the main thread. The last-used texts are worked
// out on a worker thread of the panel's own, which reads the tag store and
// hands each text to the main thread; the panel's going gives up its waits
// and joins it, with no turn of the main loop.
#include <QLabel>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ToolWorkers.h"

class QWidget;

namespace platform {
class Timer;
}

namespace controls {
class ToolButton;
}

namespace ostrelle {

// What opens each tool that lives outside the panel. The owner plugs them in;
// an opener left empty opens nothing.
struct ToolOpeners {
    std::function<void()> showSystemMemory;
    std::function<void()> showSystemSpace;
    std::function<void()> openExtensionsManager;
    std::function<void()> openIPhotoCleaner;
    std::function<void()> openMailAttachments;
    // Gives the extensions manager's Clean button its caption before the
    // manager opens.
    std::function<void()> titleExtensionsCleanButton;
    // Starts a bundle of the main bundle's Contents/MacOS folder by name
    // ("Pellowin.app"), without waiting.
    std::function<void(const std::string& name)> launchApp;
    // Starts an application bundle at an absolute path, without waiting.
    std::function<void(const std::filesystem::path& bundle)> launchApplication;
    // Opens a web page in the default browser.
    std::function<void(const std::string& url)> openURL;
    // "Present" or "Not Present" for the two other applications of the maker,
    // as found at start-up.
    std::function<QString()> solution1Text;
    std::function<QString()> solution2Text;
};

class ToolsPanel {
public:
    enum Tag {
        kMemory = 1,
        kDiskSpace = 2,
        kExtensions = 3,
        kIPhoto = 4,
        kPellowin = 5,
        kMorventa = 6,
        kTindrel = 7,
        kDravelin = 8,
        kMail = 9,
        kOmbrisk = 10,
        kWendrift = 11,
        kKellabor = 12,
    };
    static constexpr int kButtonCount = 12;
    // The maker's page of its other products.
    static constexpr const char* kProductsPage = "https://www.zelvanesoftware.com/products.html";

    ToolsPanel();
    ~ToolsPanel();
    ToolsPanel(const ToolsPanel&) = delete;
    ToolsPanel& operator=(const ToolsPanel&) = delete;

    // Lays the buttons and texts out on the page's content (once).
    void buildPage(QWidget* content);
    // Puts another panel's status field (the memory or disk panel's repeated
    // used percentage) under the open button of the tile with `tag`, where
    // the other tiles show when they were last used.
    void placeStatus(int tag, QLabel* status) const;
    void setOpeners(ToolOpeners openers) { openers_ = std::move(openers); }

    // The open buttons' one action: opens the tool of `tag`, stamps the time
    // of the tools that keep one, and refreshes the last-used texts.
    void ButtonToolOpenClicked(int tag);
    // Starts a refresh of the last-used texts on a worker thread; nothing
    // once the panel is shut down.
    void refreshToolUsedTimes();
    // The refresh itself, here and now (main thread).
    void updateToolUsedTime();
    // The panel is going: a refresh under way stops at its next text, its
    // wait for the main thread is given up and its thread joined, with no
    // turn of the main loop. For good: no refresh starts after.
    void shutDown();
    // Whether a refresh has not handed over all its texts yet.
    bool refreshRunning() const;
    // How often the shown page's last-used texts are read again, in seconds.
    static constexpr double kUsedTimesInterval = 20.0;

    // The last-used text of a date `interval` seconds from now (negative for
    // the past; 0 for no date).
    static QString statusFromDate(double interval);
    // The tag store tag that keeps the last-use date of a tool, or nothing
    // for a tool that keeps none.
    static const char* lastUseTag(int tag);

    controls::ToolButton* button(int tag) const;
    QLabel* textExtStatus = nullptr;
    QLabel* textiPhotoStatus = nullptr;
    QLabel* textPellowStatus = nullptr;
    QLabel* textMorvStatus = nullptr;
    QLabel* textTDLStatus = nullptr;
    QLabel* textDRStatus = nullptr;

private:
    struct Shared;
    // Reads the six dates and hands each text to the main thread; the last
    // one takes back the count of `running` given for this refresh.
    void refresh();
    void open(int tag);
    std::array<QLabel*, 6> statusFields() const;

    ToolOpeners openers_;
    std::array<controls::ToolButton*, kButtonCount> buttons_{};
    const std::unique_ptr<Shared> shared_;
    // While the page is shown its texts follow the clock ("1 minute ago").
    std::unique_ptr<platform::Timer> usedTimesTimer_;
    ToolWorkers workers_;
};

}  // namespace ostrelle
