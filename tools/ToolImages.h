#pragma once
// A control image of the program's resources by name, as the tool panels put
// it on their buttons: none when no resources folder was given or the folder
// holds no such image. Main thread only (Images.h).
#include <QPixmap>

#include <filesystem>
#include <string>

#include "Images.h"

namespace ostrelle {

inline const QPixmap* toolImage(const std::filesystem::path& resourcesFolder, const std::string& name) {
    if (resourcesFolder.empty()) return nullptr;
    const QPixmap& image = platform::imageNamedIn(resourcesFolder, name);
    return image.isNull() ? nullptr : &image;
}

}  // namespace ostrelle
