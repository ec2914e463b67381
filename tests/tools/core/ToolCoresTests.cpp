// The tools' cores on a core application, with no widget library linked: each
// hands its view values (texts, paths, image names and images), never a
// widget or an icon it looked up itself.
#include <gtest/gtest.h>

#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "DiskSpacePanel.h"
#include "ExtListModel.h"
#include "ExtensionsManager.h"
#include "FakeDeletionFrontDoor.h"
#include "FakeOtherRuns.h"
#include "FakeWindowDialogs.h"
#include "SystemTools.h"

namespace {

using namespace ostrelle;

TEST(ToolCores, TheWarningsAndStartupItemsModelsShowTheSystemToolsLists) {
    SystemTools tools;
    std::optional<bool> removeEnabled;
    // The optional stays empty unless the signal fires, so the check further down proves an
    // emission with true, not just a default.
    QObject::connect(&tools, &SystemTools::removeStartupEnabledChanged, [&](bool on) { removeEnabled = on; });
    tools.populateWarnings();
    // Populating fills the tools' warning lists; the reload is what hands them to the model, which
    // then holds one row per warning, five in all.
    tools.reloadTableViewWarnings();
    WarningsModel& warnings = *tools.warningsModel();
    ASSERT_EQ(warnings.rowCount(), 5);
    const char* icons[] = {"Warning Startup.png", "Warning Drive.png", "Warning Memory.png",
                           "Warning Extensions.png", "Warning Photos.png"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(warnings.entry(row)->iconName, icons[row]) << row;
        // On a fresh SystemTools every figure reads 0, so each tooltip is its description plus ":
        // 0", and only rows 1 and 2 (drive and memory) add a percent sign.
        EXPECT_EQ(warnings.index(row, 0).data(Qt::ToolTipRole).toString(),
                  QString::fromUtf8(kWarningDescriptions[row]) + ":  0" + (row == 1 || row == 2 ? "%" : ""));
    }

    // A filled 32 by 32 image gives the decoration check below real pixels to compare against.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    StartupItem item;
    item.name = "Agent";
    item.publisher = "Unknown";
    item.location = "/Applications/Agent.app";
    item.icon = icon;
    // The second, default-built item has no image, so its decoration role must come back invalid
    // rather than as an empty image.
    tools.arrayStartupIssues = {item, StartupItem{}};
    tools.reloadTableViewStartupIssues();
    StartupItemsModel& startup = *tools.startupItemsModel();
    ASSERT_EQ(startup.rowCount(), 2);
    EXPECT_EQ(startup.index(0, StartupItemsModel::RemoveFromStartup).data().toString(), "Agent");
    EXPECT_EQ(startup.index(0, StartupItemsModel::Location).data().toString(), "/Applications/Agent.app");
    // The item's own image, as found; the view fits it to its row.
    EXPECT_EQ(startup.index(0, StartupItemsModel::RemoveFromStartup).data(Qt::DecorationRole).value<QImage>(), icon);
    EXPECT_FALSE(startup.index(1, StartupItemsModel::RemoveFromStartup).data(Qt::DecorationRole).isValid());

    // A tick marks the entry and opens Remove.
    ASSERT_TRUE(startup.setData(startup.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // Ticking row 0 sets the item's mark to 1 in the tools' own array, not just in the model.
    EXPECT_EQ(tools.arrayStartupIssues[0].mark, 1);
    EXPECT_EQ(removeEnabled, true);
    // Shut down explicitly before the tools object goes out of scope.
    tools.shutDown();
}

TEST(ToolCores, TheExtensionsManagerNamesAKindsPictureInsteadOfLookingItUp) {
    testenv::FakeWindowDialogs dialogs;
    testenv::FakeDeletionFrontDoor deletion;
    testenv::FakeOtherRuns otherRuns;
    ExtensionsManager manager;
    ExtensionsManagerContext needs;
    needs.dialogs = &dialogs;
    needs.deletion = &deletion;
    needs.otherRuns = &otherRuns;
    // The fakes stand in for dialogs, deletion and other runs; the context is moved into the
    // manager.
    manager.setUp(std::move(needs));
    struct Shown {
        QString title, path, iconName;
    };
    std::vector<Shown> shown;
    // Each kindShown emission is kept in order, one per selected row.
    QObject::connect(&manager, &ExtensionsManager::kindShown,
                     [&](const QString& title, const QString& path, const QString& iconName) {
                         shown.push_back({title, path, iconName});
                     });
    ExtListItem widgets, program;
    widgets.description = "Widgets";
    widgets.iconName = "Widgets.png";
    program.description = "Tally";
    program.path = "/Applications/Tally.app";
    // A program's header picture comes from its path, so this name must never reach kindShown.
    program.iconName = "Ignored.png";
    manager.lists().setKinds({widgets, program});
    manager.reloadExtTableViews();

    const ExtListModel& kinds = *manager.mainModel();
    ASSERT_EQ(kinds.rowCount(), 2);
    const QModelIndex first = kinds.index(0, ExtListModel::DescriptionColumn);
    const QModelIndex second = kinds.index(1, ExtListModel::DescriptionColumn);
    EXPECT_EQ(first.data().toString(), "Widgets");
    // A kind with no path answers no path value at all, not an empty string.
    EXPECT_FALSE(first.data(ExtListModel::PathRole).isValid());
    EXPECT_EQ(first.data(ExtListModel::IconNameRole).toString(), "Widgets.png");
    EXPECT_EQ(second.data(ExtListModel::PathRole).toString(), "/Applications/Tally.app");
    // The same path is also offered as bytes, for code that needs the native form.
    EXPECT_EQ(second.data(ExtListModel::NativePathRole).toByteArray(), "/Applications/Tally.app");
    // A kind whose size was never set shows "0.00 KB".
    EXPECT_EQ(kinds.index(0, ExtListModel::SizeColumn).data().toString(), "0.00 KB");

    // The header's picture: a kind's own image by name, a program's path.
    manager.mainRowSelected(0);
    manager.mainRowSelected(1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Widgets");
    EXPECT_TRUE(shown[0].path.isEmpty());
    EXPECT_EQ(shown[0].iconName, "Widgets.png");
    EXPECT_EQ(shown[1].title, "Tally");
    EXPECT_EQ(shown[1].path, "/Applications/Tally.app");
    EXPECT_TRUE(shown[1].iconName.isEmpty());
    manager.shutDown();
}

TEST(ToolCores, TheDiskSpacePanelListsVolumeTitlesForItsViewToMeasure) {
    VolumeList volumes(2);
    volumes[0].record.volumeName = "Macintosh HD";
    volumes[1].record.volumeName = "Backup";
    DiskSpacePanel panel;
    // The panel is given a pointer to the volume list, so the list must outlive it.
    panel.setUp(&volumes, {});
    QStringList listed;
    // The view gets the titles as text and measures them itself.
    QObject::connect(&panel, &DiskSpacePanel::volumesListed, [&](const QStringList& titles) { listed = titles; });
    panel.listVolumes({"Macintosh HD", "Backup"});
    EXPECT_EQ(listed, (QStringList{"Macintosh HD", "Backup"}));
    // Listing volumes leaves the first one selected.
    EXPECT_EQ(panel.selectedIndex(), 0);
}

}  // namespace
