/*
 * Converts between PlistValue trees and property-list bytes through libplist, and writes files
 * atomically. Incoming bytes are checked first (checkXml for XML, BinaryCheck for "bplist00") so
 * that libplist only parses input with bounded nesting, in-range offsets, no reference cycles and
 * bounded expansion; fromNode then turns libplist's node tree into PlistValue. Outgoing values go
 * through toNode, which rejects nulls, bad UTF-8 and dates outside the years 1 to 9999 before
 * libplist encodes them. Dates travel both ways through a one-object binary plist so that the
 * double survives. writeFileAtomically stages bytes in a hidden writing folder beside the target,
 * locks the temporary file, syncs it and renames it over the target; removeLeftoverTemporaryFiles
 * clears the temporaries of killed writes, and both refuse any path that libraryWriteRefusalFor
 * objects to.
 */
#include "PlistValue.h"

#include "Paths.h"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

// 2001-01-01 00:00:00 UTC as seconds since the Unix epoch.
constexpr double kReferenceDateUnix = 978307200.0;
// Deeper values are neither written nor read: libplist recurses once per level
// (and so do we), and no real property list comes anywhere near this.
constexpr std::size_t kMaxDepth = 512;
// A binary plist may reference one object from many places; libplist copies it
// each time, so a small file could otherwise expand into billions of nodes.
constexpr std::uint64_t kMaxExpandedNodes = 8'000'000;
// 256 MiB (256 << 20 = 268,435,456 bytes). plistFromOpenFile checks it against fstat's size and
// again while reading, because the file can grow in between.
constexpr std::size_t kMaxFileSize = 256u << 20;
// A UID is held as a one-entry dictionary under this key. makeUid builds it, uidValue recognises
// it, and toNode turns it back into a libplist UID node.
constexpr const char* kUidKey = "CF$UID";
// Dates are written for the years 1 to 9999 (the span an XML date can spell).
constexpr double kFirstDate = -63113904000.0;  // 0001-01-01T00:00:00Z
// The bound is exclusive. toNode accepts t only when t >= kFirstDate && t < kEndDate, so a NaN
// fails both tests.
constexpr double kEndDate = 252423993600.0;    // 10000-01-01T00:00:00Z

// `error` may be null, and then the message is dropped; callers still return their failure value.
void fail(PlistError* error, std::string message)
{
    if (error)
        error->message = std::move(message);
}

