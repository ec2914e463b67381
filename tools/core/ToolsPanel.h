#pragma once
// The Tools page: one open button for each system tool, special cleaner and
// tool application, told apart by their tags 1 to 12, and under six of them
// when the user last opened that tool from here ("Just Now", "3 days ago",
// "Not Used"). The dates live in the tag store, so they outlast the program.
// The page shows the buttons and texts; the panel, with no widget, tells by
// its signals what a button opens and each last-used text; the maker's other
// applications and its products page it opens itself.
//
// Main thread, but for the last-used texts: they are worked out on a worker
// thread of the panel's own, which reads the tag store and hands each text to
// the main thread; the panel's going gives up its waits and joins it, with no
// turn of the main loop.
#include <QObject>
#include <QPoint>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WorkerThreads.h"

namespace platform {
class Timer;
}

namespace ostrelle {

class ToolsPanel : public QObject {
    Q_OBJECT
public:
    // The two system calls the panel makes itself; left empty, they are
    // platform::Workspace's. Tests play the system here.
    struct SystemHooks {
        // Starts an application bundle at an absolute path with these
        // "NAME=value" entries added to its environment, without waiting.
        std::function<void(const std::filesystem::path& bundle, const std::vector<std::string>& environment)>
            launchApplication;
        // Opens a web page in the default browser.
        std::function<void(const std::string& url)> openURL;
    };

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

    explicit ToolsPanel(SystemHooks system = {});
    ~ToolsPanel() override;
    ToolsPanel(const ToolsPanel&) = delete;
    ToolsPanel& operator=(const ToolsPanel&) = delete;

    // What the panel asks of the page that shows it.
    struct PageQueries {
        // Whether the page is shown now.
        std::function<bool()> shown;
        // The middle of the page's window on the screen, while there is one.
        std::function<std::optional<QPoint>()> windowCentre;
    };
    // Follows the page (once): while it is shown, its last-used texts are
    // read again every kUsedTimesInterval seconds; a tool opens over the
    // middle of its window.
    void watchPage(PageQueries page);
    // Whether the maker's other application `which` (0 data recovery, 1
    // video repair) was found at start-up: a missing one's button opens the
    // maker's products page. Until told, both count as present.
    void setOtherApplicationPresent(int which, bool present);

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

    // The tools that keep a last-use date, in the order their texts are
    // refreshed.
    static constexpr std::array<int, 6> kStampedTools = {kExtensions, kIPhoto, kPellowin,
                                                         kMorventa,   kTindrel, kDravelin};

signals:
    // The last-used text under the button of the tool with `tag`.
    void usedTimeChanged(int tag, const QString& text);
    // What the tiles open.
    void systemMemoryAsked();
    void systemSpaceAsked();
    void extensionsManagerAsked();
    void iPhotoCleanerAsked();
    void mailAttachmentsAsked();
    // The extensions manager's Clean button wants its caption; told before
    // the manager is asked for.
    void extensionsCleanTitleAsked();
    // A bundle of the main bundle's Contents/MacOS folder by name
    // ("Pellowin.app"), to start with these "NAME=value" entries added to its
    // environment, without waiting.
    void launchAsked(const std::string& name, const std::vector<std::string>& environment);

private:
    struct Shared;
    // Reads the six dates and hands each text to the main thread; the last
    // one takes back the count of `running` given for this refresh.
    void refresh();
    void open(int tag);
    // A tool opens over the window of the page: it is told where the
    // window's middle is.
    std::vector<std::string> overWindow() const;

    const SystemHooks system_;
    PageQueries page_;
    std::array<bool, 2> otherPresent_{true, true};
    const std::unique_ptr<Shared> shared_;
    // While the page is shown its texts follow the clock ("1 minute ago").
    std::unique_ptr<platform::Timer> usedTimesTimer_;
    platform::WorkerThreads workers_;
};

}  // namespace ostrelle
