/*
 * Gives GoogleTest a printer for property-list values, so a failed comparison shows the whole
 * value. Each type has its own notation, and arrays and dicts recurse into their items.
 */
#include "PlistPrinting.h"

#include <iomanip>

namespace platform {
void PrintTo(const PlistValue& v, std::ostream* os)
{
    switch (v.type()) {
    case PlistValue::Type::Null: *os << "null"; break;
    case PlistValue::Type::Boolean: *os << (v.toBool() ? "true" : "false"); break;
    case PlistValue::Type::Integer: *os << v.toInt(); break;
    // Reals get 17 significant digits and an "r" suffix, so 1.0 prints as "1r" and stays apart
    // from the integer 1.
    case PlistValue::Type::Real: *os << std::setprecision(17) << v.toReal() << "r"; break;
    case PlistValue::Type::String: *os << '"' << v.toString() << '"'; break;
    case PlistValue::Type::Date: *os << "date(" << std::setprecision(17) << v.date()->secondsSinceReferenceDate << ")"; break;
    case PlistValue::Type::Data:
        *os << "<";
        // Each byte prints as two hex digits and the stream goes back to decimal afterwards; bytes
        // 0x0a and 0xff print as "<0aff>".
        for (auto b : *v.data())
            *os << std::hex << std::setw(2) << std::setfill('0') << int(b) << std::dec;
        *os << ">";
        break;
    case PlistValue::Type::Array: {
        *os << "[";
        // The separator is empty before the first item, so [1, 2] prints without a leading comma.
        const char* sep = "";
        for (const auto& item : *v.array()) {
            *os << sep;
            PrintTo(item, os);
            sep = ", ";
        }
        *os << "]";
        break;
    }
    case PlistValue::Type::Dict: {
        *os << "{";
        const char* sep = "";
        for (const auto& [key, item] : *v.dict()) {
            *os << sep << '"' << key << "\": ";
            PrintTo(item, os);
            sep = ", ";
        }
        *os << "}";
        break;
    }
    }
}
}  // namespace platform