// Rejects embedded NULs, overlong forms, UTF-16 surrogates and code points above 0x10FFFF. For
// example, "\xC0\x80" decodes to cp 0, which is below kMinimum[1] = 0x80, so it fails.
bool validUtf8(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // toNode hands strings to libplist through c_str(), so a NUL would silently cut the string
        // short. It is refused instead.
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // All `extra` continuation bytes must lie before n. For example, with n = 3, i = 1 and
        // extra = 2, the last one would sit at index 3, and 3 - 1 <= 2 rejects it.
        if (n - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by `extra`, this gives the smallest code point each length may encode. E0 80 80
        // yields cp 0, below 0x800, so it is refused as overlong.
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Checks that run before libplist sees the bytes, so that what it does parse
// it parses without running out of stack or memory.

// Follows the tag structure the way libplist's XML reader does (a tag ends at
// the first '<' or '>', "/>" closes it at once; comments, processing
// instructions, CDATA and DOCTYPE are skipped) and bounds the nesting.
bool checkXml(std::string_view x, std::string& why)
{
    // libplist trusts a key's text to end at its length.
    if (x.find('\0') != std::string_view::npos) {
        why = "the XML contains a NUL byte";
        return false;
    }
    // Names of the elements opened but not yet closed, innermost last. They are views into `x`,
    // which outlives this function's use of them.
    std::vector<std::string_view> open;
    std::size_t i = 0;
    // Moves `i` just past the next `marker` found at or after `from`; it returns false and leaves
    // `i` alone when there is none.
    auto skipPast = [&](std::string_view marker, std::size_t from) {
        const std::size_t at = x.find(marker, from);
        if (at == std::string_view::npos)
            return false;
        i = at + marker.size();
        return true;
    };
    // Only markup is examined. Text between tags is jumped over by searching for the next '<'.
    while (true) {
        const std::size_t lt = x.find('<', i);
        if (lt == std::string_view::npos)
            break;
        const std::string_view rest = x.substr(lt);
        if (rest.starts_with("<?")) {
            if (!skipPast("?>", lt + 2)) {
                why = "the XML has an unterminated processing instruction";
                return false;
            }
            continue;
        }
        if (rest.starts_with("<!--")) {
            if (!skipPast("-->", lt + 4)) {
                why = "the XML has an unterminated comment";
                return false;
            }
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!skipPast("]]>", lt + 9)) {
                why = "the XML has an unterminated CDATA section";
                return false;
            }
            continue;
        }
        if (rest.starts_with("<!DOCTYPE")) {
            // A DOCTYPE without an internal subset ends at its first '>'; one with "[...]" is
            // skipped through "]>".
            const std::size_t stop = x.find_first_of("[>", lt + 9);
            if (stop == std::string_view::npos) {
                why = "the XML has an unterminated DOCTYPE";
                return false;
            }
            if (x[stop] == '>')
                i = stop + 1;
            else if (!skipPast("]>", stop)) {
                why = "the XML has an unterminated DOCTYPE";
                return false;
            }
            continue;
        }
        if (rest.starts_with("<!")) {
            if (!skipPast(">", lt + 2)) {
                why = "the XML has an unterminated declaration";
                return false;
            }
            continue;
        }
        // The tag name ends at whitespace or at '<' or '>'. Any attributes between the name and
        // the '>' are passed over by the search for '>' below.
        const std::size_t nameEnd = x.find_first_of(" \r\n\t<>", lt + 1);
        if (nameEnd == std::string_view::npos) {
            why = "the XML ends inside a tag";
            return false;
        }
        // A '<' reached before '>' means the tag was never closed. libplist's reader also ends a
        // tag at either character.
        const std::size_t gt = x.find_first_of("<>", nameEnd);
        if (gt == std::string_view::npos || x[gt] != '>') {
            why = "the XML has a tag without its closing '>'";
            return false;
        }
        std::string_view name = x.substr(lt + 1, nameEnd - lt - 1);
        // For "<true/>" the name search stops at '>', giving "true/", which is trimmed to "true".
        // For "<true />" the name is already "true". Either way the element is self-closing and is
        // never pushed.
        const bool empty = x[gt - 1] == '/';
        if (empty && name.ends_with('/'))
            name.remove_suffix(1);
        i = gt + 1;
        // A closing tag must name the innermost open element; a stray or crossed close fails here.
        if (name.starts_with('/')) {
            name.remove_prefix(1);
            if (open.empty() || open.back() != name) {
                why = "the XML closes <" + std::string(name) + "> where it is not open";
                return false;
            }
            open.pop_back();
            continue;
        }
        if (empty)
            continue;
        open.push_back(name);
        // This allows two elements beyond kMaxDepth, such as the <plist> wrapper and a leaf
        // element like <string>. fromNode's own depth check still bounds the values.
        if (open.size() > kMaxDepth + 2) {
            why = "the property list is nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
    }
    return true;
}

// Walks a binary plist's object graph from the top object: every offset and
// reference in range, every object inside the file, no cycles, bounded depth
// and bounded expansion.
class BinaryCheck {
public:
    explicit BinaryCheck(std::string_view bytes) : p_(bytes) {}

    bool run(std::string& why)
    {
        if (!readTrailer(why))
            return false;
        return walk(why);
    }

private:
    // Where a container's reference list starts and how many references it holds. For a dictionary
    // this is 2 × entries, with all the keys first and then all the values.
    struct Object {
        std::size_t refsAt = 0;
        std::uint64_t refCount = 0;
        bool dict = false;
    };

    // Callers must already know that at + width lies inside p_. There is no bounds check here.
    std::uint64_t readBE(std::size_t at, unsigned width) const
    {
        std::uint64_t v = 0;
        for (unsigned k = 0; k < width; ++k)
            v = (v << 8) | static_cast<unsigned char>(p_[at + k]);
        return v;
    }

    bool readTrailer(std::string& why)
    {
        const std::size_t n = p_.size();
        // The smallest possible file is 42 bytes: an 8-byte header, a one-byte object, a one-byte
        // offset table and the 32-byte trailer.
        if (n < 8 + 1 + 1 + 32) {
            why = "the binary property list is truncated";
            return false;
        }
        // limit_ is where the trailer starts; every object and the whole offset table must lie
        // before it.
        limit_ = n - 32;
        // Trailer layout: six unused bytes, the offset width at 6, the reference width at 7, then
        // 8-byte big-endian fields for the object count (8), top object (16) and offset-table
        // position (24).
        offsetSize_ = static_cast<unsigned char>(p_[limit_ + 6]);
        refSize_ = static_cast<unsigned char>(p_[limit_ + 7]);
        count_ = readBE(limit_ + 8, 8);
        top_ = readBE(limit_ + 16, 8);
        const std::uint64_t table = readBE(limit_ + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) {
            why = "the binary property list is truncated or its trailer is malformed";
            return false;
        }
        // count_ * offsetSize_ cannot overflow, since count_ is at most limit_ and offsetSize_ at
        // most 8. table >= 9 leaves room for the header and at least one object.
        if (count_ == 0 || count_ > limit_ || top_ >= count_ || table < 9 || table > limit_ ||
            count_ * offsetSize_ > limit_ - table) {
            why = "the binary property list is truncated or its offset table is out of range";
            return false;
        }
        table_ = table;
        return true;
    }

    // Reads object `index`'s offset from the table (index < count_ keeps that read inside the
    // table), checks its marker and that its payload ends before limit_, and fills `out` for
    // arrays, sets and dictionaries.
    bool describe(std::uint64_t index, Object& out, std::string& why)
    {
        const std::uint64_t at = readBE(table_ + index * offsetSize_, offsetSize_);
        if (at < 8 || at >= limit_) {
            why = "object " + std::to_string(index) + " lies outside the binary property list";
            return false;
        }
        std::size_t pos = at + 1;
        const auto marker = static_cast<unsigned char>(p_[at]);
        const unsigned type = marker >> 4;
        const unsigned info = marker & 0x0F;
        // Whether `size` bytes remain between pos and the trailer. It is written as a subtraction
        // so that a huge size cannot wrap around.
        auto fits = [&](std::uint64_t size) { return size <= limit_ - pos; };
        // The low nibble is the count unless it is 0xF; then an integer object (marker 0x1N, width
        // 1 << N) follows with the count. For example, 0x5F 0x10 0x14 gives width 1 and c = 20, an
        // ASCII string of 20 bytes.
        auto count = [&](std::uint64_t& c) {
            if (info != 0x0F) {
                c = info;
                return true;
            }
            if (!fits(1))
                return false;
            const auto m = static_cast<unsigned char>(p_[pos]);
            if ((m >> 4) != 0x1 || (m & 0x0F) > 3)
                return false;
            const unsigned width = 1u << (m & 0x0F);
            ++pos;
            if (!fits(width))
                return false;
            c = readBE(pos, width);
            pos += width;
            // Capping c at limit_ keeps the later c * 2 and c * 2 * refSize_ products from
            // overflowing.
            return c <= limit_;
        };
        std::uint64_t c = 0;
        bool ok = true;
        out = {};
        switch (type) {
        // Null, false, true and fill take no payload bytes.
        case 0x0:
            ok = info == 0 || info == 8 || info == 9 || info == 0x0F;
            break;
        case 0x1:
            // Integers of 1, 2, 4, 8 or 16 bytes (info 0 to 4).
            ok = info <= 4 && fits(1u << info);
            break;
        case 0x2:
            // Reals of 4 or 8 bytes.
            ok = (info == 2 || info == 3) && fits(1u << info);
            break;
        case 0x3:
            // A date is always one 8-byte double.
            ok = info == 3 && fits(8);
            break;
        case 0x4:
        // Data (0x4) and ASCII strings (0x5) take c bytes; UTF-16 strings (0x6) take two bytes per
        // unit.
        case 0x5:
            ok = count(c) && fits(c);
            break;
        case 0x6:
            ok = count(c) && fits(c * 2);
            break;
        case 0x8:
            // A UID of info + 1 bytes.
            ok = fits(info + 1);
            break;
        case 0xA:
        // Arrays (0xA) and sets (0xC) take c references of refSize_ bytes each.
        case 0xC:
            ok = count(c) && fits(c * refSize_);
            out = {pos, c};
            break;
        case 0xD:
            // A dictionary holds c key references followed by c value references.
            ok = count(c) && fits(c * 2 * refSize_);
            out = {pos, c * 2, true};
            break;
        default:
            why = "object " + std::to_string(index) + " has an unknown type";
            return false;
        }
        if (!ok) {
            why = "object " + std::to_string(index) + " is malformed or runs past the end";
            return false;
        }
        return true;
    }

    // A dictionary key must be a string without NUL characters and, when
    // stored as UTF-16, without broken surrogate pairs: libplist assumes a
    // key's text ends exactly at its length and aborts otherwise.
    bool usableKey(std::uint64_t index)
    {
        // A lazily built cache per object: 0 means unchecked, 1 usable and 2 refused, so a key
        // shared by many dictionaries is scanned once. walk has run describe on the object before
        // calling this.
        if (keyChecked_.empty())
            keyChecked_.assign(count_, 0);
        if (keyChecked_[index])
            return keyChecked_[index] == 1;
        bool ok = false;
        const std::uint64_t at = readBE(table_ + index * offsetSize_, offsetSize_);
        const auto marker = static_cast<unsigned char>(p_[at]);
        const unsigned type = marker >> 4;
        if (type != 0x5 && type != 0x6) {
            keyChecked_[index] = 2;
            return false;
        }
        std::size_t pos = at + 1;
        std::uint64_t c = marker & 0x0F;
        if (c == 0x0F) {  // describe() has checked a string's extended count already
            const unsigned width = 1u << (static_cast<unsigned char>(p_[pos]) & 0x0F);
            c = readBE(pos + 1, width);
            pos += 1 + width;
        }
        // An ASCII key must not contain a NUL byte.
        if ((marker >> 4) == 0x5) {
            ok = p_.substr(pos, c).find('\0') == std::string_view::npos;
        } else if ((marker >> 4) == 0x6) {
            // A UTF-16 key may hold no zero unit and no lone low surrogate, and every high
            // surrogate needs a low one next; ++k steps over that low unit. D83D DE00 passes,
            // while D83D 0041 or a final D83D fails.
            ok = true;
            for (std::uint64_t k = 0; k < c && ok; ++k) {
                const auto unit = readBE(pos + 2 * k, 2);
                if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
                    ok = false;
                } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const auto low = k + 1 < c ? readBE(pos + 2 * (k + 1), 2) : 0;
                    ok = low >= 0xDC00 && low <= 0xDFFF;
                    ++k;
                }
            }
        }
        keyChecked_[index] = ok ? 1 : 2;
        return ok;
    }

    // An iterative depth-first walk with an explicit stack, so that a deep file cannot exhaust the
    // call stack. Open marks objects on the current path, so a reference to one is a cycle. Done
    // objects keep their depth and expanded node count and are not walked again.
    bool walk(std::string& why)
    {
        enum : std::uint8_t { Unseen, Open, Done };
        // All three vectors are indexed by object number.
        std::vector<std::uint8_t> state(count_, Unseen);
        std::vector<std::uint32_t> depth(count_, 0);
        std::vector<std::uint64_t> nodes(count_, 0);
        struct Frame {
            std::uint64_t index;
            Object object;
            std::uint64_t next = 0;
            // depth counts this object's levels including itself; nodes counts the values it
            // expands into, itself included.
            std::uint32_t depth = 1;
            std::uint64_t nodes = 1;
        };
        std::vector<Frame> stack;
        Object top;
        if (!describe(top_, top, why))
            return false;
        // The top object is described before it is pushed, so every frame on the stack holds a
        // checked object.
        stack.push_back({top_, top});
        state[top_] = Open;
        while (!stack.empty()) {
            Frame& f = stack.back();
            // `f` refers into `stack` and is not used after the push_back below, which may move
            // the frames.
            if (f.next < f.object.refCount) {
                const std::uint64_t child = readBE(f.object.refsAt + f.next * refSize_, refSize_);
                ++f.next;
                if (child >= count_) {
                    why = "object " + std::to_string(f.index) + " refers to object " + std::to_string(child) +
                          ", past the last one";
                    return false;
                }
                // f.next was already incremented, so for a dictionary with 3 entries (refCount 6)
                // references 1 to 3 are keys and 4 to 6 are values.
                const bool isKey = f.object.dict && f.next <= f.object.refCount / 2;
                // A key that has not been reached yet is described here, so usableKey only reads a
                // marker already checked to be in range.
                if (isKey && state[child] == Unseen) {
                    Object o;
                    if (!describe(child, o, why))
                        return false;
                }
                if (isKey && !usableKey(child)) {
                    why = "object " + std::to_string(f.index) + " has a key that is not a usable string";
                    return false;
                }
                if (state[child] == Open) {
                    why = "the binary property list contains a reference cycle";
                    return false;
                }
                // A finished object adds its stored totals once per reference. An object of 1,000
                // nodes referenced from 10,000 places adds up to 10,000,000, which exceeds
                // kMaxExpandedNodes and is refused.
                if (state[child] == Done) {
                    f.depth = std::max(f.depth, depth[child] + 1);
                    f.nodes += nodes[child];
                    if (f.nodes > kMaxExpandedNodes) {
                        why = "the binary property list expands to too many values";
                        return false;
                    }
                    continue;
                }
                Object o;
                if (!describe(child, o, why))
                    return false;
                // The stack already holds kMaxDepth levels, so this child would be one too many.
                if (stack.size() >= kMaxDepth) {
                    why = "the property list is nested deeper than " + std::to_string(kMaxDepth) + " levels";
                    return false;
                }
                state[child] = Open;
                stack.push_back({child, o});
                continue;
            }
            // Copied because pop_back destroys the frame `f` refers to.
            const Frame done = f;
            stack.pop_back();
            state[done.index] = Done;
            depth[done.index] = done.depth;
            nodes[done.index] = done.nodes;
            if (!stack.empty()) {
                Frame& parent = stack.back();
                // Passes the finished object's depth and node total up to its parent.
                parent.depth = std::max(parent.depth, done.depth + 1);
                parent.nodes += done.nodes;
                if (parent.nodes > kMaxExpandedNodes) {
                    why = "the binary property list expands to too many values";
                    return false;
                }
            }
        }
        return true;
    }

    std::string_view p_;
    std::size_t limit_ = 0;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t table_ = 0;
    std::vector<std::uint8_t> keyChecked_;
};

