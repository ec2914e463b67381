#include "SystemToolsServices.h"

#include <iterator>

#include "Bundle.h"
#include "Images.h"

namespace ostrelle {

int category = 0;

namespace {

// Our own artwork for each warning, by the warning's position.
constexpr const char* kWarningIcons[5] = {"Warning Startup.png", "Warning Drive.png", "Warning Memory.png",
                                          "Warning Extensions.png", "Warning Photos.png"};

}  // namespace

std::filesystem::path SystemToolsServices::imagesFolder() const {
    return platform::Bundle::mainBundle().resourcesPath();
}

void SystemToolsServices::populateWarnings() {
    const std::filesystem::path folder = imagesFolder();
    for (size_t i = 0; i < std::size(kWarningDescriptions); ++i) {
        WarningEntry entry;
        entry.sizeNum = 0;
        entry.description = kWarningDescriptions[i];
        entry.icon = platform::imageNamedIn(folder, kWarningIcons[i]);
        if (i > 0) entry.count = 0;
        arrayWarnings.push_back(std::move(entry));
    }
}

// The warnings refresh comes with the tools page.
void SystemToolsServices::scanForWarnings() {}
// The warnings refresh comes with the tools page.
void SystemToolsServices::scanForWarningsThread() {}
// The last-used texts come with the tools page.
void SystemToolsServices::updateToolUsedTime() {}

// The special cleaners' actions come with the cleaners themselves.
void SystemToolsServices::buttonMainIPhotoClicked(QObject*) {}
void SystemToolsServices::extMainListCheckBoxButtonClicked(QObject*) {}
void SystemToolsServices::extSubListCheckBoxButtonClicked(QObject*) {}
void SystemToolsServices::extMainListPopUpButtonClicked(QObject*) {}
void SystemToolsServices::extSubListPopUpButtonClicked(QObject*) {}
void SystemToolsServices::iPhotoMainListCheckBoxButtonClicked(QObject*) {}
void SystemToolsServices::iPhotoMainListPopUpButtonClicked(QObject*) {}

}  // namespace ostrelle
