/*
 * Decides a volume's file system from raw device bytes, and every read goes through the injected
 * SectorReader via readSaveSector, which turns a block number and count times the block size into
 * a byte offset and length. readVolumeStart fills a zeroed 64 KiB buffer from the start of a
 * record's device, and isVolumeFAT, fatFileSystemDetermination and checkForJournal parse that
 * buffer. checkForFATPartitionByWindows instead tests a whole disk's first 4,096 bytes for a FAT
 * boot sector and writes what it finds into the drive's first volume record.
 */
#include "FileSystemDetection.h"

#include <cstring>

namespace dravelin {

namespace {

// The block count checkForJournal reads: at 512 bytes a block that is 4,096 bytes, past the header
// at 1,024.
constexpr std::uint32_t kVolumeBlocksMax = 8;
constexpr unsigned kSignatureHFSPlus = 0x482B;  // "H+"
constexpr unsigned kSignatureHFSX = 0x4858;     // "HX"
constexpr unsigned kSignatureWrapper = 0x4244;  // "BD"
// Bit 13 of the volume header's attributes word; when it is set the volume is reported as
// journaled.
constexpr std::uint32_t kJournaledBit = 0x2000;
// The wrapper counts its first allocation block in 512-byte units, and an
// HFS Plus header always sits 1,024 bytes into its volume, whatever the
// device's block size.
constexpr std::uint64_t kWrapperUnit = 512;
constexpr std::uint64_t kHeaderOffset = 1024;

bool hasFatText(const std::uint8_t* b, int at) { return std::memcmp(b + at, "FAT", 3) == 0; }

}  // namespace

FileSystemDetection::FileSystemDetection(SectorReader reader) : reader_(std::move(reader)) {}

// A stored size of 0 is passed through, and every caller treats 0 as a device to skip.
std::uint32_t FileSystemDetection::blockSizeOf(const MediaRecord& record) {
    if (!record.has(key::PreferredBlockSize)) return 512;
    return static_cast<std::uint32_t>(record.number(key::PreferredBlockSize));
}

bool FileSystemDetection::readSaveSector(std::uint64_t firstBlock, std::uint32_t count, std::uint32_t bytesPerSector,
                                         std::uint8_t* buffer, const std::string& volumePath,
                                         std::size_t* bytesRead) const {
    // got starts at 0, so a missing reader still reports zero bytes read. With 4 blocks of 512 the
    // reader is asked for 2,048 bytes at byte firstBlock × 512.
    std::size_t got = 0;
    const bool ok = reader_ && reader_(volumePath, firstBlock * bytesPerSector,
                                       static_cast<std::size_t>(count) * bytesPerSector, buffer, &got);
    if (bytesRead) *bytesRead = got;
    return ok;
}

// With offset 0 the bytes at position and position+1 form the value, high byte first. With offset
// 1 the read starts at position+1 and steps back, so bytes 00 02 at 11 read as 0x0200, which is
// 512.
unsigned FileSystemDetection::twoByteRead(const std::uint8_t* buffer, int position, int offset) {
    const int step = offset == 0 ? 1 : -1;
    const int first = position + offset;
    return (unsigned(buffer[first]) << 8) | unsigned(buffer[first + step]);
}

std::uint32_t FileSystemDetection::fourByteRead(const std::uint8_t* buffer, int position, int offset) {
    const int step = offset == 0 ? 1 : -1;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | buffer[position + offset + i * step];
    return v;
}

bool FileSystemDetection::readVolumeStart(const MediaRecord& record, std::uint32_t blocks,
                                          std::vector<std::uint8_t>& buffer) const {
    // Zeroed first, so a refused or short read leaves zeros, which match no signature and no FAT
    // text.
    buffer.assign(kVolumeBufferSize, 0);
    const std::uint32_t bs = blockSizeOf(record);
    // The checks serve block sizes whose 8 blocks fit the buffer; any other
    // block size skips the device.
    if (bs == 0 || std::uint64_t(bs) * kVolumeBlocksMax > kVolumeBufferSize || bs * blocks > kVolumeBufferSize) return false;
    std::size_t got = 0;
    return readSaveSector(0, blocks, bs, buffer.data(), record.text(key::Path), &got) && got > 0;
}

bool FileSystemDetection::isVolumeFAT(const MediaRecord& record) const {
    std::vector<std::uint8_t> b;
    // On a failed read the buffer stays zeroed and both checks come out false. 54 and 82 are where
    // FAT12/16 and FAT32 boot sectors keep their type text.
    readVolumeStart(record, 4, b);
    return hasFatText(b.data(), 54) || hasFatText(b.data(), 82);
}

std::string FileSystemDetection::fatTypeOfBootSector(const std::uint8_t* b) {
    const std::uint32_t bytesPerSector = twoByteRead(b, 11, 1);
    // A zeroed or non-FAT sector stops here, before the division.
    if (bytesPerSector == 0) return "-";
    const std::uint32_t rootEntries = twoByteRead(b, 17, 1);
    const std::uint32_t rootDirSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    std::uint32_t fatSize = twoByteRead(b, 22, 1);
    if (fatSize == 0) fatSize = fourByteRead(b, 36, 3);
    std::uint32_t total = twoByteRead(b, 19, 1);
    if (total == 0) total = fourByteRead(b, 32, 3);
    const std::uint32_t reserved = twoByteRead(b, 14, 1);
    const std::uint32_t fats = b[16];
    const std::uint32_t dataSectors = total - (reserved + fats * fatSize + rootDirSectors);
    const std::uint32_t sectorsPerCluster = b[13];
    if (sectorsPerCluster == 0) return "-";
    const std::uint32_t clusters = dataSectors / sectorsPerCluster;
    // Example, a 1.44 MB floppy: 224 root entries at 512 bytes a sector give 14 root sectors.
    // 2,880 − (1 + 2 × 9 + 14) = 2,847 data sectors, at 1 sector a cluster, is under 4,085, so the
    // result is FAT12.
    if (clusters < 4085) return "FAT12";
    if (clusters < 65525) return "FAT16";
    return "FAT32";
}

std::string FileSystemDetection::fatFileSystemDetermination(const MediaRecord& record) const {
    std::vector<std::uint8_t> b;
    readVolumeStart(record, 4, b);
    return fatTypeOfBootSector(b.data());
}

std::optional<JournalInfo> FileSystemDetection::checkForJournal(const MediaRecord& record) const {
    std::vector<std::uint8_t> b;
    if (!readVolumeStart(record, kVolumeBlocksMax, b)) return std::nullopt;
    const std::uint32_t bs = blockSizeOf(record);
    const char* label = "-";
    std::uint32_t attributes = 0;
    // The HFS Plus header sits at 1,024; its signature and attributes are big-endian.
    const unsigned signature = twoByteRead(b.data(), 1024, 0);
    if (signature == kSignatureHFSX || signature == kSignatureHFSPlus) {
        label = signature == kSignatureHFSX ? "Apple_HFSX" : "Apple_HFS";
        attributes = fourByteRead(b.data(), 1028, 0);
    } else if (signature == kSignatureWrapper) {
        const std::uint32_t allocationBlockSize = fourByteRead(b.data(), 1044, 0);
        const std::uint64_t firstAllocationBlock = twoByteRead(b.data(), 1052, 0);
        const std::uint32_t startBlock = twoByteRead(b.data(), 1150, 0);
        const std::uint64_t embedded = firstAllocationBlock * kWrapperUnit + std::uint32_t(startBlock * allocationBlockSize);
        // The byte position is split into a block to read from and the header's place in that
        // read. Embedded at 9,728 with 512-byte blocks, the read starts at block 19 and the header
        // is at 1,024. With 4,096-byte blocks it starts at block 2, and the header is at 1,536 +
        // 1,024 = 2,560.
        const std::uint64_t firstBlock = embedded / bs;
        const std::size_t at = static_cast<std::size_t>(embedded % bs + kHeaderOffset);
        b.assign(kVolumeBufferSize, 0);
        std::size_t got = 0;
        if (!readSaveSector(firstBlock, kVolumeBlocksMax, bs, b.data(), record.text(key::Path), &got) || got == 0)
            return std::nullopt;
        // The signature and attributes need 8 bytes from at, and these must lie within the 8
        // blocks read.
        if (at + 8 > std::size_t(kVolumeBlocksMax) * bs) return std::nullopt;
        const unsigned inner = twoByteRead(b.data(), static_cast<int>(at), 0);
        label = inner == kSignatureHFSX ? "Apple_HFSX" : inner == kSignatureHFSPlus ? "Apple_HFS" : "-";
        attributes = fourByteRead(b.data(), static_cast<int>(at + 4), 0);
    } else {
        // No known signature: the label stays "-", but the journal answer still comes from the
        // bytes at 1,028.
        attributes = fourByteRead(b.data(), 1028, 0);
    }
    return JournalInfo{label, (attributes & kJournaledBit) ? "Yes" : "No"};
}

void FileSystemDetection::checkForFATPartitionByWindows(const std::vector<RecordPtr>& drives) const {
    for (const RecordPtr& drive : drives) {
        const std::uint32_t bs = blockSizeOf(*drive);
        // The first 4,096 bytes must be whole blocks: eight of 512, or one of 4,096.
        if (bs == 0 || bs > kDiskReadSize || kDiskReadSize % bs != 0) continue;
        const std::uint32_t blocks = static_cast<std::uint32_t>(kDiskReadSize / bs);
        const std::string path = drive->text(key::Path);
        std::vector<std::uint8_t> b(kDiskReadSize, 0);
        if (!readSaveSector(0, blocks, bs, b.data(), path)) continue;
        // A boot sector opens with a short jump (EB xx 90) or a near jump (E9) and ends with 55 AA
        // at byte 510.
        const bool jump = (b[0] == 0xEB && b[2] == 0x90) || b[0] == 0xE9;
        if (!jump || b[510] != 0x55 || b[511] != 0xAA) continue;
        const unsigned bytesPerSector = twoByteRead(b.data(), 11, 1);
        const unsigned sectorsPerCluster = b[13];
        const unsigned fats = b[16];
        const std::uint64_t reserved = twoByteRead(b.data(), 14, 1);
        const std::uint8_t media = b[21];
        std::uint64_t fatSize = twoByteRead(b.data(), 22, 1);
        if (fatSize == 0) fatSize = fourByteRead(b.data(), 36, 3);
        // The sector size must be a multiple of 512, a cluster must be 1 or an even number of
        // sectors, and there must be two FAT copies.
        if (bytesPerSector % 512 != 0 || (sectorsPerCluster != 1 && sectorsPerCluster % 2 != 0) || fats != 2) continue;
        std::vector<std::uint8_t> fat(kDiskReadSize, 0);
        if (!readSaveSector(reserved, blocks, bs, fat.data(), path)) continue;
        // A FAT's first byte repeats the media descriptor from byte 21. When the copy after the
        // reserved sectors disagrees, the second copy, fatSize further on, is tried.
        bool isFat = fat[0] == media;
        if (!isFat) {
            std::fill(fat.begin(), fat.end(), 0);
            isFat = readSaveSector(reserved + fatSize, blocks, bs, fat.data(), path) && fat[0] == media;
        }
        if (!isFat) continue;
        const std::string type = fatFileSystemDetermination(*drive);
        // Only the drive's first volume is relabelled; a drive without volumes is left as it is.
        if (type == "-" || drive->childrenVolumeArray.empty()) continue;
        const RecordPtr& first = drive->childrenVolumeArray.front();
        first->set(key::Content, type);
        first->set(key::Journaled, "-");
    }
}

}  // namespace dravelin
