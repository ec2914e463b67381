#pragma once
// The iPhoto scan: reads one library's album data, information and database,
// finds the edited photos whose originals are kept beside the edited images,
// groups them by their edits and makes their thumbnails. Runs on its own
// thread; reaches the window only through the services it is given, and
// hands the finished tree back in its end.
#include <atomic>

#include "IPhotoJob.h"
#include "IPhotoLibrary.h"
#include "SQLite.h"

namespace ostrelle {

// Both abort flags stop the walk; the scan itself never writes them.
IPhotoJobEnd scanIPhotoLibrary(const IPhotoLibrary& library, browsers::SQLite& database,
                               const std::atomic<bool>& abortIPhotoScan, const std::atomic<bool>& abortIPhotoClean,
                               const IPhotoJobServices& services);

// The long texts of a library that cannot be used.
inline constexpr const char* kIPhotoLibraryFileMissing =
    "The selected iPhoto Library is corrupt as an important file is missing inside it. This feature can only "
    "process a healthy Library.";
inline constexpr const char* kIPhotoLibraryFileCorrupt =
    "The selected iPhoto Library is corrupt as an important file is corrupt inside it. This feature can only "
    "process a healthy Library.";

}  // namespace ostrelle
