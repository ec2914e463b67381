#include "AttributeBlocks.h"

#include <algorithm>
#include <cerrno>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <utility>

namespace engine {

namespace {

// A set of byte ranges on the disk, as (first, end) pairs.
using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// `ranges` less [first, end).
Ranges without(const Ranges& ranges, std::uint64_t first, std::uint64_t end) {
    Ranges out;
    for (const auto& [from, to] : ranges) {
        if (to <= first || from >= end) {
            out.emplace_back(from, to);
            continue;
        }
        if (from < first) out.emplace_back(from, first);
        if (to > end) out.emplace_back(end, to);
    }
    return out;
}

}  // namespace

std::optional<AttributeBlockMap> attributeBlocksOf(int fd) {
    constexpr unsigned kExtents = 64;
    AttributeBlockMap map;
    std::uint64_t from = 0;
    // A map longer than one request is read on from the end of the last run.
    for (int requests = 0; requests < 64; ++requests) {
        alignas(fiemap) unsigned char buffer[sizeof(fiemap) + kExtents * sizeof(fiemap_extent)] = {};
        auto* request = reinterpret_cast<fiemap*>(buffer);
        request->fm_start = from;
        request->fm_length = FIEMAP_MAX_OFFSET - from;
        request->fm_flags = FIEMAP_FLAG_XATTR;
        request->fm_extent_count = kExtents;
        int result;
        do {
            result = ::ioctl(fd, FS_IOC_FIEMAP, request);
        } while (result != 0 && errno == EINTR);
        if (result != 0) return std::nullopt;
        const unsigned mapped = std::min(request->fm_mapped_extents, kExtents);
        bool last = mapped == 0;
        for (unsigned i = 0; i < mapped; ++i) {
            const fiemap_extent& e = request->fm_extents[i];
            if (!(e.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_UNKNOWN)) && e.fe_length > 0)
                map.push_back({e.fe_logical, e.fe_physical, e.fe_length});
            from = e.fe_logical + e.fe_length;
            last = last || (e.fe_flags & FIEMAP_EXTENT_LAST);
        }
        if (last || mapped < kExtents) return map;
    }
    return std::nullopt;
}

std::uint64_t bytesNotReached(const AttributeBlockMap& before, const std::vector<AttributeBlockMap>& after) {
    Ranges moved;
    for (const AttributeExtent& e : before) moved.emplace_back(e.physical, e.physical + e.length);
    if (!after.empty()) {
        // What the first pass left where it was, in the attribute space and
        // on the disk alike, stayed in place.
        for (const AttributeExtent& a : after.front()) {
            for (const AttributeExtent& b : before) {
                if (a.logical - b.logical != a.physical - b.physical) continue;
                const std::uint64_t first = std::max(a.physical, b.physical);
                const std::uint64_t end = std::min(a.physical + a.length, b.physical + b.length);
                if (first < end) moved = without(moved, first, end);
            }
        }
    }
    // Blocks a pass was given hold its pattern.
    for (const AttributeBlockMap& map : after)
        for (const AttributeExtent& a : map) moved = without(moved, a.physical, a.physical + a.length);
    std::uint64_t left = 0;
    for (const auto& [from, to] : moved) left += to - from;
    return left;
}

}  // namespace engine