// ---------------------------------------------------------------------------
// Between PlistValue and libplist nodes.

struct NodeFree {
    // plist_free releases a node with its whole subtree. Children are handed to their parents with
    // release(), so only the root Node frees anything.
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeFree>;

// libplist 2.2 keeps a date as a double but only hands it out, and only takes
// it in, as 32-bit whole seconds plus microseconds: dates before 1933 or after
// 2069 would be lost and fractions rounded. Both ways go through a one-object binary plist
// instead, which carries the double unchanged.
std::string oneDateBinary(double seconds)
{
    // Layout: the header, then object 0 at offset 8, the date marker 0x33 followed by the
    // big-endian bits of the double. The one-byte offset table at 17 holds 8, and the 32-byte
    // trailer gives widths 1 and 1, one object, top 0 and the table at 17: 50 bytes in all.
    std::string b = "bplist00";
    b.push_back(char(0x33));
    const auto bits = std::bit_cast<std::uint64_t>(seconds);
    for (int k = 7; k >= 0; --k)
        b.push_back(char((bits >> (8 * k)) & 0xFF));
    b.push_back(char(8));          // offset table: the one object at offset 8
    b.append(6, '\0');
    b.push_back(char(1));          // offset size
    b.push_back(char(1));          // reference size
    b.append(7, '\0');
    b.push_back(char(1));          // one object
    b.append(8, '\0');            // top object 0
    b.append(7, '\0');
    b.push_back(char(17));         // offset table position
    return b;
}

// libplist parses the hand-built file. Anything but a date node is discarded, and a null Node
// tells toNode the date could not be encoded.
Node dateNode(double seconds)
{
    const std::string b = oneDateBinary(seconds);
    plist_t node = nullptr;
    plist_from_bin(b.data(), std::uint32_t(b.size()), &node);
    if (node && plist_get_node_type(node) != PLIST_DATE) {
        plist_free(node);
        node = nullptr;
    }
    return Node(node);
}

// Encodes a copy of the node as a binary plist and reads the double back from its top object. It
// falls back to libplist's whole seconds plus microseconds when that read fails.
double dateSeconds(plist_t node)
{
    Node copy(plist_copy(node));
    char* out = nullptr;
    std::uint32_t length = 0;
    if (copy)
        plist_to_bin(copy.get(), &out, &length);
    std::optional<double> seconds;
    if (out && length >= 8 + 9 + 32) {
        // The top object's offset, from the trailer and the offset table.
        const auto* u = reinterpret_cast<const unsigned char*>(out);
        // The offset width sits at length - 26 (trailer start + 6), the top object at length - 16
        // and the offset table at length - 8.
        const unsigned offsetSize = u[length - 26];
        std::uint64_t table = 0, top = 0, at = 0;
        for (int k = 0; k < 8; ++k) {
            table = (table << 8) | u[length - 8 + k];
            top = (top << 8) | u[length - 16 + k];
        }
        if (offsetSize >= 1 && offsetSize <= 8 && top == 0 && table + offsetSize <= length - 32) {
            for (unsigned k = 0; k < offsetSize; ++k)
                at = (at << 8) | u[table + k];
            // The object must be a date marker (0x33) whose 8 bytes end before the offset table.
            if (at + 9 <= table && u[at] == 0x33) {
                std::uint64_t bits = 0;
                for (int k = 1; k <= 8; ++k)
                    bits = (bits << 8) | u[at + k];
                seconds = std::bit_cast<double>(bits);
            }
        }
    }
    plist_to_bin_free(out);
    if (seconds)
        return *seconds;
    std::int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // For sec = -1 and usec = 500000 this gives -1.5; for sec = 1 and usec = 500000 it gives 1.5.
    return sec < 0 ? double(sec) - usec / 1e6 : double(sec) + usec / 1e6;
}

// The node for `v`, or null (with `why`) when `v` cannot be written.
Node toNode(const PlistValue& v, std::size_t depth, std::string& why)
{
    // depth starts at 1 for the top value, as in fromNode, so both sides accept the same maximum
    // nesting.
    if (depth > kMaxDepth) {
        why = "the value is nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return nullptr;
    }
    switch (v.type()) {
    case PlistValue::Type::Null:
        why = "the value holds a null, which a property list cannot store";
        return nullptr;
    case PlistValue::Type::Boolean:
        return Node(plist_new_bool(v.toBool() ? 1 : 0));
    case PlistValue::Type::Integer:
        // Negative numbers go in as their two's complement: binary plists
        // store 8-byte integers signed, and libplist writes them signed in XML.
        return Node(plist_new_uint(static_cast<std::uint64_t>(v.toInt())));
    // Reals are passed through unchanged.
    case PlistValue::Type::Real:
        return Node(plist_new_real(v.toReal()));
    case PlistValue::Type::String: {
        const std::string s = v.toString();
        if (!validUtf8(s)) {
            why = "a string is not UTF-8 or holds a NUL character";
            return nullptr;
        }
        // validUtf8 has already excluded NUL, so c_str() carries the whole string.
        return Node(plist_new_string(s.c_str()));
    }
    case PlistValue::Type::Date: {
        const double t = v.date()->secondsSinceReferenceDate;
        // Written as a negated conjunction so that a NaN date is refused as well.
        if (!(t >= kFirstDate && t < kEndDate)) {
            why = "a date lies outside the years 1 to 9999";
            return nullptr;
        }
        Node node = dateNode(t);
        if (!node)
            why = "a date could not be encoded";
        return node;
    }
    case PlistValue::Type::Data: {
        const PlistData& d = *v.data();
        // Empty data passes "" so that libplist never receives a null pointer.
        return Node(plist_new_data(d.empty() ? "" : reinterpret_cast<const char*>(d.data()), d.size()));
    }
    case PlistValue::Type::Array: {
        Node array(plist_new_array());
        for (const PlistValue& item : *v.array()) {
            Node child = toNode(item, depth + 1, why);
            if (!child)
                return nullptr;
            plist_array_append_item(array.get(), child.release());
        }
        return array;
    }
    case PlistValue::Type::Dict: {
        // A dictionary that is exactly {"CF$UID": non-negative integer} is written as a UID, never
        // as an ordinary dictionary.
        if (auto uid = v.uidValue())
            return Node(plist_new_uid(*uid));
        Node dict(plist_new_dict());
        for (const auto& [key, item] : *v.dict()) {
            if (!validUtf8(key)) {
                why = "a dictionary key is not UTF-8 or holds a NUL character";
                return nullptr;
            }
            Node child = toNode(item, depth + 1, why);
            if (!child)
                return nullptr;
            // The dictionary takes ownership of the released child; a failure on a later entry
            // frees what was added with `dict`.
            plist_dict_set_item(dict.get(), key.c_str(), child.release());
        }
        return dict;
    }
    }
    why = "the value has an unknown type";
    return nullptr;
}

// The reverse of toNode. `why` is set only by the innermost failure, and the outer levels keep it.
std::optional<PlistValue> fromNode(plist_t node, std::size_t depth, std::string& why)
{
    if (depth > kMaxDepth) {
        why = "the property list is nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Reinterprets the bits as signed, matching toNode's two's-complement writing, so 2^64 - 1
        // reads back as -1.
        return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue(d);
    }
    case PLIST_STRING:
    // Keys are read as ordinary strings.
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        // The string is built from libplist's pointer and length, not up to a terminating NUL.
        return PlistValue(s ? std::string(s, length) : std::string());
    }
    case PLIST_DATE:
        return PlistValue(PlistDate{dateSeconds(node)});
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
        return PlistValue(p ? PlistData(bytes, bytes + length) : PlistData());
    }
    case PLIST_UID: {
        std::uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return PlistValue::makeUid(uid);
    }
    case PLIST_ARRAY: {
        PlistArray array;
        const std::uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            plist_t item = plist_array_get_item(node, k);
            // A null item counts as missing, just like an item that fails to convert.
            auto value = item ? fromNode(item, depth + 1, why) : std::nullopt;
            if (!value) {
                // A message from a deeper level is kept; the generic one is used only when none
                // was set.
                if (why.empty())
                    why = "an array item is missing";
                return std::nullopt;
            }
            array.push_back(std::move(*value));
        }
        return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
        PlistDict dict;
        plist_dict_iter it = nullptr;
        // The iterator and every key handed out are heap allocations that are released here with
        // std::free.
        plist_dict_new_iter(node, &it);
        bool ok = it != nullptr;
        while (ok) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // A null item marks the end of the dictionary.
            if (!item) {
                std::free(key);
                break;
            }
            std::string name = key ? key : "";
            std::free(key);
            auto value = fromNode(item, depth + 1, why);
            if (!value) {
                ok = false;
                break;
            }
            dict.emplace(std::move(name), std::move(*value));
        }
        std::free(it);
        if (!ok) {
            if (why.empty())
                why = "a dictionary could not be read";
            return std::nullopt;
        }
        return PlistValue(std::move(dict));
    }
    default:
        why = "the property list holds a value of an unsupported type";
        return std::nullopt;
    }
}

