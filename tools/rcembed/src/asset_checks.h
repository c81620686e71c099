// Compares an asset file with its catalogue entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rcembed/src/byte_reader.h"
#include "rcembed/src/catalogue.h"

namespace rcembed {

// What differs, one line each ("width is 224, the catalogue says 223"); empty
// when the file is what the catalogue describes.
std::vector<std::string> check_asset(const CatalogueEntry& entry, ByteSpan file);

// The same for an rc item, which must be in the catalogue under the same type.
std::vector<std::string> check_against_catalogue(std::string_view name, std::string_view rc_type, ByteSpan file);

}  // namespace rcembed
