/*
 * Checks FileSystemDetection against in-memory disk images built by the fixtures. It covers the
 * byte readers, choosing a FAT type from the cluster count, FAT and HFS signature checks on
 * volumes, the HFS journal bit, HFS wrappers that hold an embedded volume, and relabelling the
 * first volume of a whole-disk FAT drive. MemoryDisks maps raw device paths to byte vectors, and a
 * path with no entry cannot be read. It also logs every read in disks.reads, so tests can check
 * the byte offset of the last read or that no read happened.
 */
#include <gtest/gtest.h>

#include "DravelinFixtures.h"
#include "FileSystemDetection.h"

using dravelin::FileSystemDetection;
using dravelin::MediaRecord;
using dravelin::RecordPtr;
namespace key = dravelin::key;

namespace {

// Builds a volume record as detection sees it: the raw path names the image in MemoryDisks, the
// device block size defaults to 512, and the volume flag is set.
MediaRecord volume(const std::string& path, std::int64_t blockSize = 512) {
    MediaRecord r;
    r.set(key::Path, path);
    r.set(key::PreferredBlockSize, blockSize);
    r.set(key::WhetherVolume, true);
    return r;
}

}  // namespace

TEST(ByteReaders, ReadBigEndianAtOffsetZeroAndLittleEndianAtWidthMinusOne) {
    const std::uint8_t b[] = {0x12, 0x34, 0x56, 0x78};
    // The last argument picks the byte that becomes the most significant one: 0 reads 0x12 0x34 as
    // 0x1234, while width minus one (1 for two bytes, 3 for four) reverses the order, giving
    // 0x3412 and 0x78563412.
    EXPECT_EQ(FileSystemDetection::twoByteRead(b, 0, 0), 0x1234u);
    EXPECT_EQ(FileSystemDetection::twoByteRead(b, 0, 1), 0x3412u);
    EXPECT_EQ(FileSystemDetection::fourByteRead(b, 0, 0), 0x12345678u);
    EXPECT_EQ(FileSystemDetection::fourByteRead(b, 0, 3), 0x78563412u);
}

TEST(FatType, ClusterCountDecidesAtTheBoundaries) {
    struct Case {
        std::uint32_t clusters;
        const char* type;
    };
    // The cases sit on each side of both limits: up to 4,084 clusters is FAT12, 4,085 to 65,524 is
    // FAT16, and 65,525 or more is FAT32.
    for (const Case c : {Case{1, "FAT12"}, Case{4084, "FAT12"}, Case{4085, "FAT16"}, Case{65524, "FAT16"},
                         Case{65525, "FAT32"}, Case{250000, "FAT32"}}) {
        const auto image = fixtures::fatImage(fixtures::geometryForClusters(c.clusters));
        EXPECT_EQ(FileSystemDetection::fatTypeOfBootSector(image.data()), c.type) << c.clusters << " clusters";
    }
}

TEST(FatType, WorkedExamplesAndDegenerateSectors) {
    fixtures::FatGeometry g;
    g.sectorsPerCluster = 4;
    g.reserved = 4;
    g.fatSize = 200;
    g.rootEntries = 512;
    // The data area is 200,000 minus 4 reserved sectors, minus two FATs of 200 sectors, minus 32
    // root sectors (512 entries of 32 bytes, divided by 512).
    g.totalSectors = 200000;  // 32 root sectors, 199,564 data sectors, 49,891 clusters
    EXPECT_EQ(FileSystemDetection::fatTypeOfBootSector(fixtures::fatImage(g).data()), "FAT16");
    // The same data area divided by 64: 199,564 / 64 rounds down to 3,118, which is under the
    // FAT12 limit.
    g.sectorsPerCluster = 64;  // 3,118 clusters
    EXPECT_EQ(FileSystemDetection::fatTypeOfBootSector(fixtures::fatImage(g).data()), "FAT12");

    fixtures::FatGeometry f32;
    f32.fat32 = true;
    f32.sectorsPerCluster = 8;
    f32.rootEntries = 0;
    f32.reserved = 32;
    f32.fatSize = 1000;
    // FAT32 has no root-directory sectors, so only the reserved sectors and the two FATs come off
    // the total.
    f32.totalSectors = 2000000 + 32 + 2 * 1000;  // 2,000,000 data sectors, 250,000 clusters
    EXPECT_EQ(FileSystemDetection::fatTypeOfBootSector(fixtures::fatImage(f32).data()), "FAT32");

    auto zeroSpc = fixtures::fatImage(g);
    // Byte 13 is sectors per cluster and bytes 11–12 are bytes per sector; if either is zero, the
    // result is "-" instead of a type.
    zeroSpc[13] = 0;
    EXPECT_EQ(FileSystemDetection::fatTypeOfBootSector(zeroSpc.data()), "-");
    auto zeroBps = fixtures::fatImage(g);
    zeroBps[11] = zeroBps[12] = 0;
    EXPECT_EQ(FileSystemDetection::fatTypeOfBootSector(zeroBps.data()), "-");
}

