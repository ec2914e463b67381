/*
 * Keeps the iPhoto tree's counts and marks in step. addChild and removeChild move a root's item
 * and byte totals as photos come and go. The mark rules move the marked sums and recompute a
 * root's tri-state, and updateMarkStatusAllIPhoto rebuilds them all from the photos. A root's
 * photos sit in the children of its nodeChild, so photos() reads through that node.
 */
#include "NewDir.h"

#include <sys/stat.h>

#include <algorithm>

namespace ostrelle {

namespace {

// A shared empty list, so photos() can hand back a reference for a node that has no grid node yet.
const std::vector<std::unique_ptr<NewDir>> kNoPhotos;

// The byte size the file system reports for a regular file, or nothing.
bool fileSize(const std::string& path, std::uint64_t* bytes) {
    struct stat st {};
    // An empty path is refused before stat; a directory or other non-regular entry also answers
    // false and leaves bytes untouched.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *bytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

}  // namespace

const std::vector<std::unique_ptr<NewDir>>& NewDir::photos() const {
    return nodeChild ? nodeChild->children : kNoPhotos;
}

std::string NewDir::contentString(const char* key) const {
    auto it = contents.find(key);
    return it != contents.end() && it->second.isString() ? it->second.toString() : std::string();
}

bool NewDir::addChild(std::unique_ptr<NewDir> photo) {
    // The grid node is made before the photo is checked, so even a refused photo turns this node
    // into a root (isRoot answers true).
    if (!nodeChild) {
        nodeChild = std::make_unique<NewDir>();
        nodeChild->parent = this;
    }
    std::uint64_t originalBytes = 0, imageBytes = 0;
    if (!photo || !fileSize(photo->contentString(kIPhotoOriginalPath), &originalBytes) ||
        !fileSize(photo->contentString(kIPhotoImagePath), &imageBytes))
        return false;
    // size takes the byte count of the OriginalPath file and sizeOriginal that of the ImagePath
    // file; only size feeds the root's sums.
    photo->size = originalBytes;
    photo->sizeOriginal = imageBytes;
    items += 1;
    size += photo->size;
    if (photo->selected == 1) {
        photo->sizeSelected = photo->size;
        photo->itemsSelected = 1;
        sizeSelected += photo->size;
        itemsSelected += 1;
    }
    photo->parent = this;
    nodeChild->children.push_back(std::move(photo));
    return true;
}

std::unique_ptr<NewDir> NewDir::removeChild(NewDir* photo) {
    if (!nodeChild) return nullptr;
    auto& list = nodeChild->children;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == photo; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<NewDir> out = std::move(*it);
    list.erase(it);
    // Clamped at zero: a root at 100 bytes losing a 150-byte photo drops to 0 rather than
    // wrapping.
    size -= std::min(size, out->size);
    items -= std::min<std::uint64_t>(items, 1);
    if (out->selected == 1) {
        sizeSelected -= std::min(sizeSelected, out->sizeSelected);
        itemsSelected -= std::min<std::uint64_t>(itemsSelected, 1);
    }
    out->parent = nullptr;
    return out;
}

int iPhotoCategoryState(std::uint64_t marked, std::uint64_t total) {
    // With 3 photos: 0 marked gives 0, 2 give -1 and 3 give 1; an empty category (0 of 0) is off.
    if (marked == 0) return 0;
    return marked >= total ? 1 : -1;
}

void iPhotoPhotoMarkChanged(NewDir& photo) {
    NewDir* root = photo.parent;
    if (!root) return;
    // Must follow a real flip, because each call moves the root's sums by one photo. A photo state
    // of -1 changes nothing.
    if (photo.selected == 1) {
        photo.sizeSelected = photo.size;
        photo.itemsSelected = 1;
        root->sizeSelected += photo.size;
        root->itemsSelected += 1;
    } else if (photo.selected == 0) {
        photo.sizeSelected = 0;
        photo.itemsSelected = 0;
        root->sizeSelected -= std::min(root->sizeSelected, photo.size);
        root->itemsSelected -= std::min<std::uint64_t>(root->itemsSelected, 1);
    } else {
        return;
    }
    root->selected = iPhotoCategoryState(root->itemsSelected, root->items);
}

void markAllIPhoto(bool mark, NewDir& root) {
    // The root's marked sums are set straight to its totals rather than summed from the photos, so
    // items and size must already be current.
    root.selected = mark ? 1 : 0;
    root.itemsSelected = mark ? root.items : 0;
    root.sizeSelected = mark ? root.size : 0;
    if (!root.nodeChild) return;
    for (auto& photo : root.nodeChild->children) {
        photo->selected = mark ? 1 : 0;
        photo->sizeSelected = mark ? photo->size : 0;
        photo->itemsSelected = mark ? 1 : 0;
    }
}

void updateMarkStatusAllIPhoto(IPhotoRoots& roots) {
    for (auto& root : roots) {
        // Sums are rebuilt from zero; the photos' own sizeSelected and itemsSelected are left as
        // they are.
        root->items = root->photos().size();
        root->itemsSelected = 0;
        root->size = 0;
        root->sizeSelected = 0;
        for (const auto& photo : root->photos()) {
            root->size += photo->size;
            if (photo->selected == 1) {
                root->itemsSelected += 1;
                root->sizeSelected += photo->size;
            }
        }
        root->selected = iPhotoCategoryState(root->itemsSelected, root->items);
    }
}

int reflectMarkStatusInIPhotoMainList(const IPhotoRoots& roots) {
    // An empty list starts with allOn false, so it answers 0; roots in states {1, -1} answer -1.
    bool anyMarked = false, allOn = !roots.empty();
    for (const auto& root : roots) {
        if (root->selected != 0) anyMarked = true;
        if (root->selected != 1) allOn = false;
    }
    if (!anyMarked) return 0;
    return allOn ? 1 : -1;
}

NewDir* rootDirForCategaory(const IPhotoRoots& roots, const std::string& category) {
    NewDir* found = nullptr;
    for (const auto& root : roots)
        if (root->name == category) found = root.get();
    return found;
}

}  // namespace ostrelle
