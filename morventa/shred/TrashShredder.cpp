#include "TrashShredder.h"

#include "FileDeletion.h"
#include "Paths.h"
#include "ShredEngine.h"

namespace morventa {

std::filesystem::path trashFolder() { return platform::trashDirectory(); }

std::vector<std::string> trashItems() { return folderChildren(trashFolder().string()); }

void removeTrashItems() {
    for (const std::string& item : trashItems()) engine::removeItemNoFollow(item);
}

}  // namespace morventa