TEST(FatVolume, SignatureTypeAndUnreadableNode) {
    fixtures::MemoryDisks disks;
    disks.images["/dev/rdisk1s1"] = fixtures::fatImage(fixtures::geometryForClusters(5000));
    FileSystemDetection detection(disks.reader());
    EXPECT_TRUE(detection.isVolumeFAT(volume("/dev/rdisk1s1")));
    EXPECT_EQ(detection.fatFileSystemDetermination(volume("/dev/rdisk1s1")), "FAT16");
    // An unreadable node leaves a zero buffer.
    EXPECT_FALSE(detection.isVolumeFAT(volume("/dev/rdisk9s1")));
    EXPECT_EQ(detection.fatFileSystemDetermination(volume("/dev/rdisk9s1")), "-");
    // NTFS has no FAT text.
    std::vector<std::uint8_t> ntfs(4096, 0);
    // Offset 3 is the OEM name field of the boot sector; an NTFS name there is not taken as FAT.
    std::memcpy(&ntfs[3], "NTFS    ", 8);
    disks.images["/dev/rdisk1s2"] = ntfs;
    EXPECT_FALSE(detection.isVolumeFAT(volume("/dev/rdisk1s2")));
}

TEST(FatVolume, BlockSizeZeroOrBeyondTheBufferSkipsTheDevice) {
    fixtures::MemoryDisks disks;
    disks.images["/dev/rdisk1s1"] = fixtures::fatImage(fixtures::geometryForClusters(5000), 256 * 1024);
    FileSystemDetection detection(disks.reader());
    // None of these sizes lets detection read the boot sector, so every method declines without
    // issuing a single read.
    for (std::int64_t bs : {0, 16384, 65536}) {
        disks.reads.clear();
        EXPECT_FALSE(detection.isVolumeFAT(volume("/dev/rdisk1s1", bs))) << bs;
        EXPECT_EQ(detection.fatFileSystemDetermination(volume("/dev/rdisk1s1", bs)), "-") << bs;
        EXPECT_FALSE(detection.checkForJournal(volume("/dev/rdisk1s1", bs))) << bs;
        EXPECT_TRUE(disks.reads.empty()) << bs;
    }
    // 8,192-byte blocks still fit: 4 of them hold the boot sector.
    EXPECT_TRUE(detection.isVolumeFAT(volume("/dev/rdisk1s1", 8192)));
}

TEST(HfsHeader, SignatureAndJournalBit) {
    struct Case {
        std::uint16_t signature;
        std::uint32_t attributes;
        const char* content;
        const char* journaled;
    };
    fixtures::MemoryDisks disks;
    FileSystemDetection detection(disks.reader());
    // Content follows only the signature, and journaled follows only attribute bit 0x2000; that is
    // why the unknown signature still reports "Yes".
    for (const Case c : {Case{0x482B, 0x2000, "Apple_HFS", "Yes"}, Case{0x482B, 0x0100, "Apple_HFS", "No"},
                         Case{0x4858, 0xFFFFFFFF, "Apple_HFSX", "Yes"}, Case{0x4858, 0, "Apple_HFSX", "No"},
                         Case{0x1234, 0x2000, "-", "Yes"}}) {
        disks.images["/dev/rdisk2s1"] = fixtures::hfsImage(c.signature, c.attributes);
        const auto info = detection.checkForJournal(volume("/dev/rdisk2s1"));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->content, c.content);
        EXPECT_EQ(info->journaled, c.journaled);
    }
    // Unreadable or empty node: nothing.
    EXPECT_FALSE(detection.checkForJournal(volume("/dev/rdisk7s1")));
    disks.images["/dev/rdisk2s2"] = {};
    EXPECT_FALSE(detection.checkForJournal(volume("/dev/rdisk2s2")));
}

