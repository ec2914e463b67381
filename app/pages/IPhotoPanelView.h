#pragma once
// The iPhoto cleaner as the main window shows it: its library and results
// pages and its button on the Tools page, which connectView has follow what
// the cleaner tells and hand it what the user asks, and its alerts and
// library chooser, which show over the window (the cleaner is handed this
// view as its prompts). Made once the pages exist; main thread only.
#include <filesystem>

#include "Alerts.h"
#include "IPhotoPrompts.h"

class QWidget;

namespace ostrelle {

class IPhotoLibraryPage;
class IPhotoPanel;
class IPhotoResultsPage;
class ToolsPage;

class IPhotoPanelView final : public IPhotoPrompts {
public:
    struct Pages {
        IPhotoLibraryPage* library = nullptr;
        IPhotoResultsPage* results = nullptr;
        // Its iPhoto Cleanup button and that button's second line.
        ToolsPage* tools = nullptr;
        // What the alerts and the chooser show over.
        QWidget* window = nullptr;
        // Where the results' boxes find their images.
        std::filesystem::path imagesFolder;
    };

    explicit IPhotoPanelView(Pages pages);
    IPhotoPanelView(const IPhotoPanelView&) = delete;
    IPhotoPanelView& operator=(const IPhotoPanelView&) = delete;

    void showAlert(const std::string& title, const std::string& informativeText) override;
    void chooseLibrary(const IPhotoLibraryChooser& chooser,
                       std::function<void(std::vector<std::filesystem::path>)> done) override;

    static platform::AlertSpec alertSpec(const std::string& title, const std::string& informativeText);
    static platform::OpenPanelSpec openPanelSpec(const IPhotoLibraryChooser& chooser);

private:
    friend void connectView(IPhotoPanel& photos, IPhotoPanelView& view);
    const Pages pages_;
};

// The cleaner's states shown by the view's pages, their clicks told to it.
void connectView(IPhotoPanel& photos, IPhotoPanelView& view);

}  // namespace ostrelle
