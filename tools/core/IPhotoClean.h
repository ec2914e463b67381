#pragma once
// The iPhoto clean: every marked photo becomes an unedited photo whose
// original is its edited image. A photo's database changes run as one
// transaction; its edited image replaces the original only once they are
// committed, so a photo is either cleaned whole or left as it was (and
// counted as not cleaned). The album data is rewritten once, atomically,
// after the walk. Runs on its own thread while no view shows the tree.
#include <atomic>

#include "IPhotoJob.h"
#include "IPhotoLibrary.h"
#include "SQLite.h"

namespace ostrelle {

inline constexpr const char* kIPhotoCleanIncomplete = "! Clean Incomplete";

IPhotoJobEnd cleanIPhotoLibrary(const IPhotoLibrary& library, IPhotoRoots roots, browsers::SQLite& database,
                                const std::atomic<bool>& abortIPhotoClean, const IPhotoJobServices& services);

}  // namespace ostrelle