TEST(HfsHeader, WrapperFindsItsEmbeddedVolume) {
    // Embedded volume at allocation block 5 of 4,096 bytes, first allocation
    // block 64: header at byte 64 x 512 + 5 x 4096 = 53,248 (device block 104).
    auto image = fixtures::hfsImage(0x4244, 0, 128 * 1024);
    // These are fields of the wrapper's master directory block, which starts at byte 1,024: offset
    // 20 is the allocation block size, 28 is the first allocation block in 512-byte sectors, and
    // 126 is the start block of the embedded volume.
    fixtures::put32be(image, 1044, 4096);
    fixtures::put16be(image, 1052, 64);
    fixtures::put16be(image, 1150, 5);
    fixtures::put16be(image, 53248 + 1024, 0x4858);
    fixtures::put32be(image, 53248 + 1028, 0x2000);
    fixtures::MemoryDisks disks;
    disks.images["/dev/rdisk3s2"] = image;
    FileSystemDetection detection(disks.reader());
    auto info = detection.checkForJournal(volume("/dev/rdisk3s2"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->content, "Apple_HFSX");
    EXPECT_EQ(info->journaled, "Yes");
    // The second member of a logged read is its byte offset, so the last read went to the embedded
    // header.
    EXPECT_EQ(disks.reads.back().second, 53248u);

    // The same volume on a device of 4,096-byte blocks is found at the same byte.
    info = detection.checkForJournal(volume("/dev/rdisk3s2", 4096));
    // 53,248 is exactly 13 blocks of 4,096 bytes, so a device with that larger block size reaches
    // the same header.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->content, "Apple_HFSX");

    // An embedded volume that is not HFS Plus.
    fixtures::put16be(image, 53248 + 1024, 0x0000);
    fixtures::put32be(image, 53248 + 1028, 0);
    disks.images["/dev/rdisk3s2"] = image;
    info = detection.checkForJournal(volume("/dev/rdisk3s2"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->content, "-");
    EXPECT_EQ(info->journaled, "No");

    // A wrapper whose embedded volume lies past the end of the device.
    fixtures::put16be(image, 1150, 500);
    // With block 500, the header would sit at 32,768 + 500 × 4,096 = 2,080,768 bytes, far past the
    // 131,072-byte image.
    disks.images["/dev/rdisk3s2"] = image;
    EXPECT_FALSE(detection.checkForJournal(volume("/dev/rdisk3s2")));
}

TEST(WholeDiskFat, LabelsTheFirstVolumeOfAFatDisk) {
    // The child's Content starts out wrong (FAT32), so the test can see it rewritten from the
    // disk's own boot sector.
    auto drive = std::make_shared<MediaRecord>();
    drive->set(key::Path, "/dev/rdisk4");
    drive->set(key::PreferredBlockSize, std::int64_t(512));
    auto first = std::make_shared<MediaRecord>(volume("/dev/rdisk4"));
    first->set(key::Content, "FAT32");
    drive->childrenVolumeArray.push_back(first);

    fixtures::MemoryDisks disks;
    auto g = fixtures::geometryForClusters(3000);
    disks.images["/dev/rdisk4"] = fixtures::fatImage(g);
    FileSystemDetection detection(disks.reader());
    detection.checkForFATPartitionByWindows({drive});
    EXPECT_EQ(first->text(key::Content), "FAT12");
    EXPECT_EQ(first->text(key::Journaled), "-");

    // The media descriptor found only in the second FAT still counts.
    first->set(key::Content, "x");
    auto image = fixtures::fatImage(g);
    image[512] = 0;
    // In this geometry the first FAT starts at byte 512 and the second at 512 + 16 × 512, so the
    // media byte is cleared in the first FAT and written into the second.
    image[512 + 16 * 512] = g.media;
    disks.images["/dev/rdisk4"] = image;
    detection.checkForFATPartitionByWindows({drive});
    EXPECT_EQ(first->text(key::Content), "FAT12");

    struct Spoil {
        std::size_t at;
        std::uint8_t value;
        const char* why;
    };
    // Each case breaks one feature of the boot sector and expects the child to be left as "x". The
    // cases are a cluster size of 3, a single FAT, no jump at byte 0, no end marker at 510, a
    // sector size of 0x0201, and a cleared media byte.
    for (const Spoil s : {Spoil{13, 3, "sectors per cluster 3"}, Spoil{16, 1, "one FAT"}, Spoil{0, 0x00, "no jump"},
                          Spoil{510, 0x00, "no signature"}, Spoil{11, 0x01, "bytes per sector 513"},
                          Spoil{512, 0x00, "no media descriptor in either FAT"}}) {
        first->set(key::Content, "x");
        auto bad = fixtures::fatImage(g);
        bad[s.at] = s.value;
        disks.images["/dev/rdisk4"] = bad;
        detection.checkForFATPartitionByWindows({drive});
        EXPECT_EQ(first->text(key::Content), "x") << s.why;
    }

    // Block sizes the 4,096-byte read cannot be made of skip the drive.
    disks.images["/dev/rdisk4"] = fixtures::fatImage(g);
    // 4,096 is not a whole multiple of 3,000 and is smaller than 8,192, and 0 is no size at all.
    for (std::int64_t bs : {0, 8192, 3000}) {
        first->set(key::Content, "x");
        drive->set(key::PreferredBlockSize, bs);
        disks.reads.clear();
        detection.checkForFATPartitionByWindows({drive});
        EXPECT_EQ(first->text(key::Content), "x") << bs;
        EXPECT_TRUE(disks.reads.empty()) << bs;
    }
}
