/*
 * Implements the lookups, comparisons and naming helpers declared for media records. A record's
 * values are read through find(), and text() and number() turn them into a string or an unsigned
 * count, with empty or zero standing in for an absent key. sameMediumAs() compares two
 * MediumIdentity values for a reopen check. displayTitle() and displayNameWithNode() build a
 * person's name for a record from those texts, and bsdNameOfRawPath() parses a raw node path.
 */
#include "MediaRecord.h"

namespace dravelin {

const platform::PlistValue* MediaRecord::find(const std::string& k) const {
    auto it = values.find(k);
    return it == values.end() ? nullptr : &it->second;
}

std::string MediaRecord::text(const std::string& k) const {
    const platform::PlistValue* v = find(k);
    if (!v) return {};
    if (v->isString()) return v->toString();
    if (v->isBool()) return v->toBool() ? "1" : "0";
    if (v->isInteger()) return std::to_string(v->toInt());
    // std::to_string prints a real with six decimals, so 1.5 becomes "1.500000".
    if (v->isReal()) return std::to_string(v->toReal());
    return {};
}

std::uint64_t MediaRecord::number(const std::string& k) const {
    const platform::PlistValue* v = find(k);
    // An absent key and a value that is not a number both give 0, the same as a stored zero.
    return v && v->isNumber() ? static_cast<std::uint64_t>(v->toInt()) : 0;
}

bool MediumIdentity::sameMediumAs(const MediumIdentity& now) const {
    if (size != now.size) return false;
    // The sequence number recorded earlier decides. Sizes equal but sequence 7 against 8 is
    // another medium. With 0 recorded, two empty serials of equal size count as the same medium.
    if (diskSeq != 0) return diskSeq == now.diskSeq;
    return serial == now.serial;
}

std::string displayTitle(const MediaRecord& r) {
    if (r.isVolume()) return r.text(key::VolumeName);
    // "-" counts as unknown, like an empty text.
    auto known = [](const std::string& t) { return !t.empty() && t != "-"; };
    if (known(r.text(key::BackingFile))) return r.text(key::BackingFile);
    std::string title;
    for (const char* k : {key::DeviceModel, key::DeviceSerial, key::DeviceRevision}) {
        const std::string part = r.text(k);
        if (!known(part)) continue;
        if (!title.empty()) title += ' ';
        title += part;
    }
    if (!title.empty()) return title;
    if (known(r.text(key::DeviceNode))) return r.text(key::DeviceNode);
    // Reached only when no identity text or node is known, so empty parts give a title such as "
    // " (two spaces).
    return r.text(key::DeviceModel) + " " + r.text(key::DeviceSerial) + " " + r.text(key::DeviceRevision);
}

std::string displayNameWithNode(const MediaRecord& r) {
    const std::string title = displayTitle(r);
    const std::string node = r.text(key::DeviceNode);
    if (node.empty() || node == "-" || node == title) return title;
    return title.empty() ? node : title + " (" + node + ")";
}

std::string bsdNameOfRawPath(const std::string& rawPath) {
    static const std::string prefix = "/dev/r";
    // rfind at position 0 is a prefix test, and "/dev/r" on its own gives no name.
    if (rawPath.rfind(prefix, 0) != 0 || rawPath.size() == prefix.size()) return {};
    std::string name = rawPath.substr(prefix.size());
    // A slash after the prefix, as in "/dev/rdisk/x", is not a plain BSD name.
    if (name.find('/') != std::string::npos) return {};
    return name;
}

}  // namespace dravelin