// For example: "cannot open /x/a.plist: No such file or directory".
std::string errnoText(const std::string& what, const std::filesystem::path& path, int err)
{
    return what + " " + path.string() + ": " + std::strerror(err);
}

mode_t creationMode()
{
    // The umask can only be read by changing it; /proc shows it without a race.
    mode_t mask = 022;
    // If /proc cannot be read, the mask stays 022 and new files get 0644.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The field is octal, for example "Umask:\t0027", which gives 027 and so 0640. strtoul
            // skips the whitespace first.
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

}  // namespace

// ---------------------------------------------------------------------------

PlistDate PlistDate::fromSystemTime(std::chrono::system_clock::time_point t)
{
    // Unix time minus the 2001 offset: the Unix instant 978307200 becomes 0.
    const std::chrono::duration<double> sinceUnix = t.time_since_epoch();
    return PlistDate{sinceUnix.count() - kReferenceDateUnix};
}

std::chrono::system_clock::time_point PlistDate::toSystemTime() const
{
    using Clock = std::chrono::system_clock;
    double sinceEpoch = secondsSinceReferenceDate + kReferenceDateUnix;
    // Keep within what the clock's duration can count.
    const double limit =
        std::chrono::duration<double>(Clock::duration::max()).count() * 0.999;
    if (std::isnan(sinceEpoch))
        sinceEpoch = 0;
    sinceEpoch = std::clamp(sinceEpoch, -limit, limit);
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sinceEpoch)));
}

