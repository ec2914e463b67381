#pragma once
// What the main window and the scan need of the system tools and special
// cleaners: their lists, the fixed warnings list, the table and outline
// delegates the window set-up binds, and the actions it wires to their
// controls. The controller inherits these; the tools fill in the work.
#include <QPixmap>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PlistValue.h"

class QObject;
class QTableWidget;
class QTreeWidget;
class QWidget;

namespace ostrelle {

// Keys of a warnings-list entry as the tools page and the scan name them.
namespace warningkeys {
inline constexpr const char* kSizeNum = "Size Num";
inline constexpr const char* kDescriptionDictionary = "Description Dictionary";
inline constexpr const char* kIcon = "Icon";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kCellView = "Cell View";
inline constexpr const char* kCount = "Count";
}  // namespace warningkeys

// The five warnings, in the order the list shows them.
inline constexpr const char* kWarningDescriptions[5] = {"Startup Issues", "Drive Utilization", "System Memory",
                                                        "Extension Manger", "iPhoto"};

// One entry of the warnings list.
struct WarningEntry {
    std::int64_t sizeNum = 0;               // "Size Num"
    std::string description;                // "Description Dictionary" / "Description"
    QPixmap icon;                           // "Description Dictionary" / "Icon"
    QWidget* cellView = nullptr;            // "Cell View": made by the warnings table when it shows the row
    std::optional<std::int64_t> count;      // "Count": every entry but "Startup Issues"
};
using WarningList = std::vector<WarningEntry>;

// Data source and delegate of the warnings table; keeps the table and the list
// without owning them.
class TableViewWarningsDelegate {
public:
    void setTableView(QTableWidget* table) { tableView_ = table; }
    void setArray(WarningList* array) { array_ = array; }
    QTableWidget* tableView() const { return tableView_; }
    WarningList* array() const { return array_; }

private:
    QTableWidget* tableView_ = nullptr;
    WarningList* array_ = nullptr;
};

// Data source and delegate of the startup-items table.
class TableViewStartupIssuesDelegate {
public:
    void setTableView(QTableWidget* table) { tableView_ = table; }
    void setArray(platform::PlistArray* array) { array_ = array; }
    QTableWidget* tableView() const { return tableView_; }
    platform::PlistArray* array() const { return array_; }

private:
    QTableWidget* tableView_ = nullptr;
    platform::PlistArray* array_ = nullptr;
};

// Data source and delegate of the iPhoto results outline.
class OutlineViewIPhotoDelegate {
public:
    void setOutlineViewIPhoto(QTreeWidget* outline) { outline_ = outline; }
    void setArray(platform::PlistArray* array) { array_ = array; }
    QTreeWidget* outlineViewIPhoto() const { return outline_; }
    platform::PlistArray* array() const { return array_; }

private:
    QTreeWidget* outline_ = nullptr;
    platform::PlistArray* array_ = nullptr;
};

// The selected mail-attachment category.
extern int category;

class SystemToolsServices {
public:
    virtual ~SystemToolsServices() = default;

    // Appends the five warnings, each with size 0 and its icon; every entry
    // but the first also with count 0. Does not empty the list first.
    void populateWarnings();
    // Starts the warnings refresh on a thread of its own and returns at once.
    void scanForWarnings();
    // Recomputes the startup-item, disk-space and memory warnings.
    void scanForWarningsThread();
    // Refreshes the last-used texts of the tools page.
    void updateToolUsedTime();

    // Actions of the special cleaners' controls (sender: the control).
    void buttonMainIPhotoClicked(QObject* sender);
    void extMainListCheckBoxButtonClicked(QObject* sender);
    void extSubListCheckBoxButtonClicked(QObject* sender);
    void extMainListPopUpButtonClicked(QObject* sender);
    void extSubListPopUpButtonClicked(QObject* sender);
    void iPhotoMainListCheckBoxButtonClicked(QObject* sender);
    void iPhotoMainListPopUpButtonClicked(QObject* sender);

    WarningList arrayWarnings;
    platform::PlistArray arrayStartupIssues;
    platform::PlistArray arrayVolumes;
    platform::PlistArray arrayIPhotoMainList;
    platform::PlistArray arrayExtMainList;

protected:
    // Where the program's images are looked up.
    virtual std::filesystem::path imagesFolder() const;
};

}  // namespace ostrelle
