/*
 * Converts between property-list values and keyed archives. Archiver walks a value depth-first
 * into a flat $objects array whose entry 0 is $null; collections point at their members by UID,
 * and class descriptions and equal strings are shared. encodeArchive wraps that array with
 * $archiver, $version and $top and writes it as a binary plist. unarchive checks those top-level
 * keys, then Unarchiver first measures the object graph from the root for cycles, depth and
 * expanded size, and only then decodes it into nested values, either failing on an unreadable
 * member or leaving it out.
 */
#include "KeyedArchive.h"

#include <limits>
#include <unordered_map>

namespace platform {

namespace {

constexpr const char* kArchiverName = "NSKeyedArchiver";
constexpr std::int64_t kArchiveVersion = 100000;
constexpr const char* kNull = "$null";
// Same bound as plain property lists: nothing real nests deeper.
constexpr std::size_t kMaxDepth = 512;
// Objects may be referenced from many places; bound what one archive expands to.
constexpr std::uint64_t kMaxValues = 4'000'000;

// The error pointer may be null; the caller then learns of failure only from the return value.
void failArchive(PlistError* error, std::string message)
{
    if (error)
        error->message = std::move(message);
}

// Lays out $objects the way the keyed archiver does: an object takes its
// place before its contents are encoded, its class object is added after
// them the first time that class is seen, and equal strings share one entry.
class Archiver {
public:
    // Entry 0 holds "$null", so UID 0 stands for nil; Unarchiver::decode maps UID 0 back to a Null
    // value.
    Archiver() { objects_.emplace_back(kNull); }

    // Returns the UID of the encoded value, or nullopt with error_ set. Depth starts at 1 for the
    // root, so kMaxDepth levels are accepted.
    std::optional<std::uint64_t> encode(const PlistValue& value, std::size_t depth)
    {
        if (depth > kMaxDepth) {
            error_ = "the value is nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return std::nullopt;
        }
        switch (value.type()) {
        case PlistValue::Type::Null:
            error_ = "the value holds a null, which an archive cannot store";
            return std::nullopt;
        case PlistValue::Type::Boolean:
        case PlistValue::Type::Integer:
        case PlistValue::Type::Real:
        case PlistValue::Type::Data:
            return append(value);
        case PlistValue::Type::String: {
            const std::string s = value.toString();
            // Equal strings share one entry: encoding "a" twice returns the same UID both times.
            if (auto it = strings_.find(s); it != strings_.end())
                return it->second;
            const std::uint64_t uid = append(value);
            strings_.emplace(s, uid);
            return uid;
        }
        case PlistValue::Type::Date: {
            // The placeholder is appended first, so the date takes its UID before its class
            // description: on a fresh archive the date is entry 1 and NSDate's class entry 2.
            const std::uint64_t uid = append({});
            PlistDict object{{"NS.time", value.date()->secondsSinceReferenceDate}};
            object["$class"] = classUid("NSDate", {"NSDate", "NSObject"});
            objects_[uid] = std::move(object);
            return uid;
        }
        case PlistValue::Type::Array: {
            // The placeholder reserves the collection's UID before its members get higher ones; it
            // is overwritten once every member is encoded.
            const std::uint64_t uid = append({});
            PlistArray refs;
            for (const PlistValue& item : *value.array()) {
                auto ref = encode(item, depth + 1);
                if (!ref)
                    return std::nullopt;
                refs.push_back(PlistValue::makeUid(*ref));
            }
            PlistDict object{{"NS.objects", std::move(refs)}};
            object["$class"] = classUid("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"});
            objects_[uid] = std::move(object);
            return uid;
        }
        case PlistValue::Type::Dict: {
            const std::uint64_t uid = append({});
            PlistArray keys, values;
            // All keys are encoded before any value, so key strings take the lower UIDs and a
            // value equal to a key shares its entry.
            for (const auto& entry : *value.dict()) {
                auto ref = encode(PlistValue(entry.first), depth + 1);
                if (!ref)
                    return std::nullopt;
                keys.push_back(PlistValue::makeUid(*ref));
            }
            for (const auto& entry : *value.dict()) {
                auto ref = encode(entry.second, depth + 1);
                if (!ref)
                    return std::nullopt;
                values.push_back(PlistValue::makeUid(*ref));
            }
            PlistDict object{{"NS.keys", std::move(keys)}, {"NS.objects", std::move(values)}};
            object["$class"] =
                classUid("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"});
            objects_[uid] = std::move(object);
            return uid;
        }
        }
        // Reached only for a type the switch does not list.
        return std::nullopt;
    }