// Numbers convert by being non-zero. Strings and other types are not parsed and give `fallback`.
bool PlistValue::toBool(bool fallback) const
{
    if (auto b = std::get_if<bool>(&v_))
        return *b;
    if (auto i = std::get_if<std::int64_t>(&v_))
        return *i != 0;
    if (auto d = std::get_if<double>(&v_))
        return *d != 0;
    return fallback;
}

std::int64_t PlistValue::toInt(std::int64_t fallback) const
{
    if (auto i = std::get_if<std::int64_t>(&v_))
        return *i;
    if (auto b = std::get_if<bool>(&v_))
        return *b ? 1 : 0;
    // NaN gives 0. The literal 9223372036854775807.0 rounds to 2^63 as a double, so >= catches
    // every value too large to cast.
    if (auto d = std::get_if<double>(&v_)) {
        if (std::isnan(*d))
            return 0;
        // Truncates toward zero as NSNumber does, saturating at the ends.
        if (*d >= 9223372036854775807.0)
            return std::numeric_limits<std::int64_t>::max();
        if (*d <= -9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*d);
    }
    return fallback;
}

double PlistValue::toReal(double fallback) const
{
    // A real comes back as itself; integers and booleans are widened.
    if (auto d = std::get_if<double>(&v_))
        return *d;
    if (auto i = std::get_if<std::int64_t>(&v_))
        return double(*i);
    if (auto b = std::get_if<bool>(&v_))
        return *b ? 1.0 : 0.0;
    return fallback;
}

