#pragma once
// What the main window and the scan need of the system tools and special
// cleaners: their lists, the fixed warnings list, the table and outline
// delegates the window set-up binds, and the actions it wires to their
// controls. The controller inherits these. The system tools (warnings,
// volumes, memory, startup items) are one object of their own, `systemTools`;
// the names here forward to it.
#include <QPixmap>

#include <filesystem>
#include <memory>

#include "IPhotoPanel.h"
#include "ExtensionsManager.h"
#include "MailCleaner.h"
#include "PlistValue.h"
#include "SystemTools.h"
#include "ToolsPanel.h"

class QObject;

namespace ostrelle {

class SystemToolsServices {
public:
    SystemToolsServices();
    virtual ~SystemToolsServices();
    SystemToolsServices(const SystemToolsServices&) = delete;
    SystemToolsServices& operator=(const SystemToolsServices&) = delete;

    // The system tools; everything below about them forwards to it.
    const std::unique_ptr<SystemTools> systemTools;
    WarningList& arrayWarnings;
    StartupItemList& arrayStartupIssues;
    VolumeList& arrayVolumes;
    std::unique_ptr<TableViewWarningsDelegate>& tableViewWarningsDelegate;
    std::unique_ptr<TableViewStartupIssuesDelegate>& tableViewStartupIssuesDelegate;

    // Appends the five warnings, each with size 0 and its icon; the drive and
    // memory entries also with count 0. Does not empty the list first.
    void populateWarnings() { systemTools->populateWarnings(imagesFolder()); }
    // Starts the warnings refresh on a thread of its own and returns at once.
    void scanForWarnings() { systemTools->scanForWarnings(); }
    // The warnings refresh, here and now (main thread).
    void scanForWarningsThread() { systemTools->scanForWarningsThread(); }
    bool scanForWarningsRunning() const { return systemTools->scanForWarningsRunning(); }
    void tableViewWarningsButtonClicked(QObject* sender) { systemTools->tableViewWarningsButtonClicked(sender); }
    void getDriveSpace() { systemTools->getDriveSpace(); }
    void driveUtil() { systemTools->driveUtil(); }
    void systemMem() { systemTools->systemMem(); }
    void showSystemMemory() { systemTools->showSystemMemory(); }
    void showSystemSpace() { systemTools->showSystemSpace(); }
    void showStartupIssues() { systemTools->showStartupIssues(); }
    // The Tools page; its buttons open the tools through the openers below.
    const std::unique_ptr<ToolsPanel> toolsPanel;
    // Refreshes the last-used texts of the tools page on the calling thread.
    void updateToolUsedTime() { toolsPanel->updateToolUsedTime(); }
    void ButtonToolOpenClicked(int tag) { toolsPanel->ButtonToolOpenClicked(tag); }

    // The iPhoto originals cleaner; its actions below forward to it.
    const std::unique_ptr<IPhotoPanel> iPhotoPanel;

    // The extensions manager and the mail attachments cleaner.
    const std::unique_ptr<ExtensionsManager> extensionsManager;
    const std::unique_ptr<MailCleaner> mailCleaner;
    void buttonMainExtManagerClicked(QObject* sender) { extensionsManager->buttonMainExtManagerClicked(sender); }
    void buttonExtScanClicked(QObject* sender) { extensionsManager->buttonExtScanClicked(sender); }
    void buttonExtCleanClicked(QObject* sender) { extensionsManager->buttonExtCleanClicked(sender); }
    void mailClicked() { mailCleaner->mailClicked(); }
    // The extension kinds listed (the extensions manager's list).
    ExtList& arrayExtMainList;

    // Actions of the special cleaners' controls (sender: the control).
    void buttonMainIPhotoClicked(QObject* sender);
    void extMainListCheckBoxButtonClicked(QObject* sender);
    void extSubListCheckBoxButtonClicked(QObject* sender);
    void extMainListPopUpButtonClicked(QObject* sender);
    void extSubListPopUpButtonClicked(QObject* sender);
    void iPhotoMainListCheckBoxButtonClicked(QObject* sender);
    void iPhotoMainListPopUpButtonClicked(QObject* sender);


protected:
    // Where the program's images are looked up.
    virtual std::filesystem::path imagesFolder() const;
};

}  // namespace ostrelle
