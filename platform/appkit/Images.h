#pragma once
// Images by name from the running program's bundle resources, loaded once and
// shared. A missing image is logged once and answers a null image.
// Main thread only: pixmaps belong to the GUI thread, and the cache is not
// guarded. References stay valid until clearImageCache().
#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <string>

namespace platform {

// "name" or "name.png": looks in Contents/Resources for the name itself, then
// name.png, name.jpg, name.tiff; the first file Qt can read wins.
const QPixmap& imageNamed(const std::string& name);
void clearImageCache();

// The same lookup in a given resources folder (imageNamed uses the main
// bundle's), cached the same way.
const QPixmap& imageNamedIn(const std::filesystem::path& resourcesFolder, const std::string& name);
// The same lookup in a bundle's Contents/Resources; no bundle named (empty):
// a null image, with nothing logged.
const QPixmap& imageInBundle(const std::filesystem::path& bundle, const std::string& name);

// Where imageNamed looks from now on; an empty path goes back to the main
// bundle's resources. Only for a process that shows another program's windows
// in its own (the screens walk shows every tool from one bundle).
void setImagesFolder(const std::filesystem::path& resourcesFolder);

}  // namespace platform
