/*
 * Keeps one constant table of expected resource properties, built on first use and alive until the
 * program exits, so the spans and pointers handed out of it stay valid without the caller owning
 * anything.
 */
#include "assetcheck/catalogue.h"

#include <algorithm>

namespace assetcheck {

std::span<const CatalogueEntry> Catalogue() {
  // An icon image's byte count covers a 40-byte header, the 32-bit pixels and a 1-bit mask with
  // rows padded to four bytes: for size 48 that is 40 + 48 * 48 * 4 + 48 * 8 = 9640, so a new size
  // needs a new count.
  static const std::vector<CatalogueEntry> entries{
      {"IMAGE1", "BITMAP", BitmapAsset{.width = 223, .height = 200, .bits_per_pixel = 32, .grey_colour_table = false}},
      {"IMAGE2", "BITMAP", BitmapAsset{.width = 223, .height = 200, .bits_per_pixel = 32, .grey_colour_table = false}},
      {"IMAGE3", "BITMAP", BitmapAsset{.width = 365, .height = 362, .bits_per_pixel = 32, .grey_colour_table = false}},
      {"PHOTOMASK", "BITMAP", BitmapAsset{.width = 500, .height = 436, .bits_per_pixel = 8, .grey_colour_table = true}},
      {"PHOTO", "RCDATA",
       JpegAsset{.jfif_version = 0x0102, .width = 500, .height = 436, .precision = 8, .components = 3}},
      {"MELODY", "RCDATA",
       MidiAsset{.format = 1,
                 .tracks = 7,
                 .division = 1536,
                 .microseconds_per_quarter = 720409,
                 .time_numerator = 4,
                 .time_denominator_exponent = 2,
                 .end_tick = 49152}},
      {"KISS", "WAVE",
       WaveAsset{.channels = 1, .samples_per_second = 16000, .bits_per_sample = 16, .data_bytes = 20562}},
      {"MAIN", "ICON",
       IconAsset{.images = {{.size = 48, .bytes = 9640}, {.size = 32, .bytes = 4264}, {.size = 16, .bytes = 1128}},
                 .bits_per_pixel = 32}},
  };
  return entries;
}

// Matches the whole name, case included, and returns null when no entry has it.
const CatalogueEntry* FindInCatalogue(std::string_view name) {
  auto entries = Catalogue();
  auto it = std::find_if(entries.begin(), entries.end(), [&](const CatalogueEntry& e) { return e.name == name; });
  return it != entries.end() ? &*it : nullptr;
}

}  // namespace assetcheck
