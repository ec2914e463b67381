#pragma once
// Keyed archives in the layout the platform's keyed archiver writes:
// {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": UID},
//  "$objects": ["$null", ...]} as a binary plist. Dictionaries become
// NS.keys/NS.objects, arrays NS.objects, dates NS.time, each with a $class.
#include "PlistValue.h"

namespace platform {

std::string archiveToBytes(const PlistValue& root);
bool archiveToFile(const PlistValue& root, const std::filesystem::path& file, PlistError* error = nullptr);

// Never throws: anything that is not a well-formed archive gives nullopt and a reason.
// Reading also takes the immutable class names, NSString/NSMutableString
// objects (NS.string), NSData/NSMutableData objects (NS.data or NS.bytes) and
// archives stored as XML. A nil root reads as a Null value; a nil inside a
// collection, a cycle or a class not listed here is refused.
std::optional<PlistValue> unarchiveFromBytes(const std::string& bytes, PlistError* error = nullptr);
std::optional<PlistValue> unarchiveFromFile(const std::filesystem::path& file, PlistError* error = nullptr);

}  // namespace platform