std::string PlistValue::toString(const std::string& fallback) const
{
    // Only a string value yields its text; nothing else is formatted.
    if (auto s = std::get_if<std::string>(&v_))
        return *s;
    return fallback;
}

PlistValue PlistValue::makeUid(std::uint64_t index)
{
    // Stored as an integer, so an index above INT64_MAX wraps negative and uidValue then does not
    // recognise it.
    return PlistValue(PlistDict{{kUidKey, PlistValue(index)}});
}

std::optional<std::uint64_t> PlistValue::uidValue() const
{
    const PlistDict* d = dict();
    // A UID only when the dictionary has exactly one entry, under kUidKey, holding a non-negative
    // integer (not a boolean or real).
    if (!d || d->size() != 1)
        return std::nullopt;
    const auto it = d->find(kUidKey);
    if (it == d->end() || !it->second.isInteger() || it->second.toInt() < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(it->second.toInt());
}

// Null when this is not a dictionary or the key is absent. The pointer stays valid only while the
// dictionary is unchanged.
const PlistValue* PlistValue::find(const std::string& key) const
{
    const PlistDict* d = dict();
    if (!d)
        return nullptr;
    const auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

PlistValue* PlistValue::find(const std::string& key)
{
    PlistDict* d = dict();
    if (!d)
        return nullptr;
    const auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------

std::optional<PlistValue> plistFromBytes(const std::string& bytes, PlistError* error)
{
    // libplist takes lengths as 32-bit values, hence the size limit below.
    if (bytes.empty()) {
        fail(error, "the property list is empty");
        return std::nullopt;
    }
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        fail(error, "the property list is too large");
        return std::nullopt;
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::string why;
    plist_t raw = nullptr;
    // Only version "bplist00" is binary. Other "bplist" versions are refused, and everything else
    // is treated as XML.
    if (bytes.starts_with("bplist00")) {
        if (!BinaryCheck(bytes).run(why)) {
            fail(error, why);
            return std::nullopt;
        }
        // BinaryCheck has verified the whole graph, so libplist's recursion and copying stay
        // within kMaxDepth and kMaxExpandedNodes.
        plist_from_bin(bytes.data(), length, &raw);
        if (!raw) {
            fail(error, "the binary property list is malformed");
            return std::nullopt;
        }
    } else if (bytes.starts_with("bplist")) {
        fail(error, "the binary property list has a version that cannot be read");
        return std::nullopt;
    } else {
        if (!checkXml(bytes, why)) {
            fail(error, "not a property list: " + why);
            return std::nullopt;
        }
        plist_from_xml(bytes.data(), length, &raw);
        if (!raw) {
            fail(error, "not a property list: the bytes are neither a binary plist nor a well-formed XML plist");
            return std::nullopt;
        }
    }
    // The Node frees libplist's tree once conversion ends, whether or not it succeeded.
    Node node(raw);
    auto value = fromNode(node.get(), 1, why);
    if (!value)
        fail(error, why);
    return value;
}

std::optional<PlistValue> plistFromFile(const std::filesystem::path& file, PlistError* error)
{
    // Non-blocking so that a FIFO in the file's place cannot hang us.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail(error, errnoText("cannot open", file, errno));
        return std::nullopt;
    }
    // plistFromOpenFile leaves the descriptor open, and it is closed here.
    auto value = plistFromOpenFile(fd, file, error);
    ::close(fd);
    return value;
}

std::optional<PlistValue> plistFromOpenFile(int fd, const std::filesystem::path& file, PlistError* error)
{
    // Only regular files are read, which also refuses a FIFO or device opened in the file's place.
    // The caller keeps ownership of `fd`.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fail(error, file.string() + " is not a regular file");
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        fail(error, file.string() + " is too large to be a property list");
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fail(error, errnoText("cannot read", file, errno));
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, std::size_t(got));
        // Checked again while reading, because the file may have grown since fstat.
        if (bytes.size() > kMaxFileSize) {
            fail(error, file.string() + " is too large to be a property list");
            return std::nullopt;
        }
    }
    PlistError inner;
    auto value = plistFromBytes(bytes, &inner);
    if (!value)
        fail(error, file.string() + ": " + inner.message);
    return value;
}

