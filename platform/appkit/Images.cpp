#include "Images.h"

#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <QImage>
#include <QImageReader>
#include <QString>

#include "Bundle.h"
#include "Log.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

using CacheKey = std::pair<fs::path, std::string>;

// std::map keeps its elements in place, so the references we hand out stay
// good while later images are added.
std::map<CacheKey, QPixmap>& cache() {
    static std::map<CacheKey, QPixmap> images;
    return images;
}

std::set<CacheKey>& reportedMissing() {
    static std::set<CacheKey> missing;
    return missing;
}

fs::path& imagesFolder() {
    static fs::path folder;
    return folder;
}

const QPixmap& nullPixmap() {
    static const QPixmap none;
    return none;
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The format named by the file's suffix, so that a built-in format is read
// without asking every image plugin whether it knows the file.
QByteArray formatOf(const fs::path& file) {
    QByteArray suffix = QByteArray::fromStdString(file.extension().string()).toLower();
    if (suffix.startsWith('.')) suffix.remove(0, 1);
    return suffix == "jpg" ? QByteArrayLiteral("jpeg") : suffix == "tif" ? QByteArrayLiteral("tiff") : suffix;
}

QPixmap loadImage(const fs::path& folder, const std::string& name) {
    // Icon files (.icns) are left out on purpose: Qt reads none by default.
    for (const char* suffix : {"", ".png", ".jpg", ".tiff"}) {
        const fs::path candidate = folder / (name + suffix);
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        const QString file = QString::fromStdString(candidate.string());
        if (const QByteArray format = formatOf(candidate); !format.isEmpty()) {
            QImageReader reader(file, format);
            reader.setAutoDetectImageFormat(false);
            if (QImage image = reader.read(); !image.isNull()) return QPixmap::fromImage(std::move(image));
        }
        // No suffix, or content that is not what the suffix says.
        QPixmap pixmap;
        if (pixmap.load(file)) return pixmap;
    }
    return {};
}

}  // namespace

const QPixmap& imageNamedIn(const fs::path& resourcesFolder, const std::string& name) {
    CacheKey key{resourcesFolder, name};
    auto& images = cache();
    if (auto found = images.find(key); found != images.end()) return found->second;
    if (reportedMissing().count(key)) return nullPixmap();

    QPixmap pixmap = isPlainName(name) ? loadImage(resourcesFolder, name) : QPixmap();
    if (pixmap.isNull()) {
        NSLog("Could not find image named '" + name + "'.");
        reportedMissing().insert(std::move(key));
        return nullPixmap();
    }
    return images.emplace(std::move(key), std::move(pixmap)).first->second;
}

const QPixmap& imageInBundle(const fs::path& bundle, const std::string& name) {
    return bundle.empty() ? nullPixmap() : imageNamedIn(bundle / "Contents" / "Resources", name);
}

const QPixmap& imageNamed(const std::string& name) {
    const fs::path& folder = imagesFolder();
    return imageNamedIn(folder.empty() ? Bundle::mainBundle().resourcesPath() : folder, name);
}

void setImagesFolder(const fs::path& resourcesFolder) { imagesFolder() = resourcesFolder; }

void clearImageCache() {
    cache().clear();
    reportedMissing().clear();
}

}  // namespace platform