    // Moves the array out, leaving the archiver empty; called once, after encode succeeds.
    PlistArray takeObjects() { return std::move(objects_); }
    const std::string& error() const { return error_; }

private:
    std::uint64_t append(PlistValue value)
    {
        objects_.push_back(std::move(value));
        // A new entry's index in objects_ is its UID.
        return objects_.size() - 1;
    }

    // The class description is appended only the first time `name` is seen, with `chain` in order
    // as $classes; later calls reuse its UID.
    PlistValue classUid(const std::string& name, std::initializer_list<const char*> chain)
    {
        auto it = classes_.find(name);
        if (it == classes_.end()) {
            PlistArray classes;
            for (const char* c : chain)
                classes.emplace_back(c);
            const std::uint64_t uid =
                append(PlistDict{{"$classname", name}, {"$classes", std::move(classes)}});
            it = classes_.emplace(name, uid).first;
        }
        return PlistValue::makeUid(it->second);
    }

    PlistArray objects_;
    std::unordered_map<std::string, std::uint64_t> strings_;
    std::unordered_map<std::string, std::uint64_t> classes_;
    std::string error_;
};

class Unarchiver {
public:
    // active_ marks objects on the current path, for cycle detection. measured_ holds 0 for "not
    // yet measured", which is unambiguous because every measured object counts at least 1.
    Unarchiver(const PlistArray& objects, UnreadableMembers members)
        : objects_(objects), active_(objects.size(), false), measured_(objects.size(), 0),
          leaveOut_(members == UnreadableMembers::LeaveOut)
    {
    }

    // The root is measured and decoded at depth 1, matching Archiver's numbering.
    std::optional<PlistValue> run(std::uint64_t root)
    {
        // Measure first, so that a cycle or an archive whose shared objects
        // expand beyond bounds is turned away before any copying starts.
        if (!measure(root, 1))
            return std::nullopt;
        return decode(root, 1);
    }

    const std::string& error() const { return error_; }

private:
    // How many values the object expands to, counting shared objects each
    // time they are referenced. Memoised, so linear in the archive's size.
    std::optional<std::uint64_t> measure(std::uint64_t uid, std::size_t depth)
    {
        // An out-of-range root rejects here in both modes; members out of range are skipped in
        // LeaveOut mode before this call is made.
        if (uid >= objects_.size())
            return reject("object reference " + std::to_string(uid) + " is out of range (the archive has " +
                          std::to_string(objects_.size()) + " objects)");
        if (depth > kMaxDepth)
            return rejectAll("the archive is nested deeper than " + std::to_string(kMaxDepth) + " levels");
        // Example: an array holding the same one-entry dictionary three times measures 1 + 3 × 3 =
        // 10, though the dictionary is walked only once.
        if (measured_[uid])
            return measured_[uid];
        const PlistValue& object = objects_[uid];
        // Plain values, class descriptions and dictionaries without $class lead to no other object
        // and count as one value.
        if (!object.isDict() || !object.contains("$class"))
            return measured_[uid] = 1;
        // Reached only for objects with $class; the flag is cleared after the object's members are
        // measured.
        if (active_[uid])
            return rejectAll("the archive contains a reference cycle through object " + std::to_string(uid));
        active_[uid] = true;
        std::uint64_t total = 1;
        // Only these two keys lead to other objects. $class is not followed, so class descriptions
        // add nothing to the count.
        for (const char* key : {"NS.keys", "NS.objects"}) {
            const PlistValue* list = object.find(key);
            if (!list || !list->array())
                continue;
            for (const PlistValue& item : *list->array()) {
                const auto ref = item.uidValue();
                // In Fail mode an out-of-range reference still goes to measure and rejects there,
                // before any decoding.
                if (!ref || (leaveOut_ && *ref >= objects_.size()))
                    continue;  // decode() names the fault or leaves the member out
                const auto size = measure(*ref, depth + 1);
                if (!size)
                    return std::nullopt;
                total += *size;
                // Checked after each addition, and every part is at most kMaxValues, so the total
                // cannot overflow.
                if (total > kMaxValues)
                    return rejectAll("the archive expands to too many values");
            }
        }
        // Cleared only on success; any failure ends run() at once.
        active_[uid] = false;
        return measured_[uid] = total;
    }

