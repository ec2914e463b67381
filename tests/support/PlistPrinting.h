#pragma once

#include <ostream>

#include "PlistValue.h"

// Readable failures: property-list values print as JSON-like text.
namespace platform {
void PrintTo(const PlistValue& v, std::ostream* os);
}  // namespace platform
