/*
 * Adds up the exact byte size of an art file from its catalogue entry, with std::visit picking the
 * FileBytes overload for the entry's format.
 */
#include "cardmaker/file_limits.h"

#include <variant>

#include "assetcheck/catalogue.h"
#include "formats/dib.h"

namespace cardmaker {
namespace {

constexpr std::uintmax_t kColourTableBytes = 256 * 4;
constexpr std::uintmax_t kIconDirectoryBytes = 6;
constexpr std::uintmax_t kIconEntryBytes = 16;

std::uintmax_t FileBytes(const assetcheck::BitmapAsset& bitmap) {
  const std::uintmax_t rows =
      belvo::formats::DibRowStride(static_cast<uint64_t>(bitmap.width), bitmap.bits_per_pixel) * bitmap.height;
  return belvo::formats::kBmpFileHeaderSize + belvo::formats::kInfoHeaderSize +
         (bitmap.grey_colour_table ? kColourTableBytes : 0) + rows;
}

std::uintmax_t FileBytes(const assetcheck::IconAsset& icon) {
  std::uintmax_t bytes = kIconDirectoryBytes;
  // Two images of 744 bytes give 6 + 2 * (16 + 744) = 1526.
  for (const assetcheck::IconImageAsset& image : icon.images) bytes += kIconEntryBytes + image.bytes;
  return bytes;
}

// Catches the formats with no overload above, as an exact non-template match wins; std::visit
// needs a valid call for each format.
template <class Other>
std::uintmax_t FileBytes(const Other&) {
  return 0;
}

}  // namespace

std::uintmax_t MaxArtBytes(std::string_view resource) {
  const assetcheck::CatalogueEntry* entry = assetcheck::FindInCatalogue(resource);
  if (entry == nullptr) return 0;
  return std::visit([](const auto& format) { return FileBytes(format); }, entry->format);
}

}  // namespace cardmaker