    // values_ counts every decoded value, shared objects once per reference, as a second bound
    // alongside measure's count.
    std::optional<PlistValue> decode(std::uint64_t uid, std::size_t depth)
    {
        if (uid >= objects_.size())
            return reject("object reference " + std::to_string(uid) + " is out of range (the archive has " +
                          std::to_string(objects_.size()) + " objects)");
        if (depth > kMaxDepth)
            return rejectAll("the archive is nested deeper than " + std::to_string(kMaxDepth) + " levels");
        if (++values_ > kMaxValues)
            return rejectAll("the archive expands to too many values");
        // UID 0 gives Null whatever entry 0 actually holds.
        if (uid == 0)
            return PlistValue();  // $null: the archived object was nil
        const PlistValue& object = objects_[uid];
        // Plain values return as copies. Only a dictionary can be an archived object; a UID, an
        // array or a null stored directly in $objects is refused.
        switch (object.type()) {
        case PlistValue::Type::Boolean:
        case PlistValue::Type::Integer:
        case PlistValue::Type::Real:
        case PlistValue::Type::String:
        case PlistValue::Type::Data:
        case PlistValue::Type::Date:
            return object;
        case PlistValue::Type::Dict:
            break;
        default:
            return reject("object " + std::to_string(uid) + " is not an archived object");
        }
        if (active_[uid])
            return rejectAll("the archive contains a reference cycle through object " + std::to_string(uid));
        active_[uid] = true;
        // measure has ruled out cycles reachable from the root; this flag guards decode on its
        // own.
        auto value = decodeObject(uid, object, depth);
        active_[uid] = false;
        return value;
    }

    // Keeps only the first message, so an inner fault's explanation is not overwritten by the
    // outer objects that fail after it.
    std::nullopt_t reject(std::string message)
    {
        if (error_.empty())
            error_ = std::move(message);
        return std::nullopt;
    }

    // A fault no member can be left out for: the bounds and cycles refuse the
    // whole archive in either mode.
    std::nullopt_t rejectAll(std::string message)
    {
        fatal_ = true;
        return reject(std::move(message));
    }

    // The class name comes from the $classname of the entry that $class points at; the $classes
    // chain is not consulted.
    std::optional<std::string> className(std::uint64_t uid, const PlistValue& object)
    {
        const PlistValue* ref = object.find("$class");
        if (!ref)
            return reject("object " + std::to_string(uid) + " has no $class");
        const auto classUid = ref->uidValue();
        if (!classUid)
            return reject("object " + std::to_string(uid) + " has a $class that is not a reference");
        if (*classUid >= objects_.size())
            return reject("object reference " + std::to_string(*classUid) + " is out of range (the archive has " +
                          std::to_string(objects_.size()) + " objects)");
        const PlistValue* name = objects_[*classUid].find("$classname");
        if (!name || !name->isString())
            return reject("object " + std::to_string(*classUid) + " is not a class description");
        return name->toString();
    }

    // The references held in `key` of `object`: an array of UIDs.
    std::optional<std::vector<std::uint64_t>> references(std::uint64_t uid, const PlistValue& object,
                                                         const char* key)
    {
        const PlistValue* list = object.find(key);
        if (!list || !list->isArray())
            return reject("object " + std::to_string(uid) + " has no " + key + " array");
        std::vector<std::uint64_t> refs;
        refs.reserve(list->array()->size());
        for (const PlistValue& item : *list->array()) {
            auto ref = item.uidValue();
            // kNoObject is past the end of any $objects array, so decode rejects it as out of
            // range and decodeMember then drops it.
            if (!ref && leaveOut_) {
                refs.push_back(kNoObject);  // out of range: decodeMember() leaves it out
                continue;
            }
            if (!ref)
                return reject("object " + std::to_string(uid) + " holds something other than a reference in " +
                              key);
            refs.push_back(*ref);
        }
        return refs;
    }

