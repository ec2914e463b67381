#pragma once
// Volume images made from bytes: FAT boot sectors with chosen geometry and
// HFS Plus headers, and a reader that serves them by raw device path.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FileSystemDetection.h"

namespace fixtures {

inline void put16le(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xff;
    b[at + 1] = (v >> 8) & 0xff;
}
inline void put32le(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}
inline void put16be(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = (v >> 8) & 0xff;
    b[at + 1] = v & 0xff;
}
inline void put32be(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * (3 - i))) & 0xff;
}

struct FatGeometry {
    std::uint32_t bytesPerSector = 512;
    std::uint32_t sectorsPerCluster = 1;
    std::uint32_t reserved = 1;
    std::uint32_t fats = 2;
    std::uint32_t rootEntries = 512;
    std::uint32_t totalSectors = 0;  // 16-bit field when it fits, else 32-bit
    std::uint32_t fatSize = 16;      // 16-bit field unless fat32
    bool fat32 = false;              // 16-bit counts 0, type text at 82
    std::uint8_t media = 0xF8;
};

// A FAT image: boot sector, media descriptor at the start of the first FAT,
// `imageSize` bytes in all.
inline std::vector<std::uint8_t> fatImage(const FatGeometry& g, std::size_t imageSize = 64 * 1024) {
    std::vector<std::uint8_t> b(imageSize, 0);
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    put16le(b, 11, g.bytesPerSector);
    b[13] = static_cast<std::uint8_t>(g.sectorsPerCluster);
    put16le(b, 14, g.reserved);
    b[16] = static_cast<std::uint8_t>(g.fats);
    put16le(b, 17, g.rootEntries);
    if (g.totalSectors <= 0xFFFF && !g.fat32) put16le(b, 19, g.totalSectors);
    else put32le(b, 32, g.totalSectors);
    b[21] = g.media;
    if (g.fat32) {
        put32le(b, 36, g.fatSize);
        std::memcpy(&b[82], "FAT32   ", 8);
    } else {
        put16le(b, 22, g.fatSize);
        std::memcpy(&b[54], "FAT16   ", 8);
    }
    b[510] = 0x55;
    b[511] = 0xAA;
    const std::size_t fatAt = std::size_t(g.reserved) * g.bytesPerSector;
    if (fatAt < b.size()) b[fatAt] = g.media;
    return b;
}

// Geometry whose data area holds exactly `clusters` clusters.
inline FatGeometry geometryForClusters(std::uint32_t clusters) {
    FatGeometry g;  // overhead: 1 reserved + 2 x 16 FAT + 32 root sectors = 65
    g.totalSectors = clusters + 65;
    return g;
}

// An HFS Plus (or HFSX) header at byte 1024 of a new image.
inline std::vector<std::uint8_t> hfsImage(std::uint16_t signature, std::uint32_t attributes,
                                          std::size_t imageSize = 64 * 1024) {
    std::vector<std::uint8_t> b(imageSize, 0);
    put16be(b, 1024, signature);
    put32be(b, 1028, attributes);
    return b;
}

// Serves images by raw device path, counting reads.
struct MemoryDisks {
    std::map<std::string, std::vector<std::uint8_t>> images;
    std::vector<std::pair<std::string, std::uint64_t>> reads;  // path, offset

    dravelin::SectorReader reader() {
        return [this](const std::string& path, std::uint64_t offset, std::size_t length, std::uint8_t* out,
                      std::size_t* got) {
            reads.emplace_back(path, offset);
            *got = 0;
            auto it = images.find(path);
            if (it == images.end()) return false;
            const auto& img = it->second;
            if (offset >= img.size()) return true;
            const std::size_t n = std::min<std::size_t>(length, img.size() - offset);
            std::memcpy(out, img.data() + offset, n);
            *got = n;
            return true;
        };
    }
};

}  // namespace fixtures
