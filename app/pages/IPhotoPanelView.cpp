/*
 * Connects an IPhotoPanel to its library and results pages and to the tools page, and turns the
 * panel's requests for alerts and folder choices into platform specs run against the window.
 * connectView gives the results page the panel's model and its images folder. It then routes each
 * page click to a panel slot, and each panel state or text signal to the page that shows it.
 * alertSpec and openPanelSpec only build specs, and showAlert and chooseLibrary pass those specs
 * to the platform layer.
 */
#include "IPhotoPanelView.h"

#include "IPhotoPanel.h"
#include "ToolPages.h"

namespace ostrelle {

IPhotoPanelView::IPhotoPanelView(Pages pages) : pages_(std::move(pages)) {}

void connectView(IPhotoPanel& photos, IPhotoPanelView& view) {
    const IPhotoPanelView::Pages& pages = view.pages_;
    IPhotoPanel* panel = &photos;
    IPhotoLibraryPage* library = pages.library;
    IPhotoResultsPage* results = pages.results;
    results->setModel(&panel->model(), pages.imagesFolder);
    QObject::connect(pages.tools, &ToolsPage::iPhotoCleanupClicked, panel, &IPhotoPanel::buttonMainIPhotoClicked);
    QObject::connect(panel, &IPhotoPanel::libraryStateChanged, library, &IPhotoLibraryPage::showState);
    QObject::connect(panel, &IPhotoPanel::resultsStateChanged, results, &IPhotoResultsPage::showState);
    QObject::connect(library, &IPhotoLibraryPage::scanClicked, panel, &IPhotoPanel::buttonScanLibraryClicked);
    QObject::connect(library, &IPhotoLibraryPage::changeLibraryClicked, panel,
                     &IPhotoPanel::buttonChangeLibraryClicked);
    QObject::connect(library, &IPhotoLibraryPage::detailedResultsClicked, panel,
                     &IPhotoPanel::buttonDetailedResultsClicked);
    QObject::connect(results, &IPhotoResultsPage::selectAllClicked, panel,
                     &IPhotoPanel::iPhotoMainListCheckBoxButtonClicked);
    QObject::connect(results, &IPhotoResultsPage::sortChosen, panel, &IPhotoPanel::iPhotoMainListPopUpButtonClicked);
    QObject::connect(results, &IPhotoResultsPage::markClicked, panel, &IPhotoPanel::checkBoxIPhotoClicked);
    QObject::connect(results, &IPhotoResultsPage::cleanClicked, panel, &IPhotoPanel::buttonCleanLibraryClicked);
    QObject::connect(results, &IPhotoResultsPage::startOverClicked, panel, &IPhotoPanel::buttonStartOverClicked);
    // The panel sends a std::string, so the lambda converts it to the QString the library page
    // takes. With library as the context object, the connection ends when that page is destroyed.
    QObject::connect(panel, &IPhotoPanel::resultTextChanged, library,
                     [library](const std::string& text) { library->showResult(QString::fromStdString(text)); });
    // A cleared result is shown as a single space rather than as an empty string.
    QObject::connect(panel, &IPhotoPanel::resultCleared, library, [library] { library->showResult(QStringLiteral(" ")); });
    QObject::connect(panel, &IPhotoPanel::subtitleChanged, pages.tools, &ToolsPage::setIPhotoSubtitle);
}

platform::AlertSpec IPhotoPanelView::alertSpec(const std::string& title, const std::string& informativeText) {
    // Every alert from the panel has exactly one button, "OK".
    return {title, informativeText, {"OK"}};
}

platform::OpenPanelSpec IPhotoPanelView::openPanelSpec(const IPhotoLibraryChooser& chooser) {
    platform::OpenPanelSpec panel;
    panel.title = chooser.title;
    panel.prompt = chooser.prompt;
    // The panel is set up to choose exactly one folder and no files, starting in the chooser's
    // directory.
    panel.chooseFiles = false;
    panel.chooseDirectories = true;
    panel.allowsMultipleSelection = false;
    panel.directory = chooser.directory;
    return panel;
}

void IPhotoPanelView::showAlert(const std::string& title, const std::string& informativeText) {
    platform::Alerts::runModal(alertSpec(title, informativeText), pages_.window);
}

void IPhotoPanelView::chooseLibrary(const IPhotoLibraryChooser& chooser,
                                    std::function<void(std::vector<std::filesystem::path>)> done) {
    // The chosen paths reach `done` as a vector, so the caller has to handle a vector even though
    // only one folder can be picked.
    platform::Alerts::beginOpenPanelSheet(openPanelSpec(chooser), pages_.window, std::move(done));
}

}  // namespace ostrelle