    // A member of a collection: nil cannot be one. When unreadable members
    // are left out, such a member gives a Null value, which the collection
    // drops, and its fault is forgotten.
    std::optional<PlistValue> decodeMember(std::uint64_t uid, std::uint64_t ref, std::size_t depth)
    {
        auto value = decode(ref, depth + 1);
        if (value && value->isNull() && !leaveOut_)
            return reject("object " + std::to_string(uid) + " holds a nil member");
        // Fatal faults (depth, size, cycle) pass through in both modes.
        if (!value && leaveOut_ && !fatal_) {
            // Cleared because reject keeps only the first message; a later fault can then record
            // its own.
            error_.clear();
            return PlistValue();
        }
        return value;
    }

    std::optional<PlistValue> decodeObject(std::uint64_t uid, const PlistValue& object, std::size_t depth)
    {
        const auto name = className(uid, object);
        if (!name)
            return std::nullopt;
        if (*name == "NSDictionary" || *name == "NSMutableDictionary") {
            auto keys = references(uid, object, "NS.keys");
            if (!keys)
                return std::nullopt;
            auto values = references(uid, object, "NS.objects");
            if (!values)
                return std::nullopt;
            // A count mismatch rejects in both modes.
            if (keys->size() != values->size())
                return reject("dictionary object " + std::to_string(uid) + " has " + std::to_string(keys->size()) +
                              " keys but " + std::to_string(values->size()) + " values");
            PlistDict dict;
            for (std::size_t k = 0; k < keys->size(); ++k) {
                auto key = decodeMember(uid, (*keys)[k], depth);
                if (!key)
                    return std::nullopt;
                // A left-out or non-string key skips the pair without its value being decoded.
                if (leaveOut_ && !key->isString())
                    continue;
                if (!key->isString())
                    return reject("dictionary object " + std::to_string(uid) + " has a key that is not a string");
                auto value = decodeMember(uid, (*values)[k], depth);
                if (!value)
                    return std::nullopt;
                if (value->isNull())
                    continue;
                // insert_or_assign: with a duplicate key, the later value wins.
                dict.insert_or_assign(key->toString(), std::move(*value));
            }
            return PlistValue(std::move(dict));
        }
        if (*name == "NSArray" || *name == "NSMutableArray") {
            auto refs = references(uid, object, "NS.objects");
            if (!refs)
                return std::nullopt;
            PlistArray array;
            array.reserve(refs->size());
            for (std::uint64_t ref : *refs) {
                auto value = decodeMember(uid, ref, depth);
                if (!value)
                    return std::nullopt;
                if (value->isNull())
                    continue;
                array.push_back(std::move(*value));
            }
            return PlistValue(std::move(array));
        }
        if (*name == "NSDate") {
            const PlistValue* time = object.find("NS.time");
            // Integer times are accepted too and read as real seconds.
            if (!time || !(time->isReal() || time->isInteger()))
                return reject("date object " + std::to_string(uid) + " has no NS.time");
            // The time is read as seconds since the reference date, the same field Archiver writes
            // for dates.
            return PlistValue(PlistDate{time->toReal()});
        }
        if (*name == "NSString" || *name == "NSMutableString") {
            const PlistValue* s = object.find("NS.string");
            if (!s || !s->isString())
                return reject("string object " + std::to_string(uid) + " has no NS.string");
            return *s;
        }
        if (*name == "NSData" || *name == "NSMutableData") {
            const PlistValue* d = object.find("NS.data");
            // NS.bytes is looked for only when NS.data is absent.
            if (!d)
                d = object.find("NS.bytes");
            if (!d || !d->isData())
                return reject("data object " + std::to_string(uid) + " has no NS.data");
            return *d;
        }
        // In LeaveOut mode a member of an unreadable class is dropped; as the root it fails the
        // whole archive.
        return reject("object " + std::to_string(uid) + " is of class " + *name + ", which cannot be read");
    }

