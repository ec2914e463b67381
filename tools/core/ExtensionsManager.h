#pragma once
// The extensions manager: opening it scans the add-ons (on a thread of its
// own, under the progress sheet), the two list models show and mark them,
// the header boxes and sort choices mark and sort, and Clean removes the
// marked add-ons on a clean thread and scans again.
//
// No widget: the extensions page shows what this tells by its signals and
// hands back what the user asks. The models and the lists' state are touched
// on the main thread only; the scan and clean run on worker threads of this
// object's own, which hand their results to the main thread.
#include <QObject>
#include <QString>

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

namespace controls {
class WindowDialogs;
}  // namespace controls

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

class OtherRuns;

struct ExtensionsManagerContext {
    // The progress sheet (whose Abort each operation takes) and the main
    // window; the deletion front door (any thread); the main scan and clean,
    // stopped before this one's work.
    controls::WindowDialogs* dialogs = nullptr;
    engine::DeletionFrontDoor* deletion = nullptr;
    OtherRuns* otherRuns = nullptr;
    // Removes the session login items that start a path and answers how
    // many (main thread).
    std::function<int(const std::string&)> disableLoginItem;
};

class ExtensionsManager : public QObject {
    Q_OBJECT

public:
    ExtensionsManager();
    ~ExtensionsManager() override;

    // Ready to open, with these services; once.
    void setUp(ExtensionsManagerContext context);
    // The controller is going: threads stop at their next step, their waits
    // for the main thread are given up and they are joined, with no turn of
    // the main loop; they call nothing of it afterwards.
    void shutDown();

    void reloadExtTableViews();
    void enableUIElementsAfterExtScan();
    void reflectMarkStatusInExtMainList();
    void reflectMarkStatusInExtSubList();
    void enableOrDisableExtScanAndCleanButton();

    ExtensionLists& lists() { return lists_; }
    bool running() const;
    ExtListModel* mainModel() const { return mainModel_; }
    ExtListModel* subModel() const { return subModel_; }

public slots:
    // Opening: the page asked for, the lists emptied and scanned again.
    void buttonMainExtManagerClicked();
    void buttonExtScanClicked();
    void buttonExtCleanClicked();
    // The kinds row the user selected, -1 for none.
    void mainRowSelected(int row);
    // A header box clicked, with the state the click left on it.
    void extMainListCheckBoxButtonClicked(ostrelle::CheckState boxState);
    void extSubListCheckBoxButtonClicked(ostrelle::CheckState boxState);
    // Entries 0 (default), 1 (by name), 2 (by size) of the sort pop-ups.
    void extMainListPopUpButtonClicked(int index);
    void extSubListPopUpButtonClicked(int index);

signals:
    // Opening wants the page selected and the tool pages' result text and
    // image cleared.
    void pageAsked();
    // A clean that removed something or acted on login items has ended:
    // `startupItems` programs no longer start at login, and `removed` tells
    // every kind that lost add-ons.
    void extensionsRemoved(int startupItems, const std::vector<ostrelle::ExtRemoved>& removed);
    // The header boxes' states and whether Clean may be clicked.
    void boxesChanged(ostrelle::CheckState mainBox, ostrelle::CheckState subBox);
    void cleanEnabledChanged(bool enabled);
    // The lists, their boxes and pop-ups open or shut (shut also shuts Clean).
    void listsEnabledChanged(bool enabled);
    // The kind shown over the add-on list, its box and pop-up open. Its
    // picture is the desktop's icon of `path` (its application) when it has
    // one, else its own image named `iconName`; with neither the header's
    // image stays as it is.
    void kindShown(const QString& title, const QString& path, const QString& iconName);
    // No kind shown: the header empties, the add-on box and pop-up shut.
    void kindCleared();
    // The add-on list's sort pop-up shows this entry.
    void subSortShown(int index);
    // The kinds row (-1: none) to be shown selected; the page tells the
    // selection back as the user's.
    void mainRowSelectionAsked(int row);
    // The add-on list's selection is to be cleared.
    void subSelectionClearAsked();

private:
    struct Shared;
    void scanExtensions();
    void cleanExtensions(ExtList kinds);
    void mainSelectionChanged();
    void showControls();
    void setListsEnabled(bool enabled);
    void abortScan();
    void abortClean();
    // Runs `fn` on the main thread, waiting, while set up and not torn
    // down; true when it ran.
    bool onMain(const std::function<void()>& fn) const;

    ExtensionsManagerContext context_;
    ExtensionLists lists_;
    ExtListModel* mainModel_ = nullptr;
    ExtListModel* subModel_ = nullptr;
    // The kinds row the page shows selected, -1 for none.
    int mainRow_ = -1;
    std::shared_ptr<Shared> shared_;
    bool connected_ = false;
    platform::WorkerThreads workers_;
};

}  // namespace ostrelle
