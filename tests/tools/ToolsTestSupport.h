#pragma once
// A system tools object wired to its memory panel and a small stand-in
// window: two tables, the startup items dialog with its remove button and a
// record of the result it tells, dialogs shown by parenting them to the
// window, the helper tool and the main runs played by fakes; and the system
// described as fixture files (mount table, volumes, memory table, autostart
// entries) under the test's root.
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FakeDeletionFrontDoor.h"
#include "FakeOtherRuns.h"
#include "WindowOverlayDialogs.h"
#include "LoginItems.h"
#include "Paths.h"
#include "SystemMemoryPanel.h"
#include "SystemTools.h"
#include "TableViewStartupIssuesDelegate.h"
#include "TableViewWarningsDelegate.h"
#include "TestEnvironment.h"
// The disk space panel's views, which its tests and the drive row's show.
#include "ViewSystemMemory.h"

namespace toolstest {

namespace fs = std::filesystem;

// The memory table: the installed total, what programs can still get, and
// what lies unused (half of that unless told).
inline void writeMeminfo(std::uint64_t totalKiB, std::uint64_t availableKiB,
                         std::optional<std::uint64_t> freeKiB = std::nullopt) {
    testenv::writeFile(platform::systemPath("/proc/meminfo"),
                       "MemTotal: " + std::to_string(totalKiB) + " kB\nMemFree: " +
                           std::to_string(freeKiB.value_or(availableKiB / 2)) + " kB\nMemAvailable: " +
                           std::to_string(availableKiB) + " kB\n");
}

// The mount table, each mount a file system of its own (its own device
// number); each mount point gets its folder under the root.
inline void writeMounts(const std::vector<std::pair<std::string, std::string>>& pointAndDevice) {
    std::string table;
    int id = 30;
    for (const auto& [point, device] : pointAndDevice) {
        std::string escaped;
        for (char c : point) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        table += std::to_string(id) + " 1 8:" + std::to_string(id) + " / " + escaped + " rw - ext4 " + device + " rw\n";
        ++id;
        fs::create_directories(platform::systemPath(point));
    }
    testenv::writeFile(platform::systemPath("/proc/self/mountinfo"), table);
}

// A program, optionally in a bundle with an identifier, and an autostart
// entry that starts it.
inline fs::path makeProgram(const fs::path& path) {
    testenv::writeFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
    return path;
}
inline void writeLoginItem(const std::string& file, const std::string& name, const fs::path& program) {
    testenv::writeFile(platform::LoginItems::autostartFolder() / file,
                       "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + program.string() + "\"\n");
}
inline fs::path makeBundle(const std::string& name, const std::string& identifier) {
    const fs::path bundle = testenv::scratch() / "Apps" / (name + ".app");
    makeProgram(bundle / "Contents" / "MacOS" / name);
    testenv::writeFile(bundle / "Contents" / "Info.plist",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleIdentifier</key><string>" + identifier +
                           "</string><key>CFBundleExecutable</key><string>" + name + "</string></dict></plist>\n");
    return bundle;
}

// The result the system tools told last.
struct StartupResult {
    int told = 0;
    QString title, number, trailing, details;
};

struct Harness {
    QWidget window;
    QTableView* warningsTable = nullptr;
    QTableView* startupTable = nullptr;
    QWidget* startupDialog = nullptr;
    QPushButton* removeButton = nullptr;
    WindowOverlayDialogs dialogs{window};
    testenv::FakeDeletionFrontDoor deletion;
    testenv::FakeOtherRuns otherRuns;
    std::unique_ptr<ostrelle::SystemTools> tools = std::make_unique<ostrelle::SystemTools>();
    // The tables' row builders, as the fast startups page has them.
    ostrelle::TableViewWarningsDelegate warningsRows;
    ostrelle::TableViewStartupIssuesDelegate startupRows;
    ostrelle::SystemMemoryPanel memory;
    // The memory panel's status line on the Tools page.
    QString memoryStatus;
    StartupResult startupResult;
    // What takes the marked items out of the login items (a worker thread);
    // none: the system tools' own removal.
    std::function<int(const ostrelle::StartupItemList&)> removeStartupItems;

    Harness() {
        window.resize(1012, 521);
        warningsTable = new QTableView(&window);
        warningsTable->setGeometry(20, 56, 772, 250);
        startupDialog = new QWidget;
        startupDialog->resize(567, 390);
        startupTable = new QTableView(startupDialog);
        startupTable->setGeometry(12, 44, 543, 280);
        removeButton = new QPushButton(startupDialog);
        removeButton->setEnabled(false);
        warningsRows.setModel(tools->warningsModel());
        warningsRows.setTableView(warningsTable);
        startupRows.setModel(tools->startupItemsModel());
        startupRows.setTableView(startupTable);
        using ostrelle::SystemTools;
        SystemTools* t = tools.get();
        // The fast startups page's part, played by the stand-ins.
        QObject::connect(&warningsRows, &ostrelle::TableViewWarningsDelegate::rowClicked, t,
                         &SystemTools::tableViewWarningsButtonClicked);
        QObject::connect(t, &SystemTools::warningsRowSelectionAsked, warningsTable, &QTableView::selectRow);
        QObject::connect(t, &SystemTools::startupItemsDialogAsked, &window, [this] {
            dialogs.removeOverlayDialog(startupDialog);
            dialogs.showOverlayDialog(startupDialog, {});
        });
        QObject::connect(t, &SystemTools::startupItemsDialogRemoveAsked, &window,
                         [this] { dialogs.removeOverlayDialog(startupDialog); });
        QObject::connect(t, &SystemTools::removeStartupEnabledChanged, removeButton, &QPushButton::setEnabled);
        QObject::connect(removeButton, &QPushButton::clicked, t, &SystemTools::buttonStartupIssuesClicked);
        QObject::connect(t, &SystemTools::startupResultAsked, &window,
                         [this](const QString& title, const QString& number, const QString& trailing,
                                const QString& details) {
                             startupResult = {startupResult.told + 1, title, number, trailing, details};
                         });
        // The memory panel, and the Tools page's status line.
        memory.setUp(&dialogs, {});
        ostrelle::connectView(*t, memory);
        QObject::connect(t, &SystemTools::memoryStatusChanged, &window,
                         [this](const QString& text) { memoryStatus = text; });
        ostrelle::SystemToolsContext context;
        context.otherRuns = &otherRuns;
        context.dialogs = &dialogs;
        context.deletion = &deletion;
        context.removeStartupItems = [this](const ostrelle::StartupItemList& items) {
            return removeStartupItems ? removeStartupItems(items) : ostrelle::removeMarkedStartupItems(items);
        };
        tools->setUp(std::move(context));
    }
    ~Harness() {
        tools->shutDown();
        dialogs.takeAllOff();
        tools.reset();
        delete startupDialog;
    }
    bool isShown(const QWidget* view) const { return dialogs.isShown(view); }
    // A widget of the memory panel or its result dialog, by name.
    template <typename T>
    T* memoryChild(const char* name) const {
        for (QWidget* view : {memory.panelView(), memory.resultView()})
            if (T* found = view->findChild<T*>(QString::fromUtf8(name))) return found;
        return nullptr;
    }
    // Runs a refresh and waits for its figures and its last step.
    bool refresh() {
        tools->scanForWarnings();
        return testenv::pumpUntil([this] { return !tools->scanForWarningsRunning() && !tools->threadsRunning(); },
                                  10.0);
    }
};

}  // namespace toolstest