namespace {

// An empty result means failure, with `why` saying why. A valid value always encodes to at least
// the XML header or the binary header.
std::string toBytes(const PlistValue& value, PlistFormat format, std::string& why)
{
    Node node = toNode(value, 1, why);
    if (!node)
        return {};
    char* out = nullptr;
    std::uint32_t length = 0;
    std::string bytes;
    if (format == PlistFormat::Xml) {
        plist_to_xml(node.get(), &out, &length);
        if (out)
            bytes.assign(out, length);
        plist_to_xml_free(out);
    } else {
        plist_to_bin(node.get(), &out, &length);
        if (out)
            bytes.assign(out, length);
        plist_to_bin_free(out);
    }
    // Empty output from libplist is treated as a failed encoding.
    if (bytes.empty())
        why = "the property list could not be encoded";
    return bytes;
}

}  // namespace

// The reason is dropped: an empty string is the only sign of failure.
std::string plistToBytes(const PlistValue& value, PlistFormat format)
{
    std::string why;
    return toBytes(value, format, why);
}

bool plistToFile(const PlistValue& value, const std::filesystem::path& file, PlistFormat format, PlistError* error)
{
    std::string why;
    const std::string bytes = toBytes(value, format, why);
    if (bytes.empty()) {
        fail(error, "cannot write " + file.string() + ": " + why);
        return false;
    }
    // Encoding finishes before anything touches the disk, so a value that cannot be written leaves
    // the file as it was.
    return writeFileAtomically(file, bytes, error);
}

// False for a symbolic link (checked without following it), for anything not a regular file, on a
// size mismatch or on a read error. Comparing sizes first avoids reading a file that cannot match.
bool fileHoldsExactly(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)) || ec) return false;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size != bytes.size()) return false;
    std::ifstream in(file, std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && held == bytes;
}