    const PlistArray& objects_;
    std::vector<bool> active_;
    std::vector<std::uint64_t> measured_;
    std::uint64_t values_ = 0;
    std::string error_;
    const bool leaveOut_;
    bool fatal_ = false;
    static constexpr std::uint64_t kNoObject = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace

namespace {

// An empty result means failure, with `why` set to the reason.
std::string encodeArchive(const PlistValue& root, std::string& why)
{
    Archiver archiver;
    const auto rootUid = archiver.encode(root, 1);
    if (!rootUid) {
        why = archiver.error();
        return {};
    }
    PlistDict top{
        {"$archiver", kArchiverName},
        {"$version", kArchiveVersion},
        {"$top", PlistDict{{"root", PlistValue::makeUid(*rootUid)}}},
        {"$objects", archiver.takeObjects()},
    };
    std::string bytes = plistToBytes(PlistValue(std::move(top)), PlistFormat::Binary);
    // An empty result from plistToBytes is taken as failure.
    if (bytes.empty())
        why = "a string is not UTF-8 or holds a NUL character";
    return bytes;
}

std::optional<PlistValue> unarchive(const PlistValue& plist, PlistError* error, UnreadableMembers members)
{
    if (!plist.isDict()) {
        failArchive(error, "not a keyed archive: the property list is not a dictionary");
        return std::nullopt;
    }
    const PlistValue* archiver = plist.find("$archiver");
    // The message quotes $archiver when it is a string and reads "missing" otherwise.
    if (!archiver || archiver->toString() != kArchiverName) {
        failArchive(error, "not a keyed archive: $archiver is " +
                        (archiver && archiver->isString() ? "\"" + archiver->toString() + "\"" : "missing") +
                        ", not \"" + kArchiverName + "\"");
        return std::nullopt;
    }
    const PlistValue* version = plist.find("$version");
    // Only the presence of an integer $version is checked, not its value.
    if (!version || !version->isInteger()) {
        failArchive(error, "not a keyed archive: $version is missing");
        return std::nullopt;
    }
    const PlistValue* objects = plist.find("$objects");
    if (!objects || !objects->isArray()) {
        failArchive(error, "not a keyed archive: $objects is missing");
        return std::nullopt;
    }
    const PlistValue* top = plist.find("$top");
    if (!top || !top->isDict()) {
        failArchive(error, "not a keyed archive: $top is missing");
        return std::nullopt;
    }
    const PlistValue* root = top->find("root");
    if (!root) {
        failArchive(error, "not a keyed archive: $top has no root");
        return std::nullopt;
    }
    const auto rootUid = root->uidValue();
    if (!rootUid) {
        failArchive(error, "not a keyed archive: the root is not an object reference");
        return std::nullopt;
    }
    // Unarchiver holds a reference to this array, which lives in `plist` for the whole call.
    Unarchiver unarchiver(*objects->array(), members);
    auto value = unarchiver.run(*rootUid);
    // The detail is the first fault recorded during measure or decode.
    if (!value)
        failArchive(error, "malformed keyed archive: " + unarchiver.error());
    return value;
}

}  // namespace

// The reason is dropped; an empty string alone tells the caller that encoding failed.
std::string archiveToBytes(const PlistValue& root)
{
    std::string why;
    return encodeArchive(root, why);
}

bool archiveToFile(const PlistValue& root, const std::filesystem::path& file, PlistError* error)
{
    std::string why;
    const std::string bytes = encodeArchive(root, why);
    if (bytes.empty()) {
        failArchive(error, "cannot write " + file.string() + ": " + why);
        return false;
    }
    // Nothing is written when encoding fails; otherwise the bytes go out through
    // writeFileAtomically, which reports through the same error.
    return writeFileAtomically(file, bytes, error);
}

std::optional<PlistValue> unarchiveFromBytes(const std::string& bytes, PlistError* error, UnreadableMembers members)
{
    PlistError inner;
    const auto plist = plistFromBytes(bytes, &inner);
    if (!plist) {
        // Any parse failure is reported as "not a keyed archive" with the parser's own message.
        failArchive(error, "not a keyed archive: " + inner.message);
        return std::nullopt;
    }
    return unarchive(*plist, error, members);
}

std::optional<PlistValue> unarchiveFromFile(const std::filesystem::path& file, PlistError* error,
                                            UnreadableMembers members)
{
    PlistError inner;
    const auto plist = plistFromFile(file, &inner);
    if (!plist) {
        // A read or parse failure passes the parser's message on unchanged.
        failArchive(error, inner.message);
        return std::nullopt;
    }
    // inner is reused to catch unarchive's message, which is then prefixed with the file's path.
    auto value = unarchive(*plist, &inner, members);
    if (!value)
        failArchive(error, file.string() + ": " + inner.message);
    return value;
}

}  // namespace platform
