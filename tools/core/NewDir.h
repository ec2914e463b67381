#pragma once
// A node of the iPhoto results tree: a category root, the one grid node under
// each root, or a photo under the grid node. A root keeps the sums of its
// photos (all and marked); addChild and removeChild keep them current.
//
// The scan and clean threads build and prune a tree only while no view shows
// it; otherwise it belongs to the main thread.
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlistValue.h"

namespace ostrelle {

// Keys of a photo's `contents`.
inline constexpr const char* kIPhotoImagePath = "ImagePath";
inline constexpr const char* kIPhotoOriginalPath = "OriginalPath";
inline constexpr const char* kIPhotoGUID = "GUID";
inline constexpr const char* kIPhotoCaption = "Caption";
inline constexpr const char* kIPhotoImageKey = "ImageKey";
inline constexpr const char* kIPhotoRemove = "Remove";
// Keys of a root's `contents` (the list's sort state).
inline constexpr const char* kSortedByItem = "Sorted By Item";
inline constexpr const char* kSortedInDirection = "Sorted In Direction";
inline constexpr const char* kValueForDefaultSort = "Value For Default Sort";

class NewDir {
public:
    NewDir() = default;
    NewDir(const NewDir&) = delete;
    NewDir& operator=(const NewDir&) = delete;

    std::string name;
    std::uint64_t size = 0;
    std::uint64_t sizeSelected = 0;
    std::uint64_t sizeOriginal = 0;
    std::uint64_t items = 0;
    std::uint64_t itemsSelected = 0;
    // 1 marked (all marked on a root), 0 none, -1 some (roots only).
    std::int32_t selected = 0;
    // 180 x 160 thumbnails of the original and of the edited image.
    QImage imageOriginal;
    QImage imageImage;
    platform::PlistDict contents;
    std::vector<std::unique_ptr<NewDir>> children;
    std::unique_ptr<NewDir> nodeChild;
    NewDir* parent = nullptr;
    bool isLastCategoryRoot = false;

    void setupChildrenArray() { children.clear(); }
    bool isRoot() const { return nodeChild != nullptr; }
    // The photos of a root (empty before its first addChild).
    const std::vector<std::unique_ptr<NewDir>>& photos() const;

    // On a root: measures the photo's two files and attaches it. A photo
    // whose edited image or original is missing is not attached (false).
    bool addChild(std::unique_ptr<NewDir> photo);
    // On a root: detaches one of its photos and hands it back.
    std::unique_ptr<NewDir> removeChild(NewDir* photo);

    std::string contentString(const char* key) const;
};

using IPhotoRoots = std::vector<std::unique_ptr<NewDir>>;

// ---- mark rules (main thread)

// Off (0) with no marked photo, on (1) with every photo marked, else mixed (-1).
int iPhotoCategoryState(std::uint64_t marked, std::uint64_t total);
// A photo's mark was just flipped: its own and its root's marked sums follow,
// and the root takes its new state.
void iPhotoPhotoMarkChanged(NewDir& photo);
// Marks (true) or clears (false) a category and all its photos.
void markAllIPhoto(bool mark, NewDir& root);
// Recounts every root from its photos.
void updateMarkStatusAllIPhoto(IPhotoRoots& roots);
// The list's header state: off when empty or nothing marked, on when every
// category is fully marked, else mixed.
int reflectMarkStatusInIPhotoMainList(const IPhotoRoots& roots);
// The root whose name is `category`, or null.
NewDir* rootDirForCategaory(const IPhotoRoots& roots, const std::string& category);

}  // namespace ostrelle
