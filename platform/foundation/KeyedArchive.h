#pragma once
// Keyed archives in the layout the platform's keyed archiver writes:
// {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": UID},
//  "$objects": ["$null", ...]} as a binary plist. Dictionaries become
// NS.keys/NS.objects, arrays NS.objects, dates NS.time, each with a $class.
#include "PlistValue.h"

namespace platform {

std::string archiveToBytes(const PlistValue& root);
bool archiveToFile(const PlistValue& root, const std::filesystem::path& file, PlistError* error = nullptr);

// What reading does with a member of an array or dictionary that it cannot
// read (nil, a reference out of range or not a reference, a class not listed
// below, a malformed object, a dictionary key that is not a string):
// Refuse the whole archive, or LeaveOut that member (a dictionary member with
// its key) and keep the rest, for stores of independent entries where one
// damaged entry must not cost the others. Cycles, nesting too deep and
// expansion beyond bounds refuse the whole archive either way, as does an
// unreadable root.
enum class UnreadableMembers { Refuse, LeaveOut };

// Never throws: anything that is not a well-formed archive gives nullopt and a reason.
// Reading also takes the immutable class names, NSString/NSMutableString
// objects (NS.string), NSData/NSMutableData objects (NS.data or NS.bytes) and
// archives stored as XML. A nil root reads as a Null value; a nil inside a
// collection, a cycle or a class not listed here is refused.
std::optional<PlistValue> unarchiveFromBytes(const std::string& bytes, PlistError* error = nullptr,
                                             UnreadableMembers members = UnreadableMembers::Refuse);
std::optional<PlistValue> unarchiveFromFile(const std::filesystem::path& file, PlistError* error = nullptr,
                                            UnreadableMembers members = UnreadableMembers::Refuse);

}  // namespace platform
