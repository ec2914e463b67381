#pragma once
// The extensions manager page: opening it scans the add-ons (on a thread of
// its own, under the progress sheet), the two lists show and mark them, the
// header boxes and pop-ups mark and sort, and Clean removes the marked
// add-ons on a clean thread and scans again.
//
// The controller owns one ExtensionsManager and connects it to the page's
// controls once. Lists and controls are touched on the main thread only; the
// scan and clean run on worker threads of this object's own, which hand
// their results to the main thread.
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExtListModel.h"
#include "ExtensionLists.h"
#include "PlistValue.h"
#include "ToolWorkers.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QObject;
class QTableView;

namespace controls {
class ViewSubListHeader;
}

namespace ostrelle {

struct ExtensionsManagerContext {
    QTableView* tableViewExtMainList = nullptr;
    QTableView* tableViewExtSubList = nullptr;
    QCheckBox* buttonCheckBoxExtMainList = nullptr;
    QCheckBox* buttonCheckBoxExtSubList = nullptr;
    QComboBox* popUpButtonExtMainList = nullptr;
    QComboBox* popUpButtonExtSubList = nullptr;
    controls::ViewSubListHeader* viewExtSubListHeader = nullptr;
    QAbstractButton* buttonEraseExt = nullptr;
    // The progress sheet's Abort button; each operation takes its click.
    QAbstractButton* buttonAbort = nullptr;
    // Selects the page and clears the tool pages' result text and image.
    std::function<void()> showPage;
    std::function<void()> beginProgressWindow;
    std::function<void()> endProgressWindow;
    std::function<void(const platform::PlistDict&)> updateProgress;
    // The sheet's bar is determinate at 0 (no other operation drives it).
    std::function<bool()> progressBarIdle;
    std::function<void()> bringMainWindowToFront;
    std::function<void()> abortAllOtherScansAndCleans;
    // The deletion front door (any thread), and asking it to stop (true) or to go on (false).
    std::function<void(const std::vector<std::string>&)> deleteFiles;
    std::function<void(bool)> stopDeletions;
    // Removes the session login items that start a path and answers how
    // many (main thread).
    std::function<int(const std::string&)> disableLoginItem;
    // A clean that removed something or acted on login items has ended:
    // `startupItems` programs no longer start at login, and `removed` tells
    // every kind that lost add-ons (main thread).
    std::function<void(int startupItems, const std::vector<ExtRemoved>& removed)> extensionsRemoved;
    // A control image of the program's resources by name.
    std::function<QIcon(const std::string&)> image;
};

class ExtensionsManager {
public:
    ExtensionsManager();
    ~ExtensionsManager();
    ExtensionsManager(const ExtensionsManager&) = delete;
    ExtensionsManager& operator=(const ExtensionsManager&) = delete;

    void connect(ExtensionsManagerContext context);
    // The controller is going: threads stop at their next step, their waits
    // for the main thread are given up and they are joined, with no turn of
    // the main loop; they call nothing of it afterwards.
    void shutDown();

    void buttonMainExtManagerClicked(QObject* sender);
    void buttonExtScanClicked(QObject* sender);
    void buttonExtCleanClicked(QObject* sender);
    void extMainListCheckBoxButtonClicked(QObject* sender);
    void extSubListCheckBoxButtonClicked(QObject* sender);
    void extMainListPopUpButtonClicked(QObject* sender);
    void extSubListPopUpButtonClicked(QObject* sender);
    void reloadExtTableViews();
    void enableUIElementsAfterExtScan();
    void reflectMarkStatusInExtMainList();
    void reflectMarkStatusInExtSubList();
    void enableOrDisableExtScanAndCleanButton();

    ExtensionLists& lists() { return lists_; }
    bool running() const;
    ExtListModel* mainModel() const { return mainModel_; }
    ExtListModel* subModel() const { return subModel_; }

private:
    struct Shared;
    void scanExtensions();
    void cleanExtensions(ExtList kinds);
    void mainSelectionChanged();
    void showControls();
    void setListsEnabled(bool enabled);
    void takeAbortButton(const char* title, void (ExtensionsManager::*action)(QObject*));
    // Runs `fn` on the main thread, waiting, while connected and not torn
    // down; true when it ran.
    bool onMain(const std::function<void()>& fn) const;

    ExtensionsManagerContext context_;
    ExtensionLists lists_;
    ExtListModel* mainModel_ = nullptr;
    ExtListModel* subModel_ = nullptr;
    // The models no table took (a table owns its model).
    std::vector<std::unique_ptr<QObject>> modelsWithoutTable_;
    std::shared_ptr<Shared> shared_;
    QPointer<QObject> abortConnection_;
    bool connected_ = false;
    ToolWorkers workers_;
};

}  // namespace ostrelle
