#pragma once
// One value type for everything stored as a property list: settings presets,
// Info.plist files, keyed archives, browser plists.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class PlistValue;
using PlistDict = std::map<std::string, PlistValue>;
using PlistArray = std::vector<PlistValue>;
using PlistData = std::vector<std::uint8_t>;
// Absolute time as seconds since 2001-01-01 00:00:00 UTC (the plist epoch).
struct PlistDate {
    double secondsSinceReferenceDate = 0;
    bool operator==(const PlistDate&) const = default;
    static PlistDate fromSystemTime(std::chrono::system_clock::time_point t);
    std::chrono::system_clock::time_point toSystemTime() const;
};

class PlistValue {
public:
    enum class Type { Null, Boolean, Integer, Real, String, Date, Data, Array, Dict };

    PlistValue() = default;
    PlistValue(bool b) : v_(b) {}
    PlistValue(int i) : v_(std::int64_t(i)) {}
    PlistValue(std::int64_t i) : v_(i) {}
    PlistValue(std::uint64_t i) : v_(std::int64_t(i)) {}
    PlistValue(double d) : v_(d) {}
    PlistValue(const char* s) : v_(std::string(s)) {}
    PlistValue(std::string s) : v_(std::move(s)) {}
    PlistValue(PlistDate d) : v_(d) {}
    PlistValue(PlistData d) : v_(std::move(d)) {}
    PlistValue(PlistArray a) : v_(std::move(a)) {}
    PlistValue(PlistDict d) : v_(std::move(d)) {}

    Type type() const { return Type(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDict() const { return type() == Type::Dict; }

    // Typed reads. A number reads as any number type (as NSNumber does); a
    // value of another type gives the fallback.
    bool toBool(bool fallback = false) const;
    std::int64_t toInt(std::int64_t fallback = 0) const;
    double toReal(double fallback = 0) const;
    std::string toString(const std::string& fallback = {}) const;

    const PlistDate* date() const { return std::get_if<PlistDate>(&v_); }
    const PlistData* data() const { return std::get_if<PlistData>(&v_); }
    const PlistArray* array() const { return std::get_if<PlistArray>(&v_); }
    PlistArray* array() { return std::get_if<PlistArray>(&v_); }
    const PlistDict* dict() const { return std::get_if<PlistDict>(&v_); }
    PlistDict* dict() { return std::get_if<PlistDict>(&v_); }

    // Keyed-archive object references (UIDs) appear as a one-member dictionary
    // {"CF$UID": index}, the way XML property lists spell them. Writing such a
    // dictionary as a binary plist gives a real UID node, and reading a UID
    // node gives this dictionary back.
    static PlistValue makeUid(std::uint64_t index);
    std::optional<std::uint64_t> uidValue() const;

    // Dictionary member or nullptr (also when this is not a dictionary).
    const PlistValue* find(const std::string& key) const;
    PlistValue* find(const std::string& key);
    bool contains(const std::string& key) const { return find(key) != nullptr; }

    bool operator==(const PlistValue&) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, PlistDate, PlistData,
                 PlistArray, PlistDict>
        v_;
};

// What went wrong when bytes could not be read as a plist or keyed archive.
struct PlistError {
    std::string message;
};

enum class PlistFormat { Xml, Binary };

// Reading: XML or binary, detected from the bytes. Never throws; a bad input
// gives nullopt and, when `error` is given, a readable reason.
std::optional<PlistValue> plistFromBytes(const std::string& bytes, PlistError* error = nullptr);
std::optional<PlistValue> plistFromFile(const std::filesystem::path& file, PlistError* error = nullptr);
// The same from the open file `fd` (left open), named `file` in errors.
std::optional<PlistValue> plistFromOpenFile(int fd, const std::filesystem::path& file, PlistError* error = nullptr);

// Writing. A Null value anywhere cannot be written and yields an empty string
// (toBytes) or false (toFile); so do strings that are not UTF-8 or hold a NUL,
// dates outside the years 1 to 9999, and nesting deeper than 512 levels.
// XML keeps dates to the whole second; binary keeps them exactly.
std::string plistToBytes(const PlistValue& value, PlistFormat format);
// Written whole to a temporary file beside the target, then renamed over it.
bool plistToFile(const PlistValue& value, const std::filesystem::path& file, PlistFormat format,
                 PlistError* error = nullptr);

// Writes `bytes` whole to a temporary file created exclusively in the
// program's own writing folder beside `file` (".<name>.writing/.<name>.XXXXXX",
// locked while it is written), syncs it and renames it over `file`; the
// writing folder goes again once empty. On failure `file` is left as it was
// and the temporary file is removed. An existing file's permissions are kept.
// Nothing is written in the user's Library once it has moved
// (libraryWriteRefusalFor in Paths.h): that fails with why.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes,
                         PlistError* error = nullptr);

// Removes the temporary files that writes of `file` stopped midway (a killed
// program) left in its writing folder: names of that pattern there that are
// regular files of the user's own with one name, not links, and not locked by
// a write still going on; then the folder, when that left it empty. Nothing
// beside `file` is looked at, whatever its name: it may be the user's own.
// Nothing at all in a Library that has moved.
void removeLeftoverTemporaryFiles(const std::filesystem::path& file);

// Whether `file` is a regular file (not a link) that holds exactly `bytes`:
// a write that would change nothing can be left out. Its size is compared
// before anything is read.
bool fileHoldsExactly(const std::filesystem::path& file, const std::string& bytes);

}  // namespace platform
