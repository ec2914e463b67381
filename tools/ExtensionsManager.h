#pragma once
// The extensions manager page: opening it scans the add-ons (on a thread of
// its own, under the progress sheet), the two lists show and mark them, the
// header boxes and pop-ups mark and sort, and Clean removes the marked
// add-ons on a clean thread and scans again.
//
// The controller owns one ExtensionsManager, connects it to the page's
// controls once and hears its signals. Lists and controls are touched on the
// main thread only; the scan and clean run on worker threads of this
// object's own, which hand their results to the main thread.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExtListModel.h"
#include "ExtensionLists.h"
#include "PlistValue.h"
#include "WorkerThreads.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QTableView;

namespace controls {
class ViewSubListHeader;
class WindowDialogs;
}  // namespace controls

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

class OtherRuns;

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
    // The progress sheet and the main window; the deletion front door (any
    // thread); the main scan and clean, stopped before this one's work.
    controls::WindowDialogs* dialogs = nullptr;
    engine::DeletionFrontDoor* deletion = nullptr;
    OtherRuns* otherRuns = nullptr;
    // Removes the session login items that start a path and answers how
    // many (main thread).
    std::function<int(const std::string&)> disableLoginItem;
    // Where the kinds' control images are found by name.
    std::filesystem::path imagesFolder;
};

class ExtensionsManager : public QObject {
    Q_OBJECT

public:
    ExtensionsManager();
    ~ExtensionsManager() override;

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

signals:
    // Opening wants the page selected and the tool pages' result text and
    // image cleared.
    void pageAsked();
    // A clean that removed something or acted on login items has ended:
    // `startupItems` programs no longer start at login, and `removed` tells
    // every kind that lost add-ons.
    void extensionsRemoved(int startupItems, const std::vector<ostrelle::ExtRemoved>& removed);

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
    platform::WorkerThreads workers_;
};

}  // namespace ostrelle
