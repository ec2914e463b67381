#pragma once
// Names a volume's file system from the first blocks of its device instead of
// trusting the partition type: FAT12/16/32 from the boot sector's cluster
// count, HFS Plus or HFSX and the journal bit from the volume header (also
// inside an HFS wrapper), and FAT on a disk without any partition map.
// Reads go through a reader, so tests hand it image bytes. Any one thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MediaRecord.h"

namespace dravelin {

// Reads up to `length` bytes at byte `offset` of the device the raw path
// names; false when it cannot be opened or the read fails. *bytesRead gets
// what was read (0 at the end of the device).
using SectorReader = std::function<bool(const std::string& rawPath, std::uint64_t offset, std::size_t length,
                                        std::uint8_t* buffer, std::size_t* bytesRead)>;

struct JournalInfo {
    std::string content;    // "Apple_HFS", "Apple_HFSX" or "-"
    std::string journaled;  // "Yes" or "No"
};

class FileSystemDetection {
public:
    static constexpr std::size_t kVolumeBufferSize = 64 * 1024;
    static constexpr std::size_t kDiskReadSize = 4096;

    explicit FileSystemDetection(SectorReader reader);

    bool readSaveSector(std::uint64_t firstBlock, std::uint32_t count, std::uint32_t bytesPerSector,
                        std::uint8_t* buffer, const std::string& volumePath, std::size_t* bytesRead = nullptr) const;
    // Offset 0 reads big-endian from `position`; a nonzero offset (width - 1)
    // reads little-endian starting at `position`.
    static unsigned twoByteRead(const std::uint8_t* buffer, int position, int offset);
    static std::uint32_t fourByteRead(const std::uint8_t* buffer, int position, int offset);

    bool isVolumeFAT(const MediaRecord& record) const;
    std::string fatFileSystemDetermination(const MediaRecord& record) const;
    // The FAT type from a boot sector already in memory.
    static std::string fatTypeOfBootSector(const std::uint8_t* sector);
    // None when the header cannot be read.
    std::optional<JournalInfo> checkForJournal(const MediaRecord& record) const;
    // Labels the first volume of each drive whose whole disk holds FAT.
    void checkForFATPartitionByWindows(const std::vector<RecordPtr>& drives) const;

    // The unit of the record's reads: its "Preferred Block Size", 512 when absent.
    static std::uint32_t blockSizeOf(const MediaRecord& record);

private:
    bool readVolumeStart(const MediaRecord& record, std::uint32_t blocks, std::vector<std::uint8_t>& buffer) const;

    SectorReader reader_;
};

}  // namespace dravelin