namespace {

// ".<name>." and six letters or digits.
bool isTemporaryNameOf(const std::string& entry, const std::string& name) {
    // With name "a.plist", ".a.plist.Xy12Ab" matches; ".a.plist.writing" has seven letters after
    // the stem and does not.
    const std::string stem = "." + name + ".";
    if (entry.size() != stem.size() + 6 || entry.compare(0, stem.size(), stem) != 0) return false;
    return std::all_of(entry.begin() + std::ptrdiff_t(stem.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The folder beside `name` that holds its writes while they run: the
// program's own, so that whatever lies in it of that pattern is a write's.
std::string writingFolderName(const std::string& name) { return "." + name + ".writing"; }

// The writing folder opened without following a link, checked to be a folder
// of this user's; made first when `make` (then left to whoever removes it
// empty). -1 when there is none to use.
int openWritingFolder(int folderFd, const std::string& name, bool make) {
    const std::string writing = writingFolderName(name);
    // Made with mode 0700, and an existing folder is accepted. O_NOFOLLOW on the open then refuses
    // a link in its place.
    if (make && ::mkdirat(folderFd, writing.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = ::openat(folderFd, writing.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // It must be a folder owned by the effective user; otherwise errno is EPERM, so that callers
    // retrying on ENOENT stop.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// A new temporary file of `name` in the open writing folder, created
// exclusively (nothing already there is reused); -1 when none can be made.
int createTemporaryFile(int writingFd, const std::string& name, std::string& made) {
    // 62 letters and digits, so each name has 62^6 possibilities.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = "." + name + ".";
        for (int i = 0; i < 6; ++i) made += kLetters[device() % (sizeof kLetters - 1)];
        const int fd = ::openat(writingFd, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name clash retries. Any other error returns at once with errno as openat left it.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void removeLeftoverTemporaryFiles(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    // Nothing is removed beside a file whose Library write is refused, nor for a path with no file
    // name.
    if (name.empty() || !libraryWriteRefusalFor(file).empty()) return;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    // The writing folder is not created here; without one there is nothing to clear.
    const int dir = openWritingFolder(parent, name, false);
    if (dir < 0) {
        ::close(parent);
        return;
    }
    // Names are collected first and removed after the listing is closed, so the directory is not
    // changed while it is being read.
    std::vector<std::string> leftovers;
    // fdopendir's stream owns the descriptor it is given and closedir closes it, so a duplicate is
    // passed and `dir` stays usable.
    if (DIR* listing = ::fdopendir(::dup(dir))) {
        while (const dirent* entry = ::readdir(listing))
            if (isTemporaryNameOf(entry->d_name, name)) leftovers.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    for (const std::string& leftover : leftovers) {
        // Removed only when the entry is a regular file of this user's with a single link, its
        // lock can be taken, and the name still leads to the same inode. O_NONBLOCK keeps a FIFO
        // from hanging the open.
        const int fd = ::openat(dir, leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        struct stat now {};
        // A write still going on holds its lock; a killed one held it no more.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir, leftover.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            ::unlinkat(dir, leftover.c_str(), 0);
        ::close(fd);
    }
    ::close(dir);
    // Only when nothing else is left in it (a write under way, anything else).
    ::unlinkat(parent, writingFolderName(name).c_str(), AT_REMOVEDIR);
    ::close(parent);
}

bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, PlistError* error)
{
    // For example, "dir/" has no file name to write.
    if (file.filename().empty()) {
        fail(error, "cannot write " + file.string() + ": no file name");
        return false;
    }
    if (const std::string refusal = libraryWriteRefusalFor(file); !refusal.empty()) {
        fail(error, "cannot write " + file.string() + ": " + refusal);
        return false;
    }
    const std::string name = file.filename().string();
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // Every later step works relative to this descriptor, so the target's folder stays the one
    // opened here.
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        fail(error, errnoText("cannot write in", folder, errno));
        return false;
    }
    // Another write of the file that ends meanwhile may take the writing
    // folder away between our making it and creating in it: then once more.
    int writing = -1;
    int fd = -1;
    std::string tempName;
    // Up to three tries. ENOENT means the writing folder vanished between mkdirat and openat or
    // creation, so it is made again.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        if (writing >= 0) ::close(writing);
        writing = openWritingFolder(parent, name, true);
        fd = writing < 0 ? -1 : createTemporaryFile(writing, name, tempName);
        // Any other error, such as EPERM from openWritingFolder, ends the tries.
        if (fd < 0 && errno != ENOENT) break;
    }
    // Used only in error messages.
    const std::filesystem::path temp = folder / writingFolderName(name) / tempName;
    if (fd < 0) {
        // Saved before the cleanup calls below can overwrite errno.
        const int err = errno;
        if (writing >= 0) ::close(writing);
        ::unlinkat(parent, writingFolderName(name).c_str(), AT_REMOVEDIR);
        ::close(parent);
        fail(error, errnoText("cannot create a temporary file in", folder, err));
        return false;
    }
    // Locked while it is written: removeLeftoverTemporaryFiles leaves it be.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The writing folder goes with the write when nothing else is in it.
    auto finish = [&] {
        ::close(writing);
        ::unlinkat(parent, writingFolderName(name).c_str(), AT_REMOVEDIR);
        ::close(parent);
    };
    // Closes and removes the temporary file, then closes the descriptors and removes the writing
    // folder if it is empty. It returns false so callers can write `return abandon(...)`.
    auto abandon = [&](const std::string& message) {
        ::close(fd);
        ::unlinkat(writing, tempName.c_str(), 0);
        finish();
        fail(error, message);
        return false;
    };

    // Keep the permissions of the file being replaced; a new file gets the
    // ones open(2) would have given it.
    struct stat existing {};
    // The mode is taken from a regular file already at `name`, looked at without following a link,
    // so an existing 0600 stays 0600. A link or a missing file gets the umask-derived mode.
    const mode_t mode = ::fstatat(parent, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISREG(existing.st_mode)
                            ? (existing.st_mode & 07777)
                            : creationMode();
    // The temporary was created 0600, so it receives its final permissions before it takes the
    // name.
    if (::fchmod(fd, mode) != 0)
        return abandon(errnoText("cannot set permissions on", temp, errno));

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write is reported as EIO so the loop cannot spin forever.
        if (n <= 0)
            return abandon(errnoText("cannot write", temp, n < 0 ? errno : EIO));
        written += std::size_t(n);
    }
    // The contents reach the disk before the rename, so the name never leads to a partly written
    // file after a crash.
    if (::fsync(fd) != 0)
        return abandon(errnoText("cannot sync", temp, errno));
    // `fd` is already closed whatever close returns, so this path cleans up directly instead of
    // through abandon.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlinkat(writing, tempName.c_str(), 0);
        finish();
        fail(error, errnoText("cannot write", temp, err));
        return false;
    }
    // rename() replaces a symbolic link at `file` itself, never what it points to.
    if (::renameat(writing, tempName.c_str(), parent, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(writing, tempName.c_str(), 0);
        finish();
        fail(error, errnoText("cannot replace", file, err));
        return false;
    }
    ::fsync(parent);
    // The writing folder is removed only when no other write of the same file still has a
    // temporary in it.
    finish();
    return true;
}

}  // namespace platform
