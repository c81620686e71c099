/*
 * Compares the properties parsed from an asset file with those its catalogue entry expects. The
 * public functions pick a check_format overload by the type of the expected format; that overload
 * parses the file and gathers one sentence for each mismatch. A file that cannot be parsed yields
 * the parser's error as its sole line. Otherwise checking goes on after a mismatch, so one run
 * reports as many differences as it can, and an empty list means a match.
 */
#include "rcembed/src/asset_checks.h"

#include <algorithm>
#include <cstdlib>

#include "rcembed/src/bitmap_file.h"
#include "rcembed/src/dib.h"
#include "rcembed/src/icon_file.h"
#include "rcembed/src/jpeg_info.h"
#include "rcembed/src/midi_info.h"
#include "rcembed/src/wave_info.h"

namespace rcembed {
namespace {

using Differences = std::vector<std::string>;

// Converts the expected value to the type of the parsed one before comparing, which avoids mixed
// signed and unsigned comparisons. The message prints the expected value unconverted.
template <class Actual, class Expected>
void expect(Differences& out, const std::string& what, Actual actual, Expected expected) {
  if (actual != static_cast<Actual>(expected)) {
    out.push_back(what + " is " + std::to_string(actual) + ", the catalogue says " + std::to_string(expected));
  }
}

std::string compression_name(std::uint32_t compression) {
  switch (compression) {
    case 0:
      return "0 (BI_RGB)";
    case 1:
      return "1 (BI_RLE8)";
    case 2:
      return "2 (BI_RLE4)";
    case 3:
      return "3 (BI_BITFIELDS)";
    case 6:
      return "6 (BI_ALPHABITFIELDS)";
    default:
      return std::to_string(compression);
  }
}

// Handles the two cases the catalogue knows: no declared colours at all, or a full ramp of 256
// greys. It stops at its first finding.
void check_colour_table(Differences& out, const BitmapAsset& want, const DibInfo& info, ByteSpan dib) {
  if (!want.grey_colour_table) {
    if (info.colours_used != 0) {
      out.push_back("colour table has " + std::to_string(info.colours_used) + " entries, the catalogue says none");
    }
    return;
  }
  if (info.colour_table_entries != 256) {
    out.push_back("colour table has " + std::to_string(info.colour_table_entries) + " entries, the catalogue says 256");
    return;
  }
  // The table takes 256 * 4 = 1024 bytes. This test must come before the loop, because subspan
  // does not check its bounds.
  if (dib.size() < info.colour_table_offset + 256 * 4) {
    out.push_back("file ends inside the colour table");
    return;
  }
  // Entry i must hold the bytes i, i, i, 0. They are stored blue first, so the message reads them
  // in the order 2, 1, 0 to print red first.
  for (std::size_t i = 0; i < 256; ++i) {
    ByteSpan entry = dib.subspan(static_cast<std::size_t>(info.colour_table_offset) + i * 4, 4);
    if (entry[0] != i || entry[1] != i || entry[2] != i || entry[3] != 0) {
      out.push_back("colour table entry " + std::to_string(i) + " is not grey " + std::to_string(i) + ": it is (" +
                    std::to_string(entry[2]) + ", " + std::to_string(entry[1]) + ", " + std::to_string(entry[0]) +
                    ", " + std::to_string(entry[3]) + ") as red, green, blue, reserved");
      return;  // one is enough to say the table is wrong
    }
  }
}

// Reports pixel data that is shorter than the dimensions require; extra bytes at the end are
// accepted. The size can be computed from the dimensions only for uncompressed pixels, so other
// files are passed over here and left to the caller's field comparisons.
void check_pixels(Differences& out, const DibInfo& info, ByteSpan dib) {
  if (info.compression != kBiRgb || info.width <= 0 || info.height == 0) return;
  std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(info.height));
  std::uint64_t needed = dib_row_stride(static_cast<std::uint64_t>(info.width), info.bits_per_pixel) * rows;
  // The comparison keeps the unsigned subtraction from wrapping when the pixels would start beyond
  // the end of the file.
  std::uint64_t present = dib.size() > info.pixel_offset ? dib.size() - info.pixel_offset : 0;
  if (present < needed) {
    out.push_back("file ends inside the pixel data: " + std::to_string(present) + " of its " + std::to_string(needed) +
                  " bytes are present");
  }
}

// Works on the packed DIB that remains once the file header is stripped. The span `dib` points
// into the vector owned by dib_bytes, so dib_bytes has to stay alive until the checks are done.
Differences check_format(const BitmapAsset& want, ByteSpan file) {
  auto dib_bytes = strip_bitmap_file_header(file);
  if (!dib_bytes) return {dib_bytes.error};
  ByteSpan dib(*dib_bytes.value);
  auto parsed = parse_dib_header(dib);
  if (!parsed) return {parsed.error};
  const DibInfo& info = *parsed.value;

  Differences out;
  expect(out, "bitmap info header size", info.header_size, 40);
  expect(out, "width", info.width, want.width);
  // A negative height marks top-down rows. Comparing the absolute value keeps the row order out of
  // the size check, so a height of -100 against 100 gives only the message on the next line.
  expect(out, "height", std::llabs(info.height), want.height);
  if (info.height < 0) out.push_back("rows are top-down, the catalogue says bottom-up");
  expect(out, "number of planes", info.planes, 1);
  expect(out, "bits per pixel", info.bits_per_pixel, want.bits_per_pixel);
  if (info.compression != kBiRgb) {
    out.push_back("compression is " + compression_name(info.compression) + ", the catalogue says " +
                  compression_name(kBiRgb));
  }
  check_colour_table(out, want, info, dib);
  check_pixels(out, info, dib);
  return out;
}

Differences check_format(const JpegAsset& want, ByteSpan file) {
  auto parsed = parse_jpeg(file);
  if (!parsed) return {parsed.error};
  const JpegInfo& info = *parsed.value;
  // The high byte is the major version and the low byte the minor one, padded to two digits:
  // 0x0102 becomes "1.02".
  auto version = [](std::uint16_t v) {
    return std::to_string(v >> 8) + "." + (v % 256 < 10 ? "0" : "") + std::to_string(v % 256);
  };

  Differences out;
  if (!info.jfif_version) {
    out.push_back("has no APP0 JFIF segment, the catalogue says JFIF " + version(want.jfif_version));
  } else if (*info.jfif_version != want.jfif_version) {
    out.push_back("JFIF version is " + version(*info.jfif_version) + ", the catalogue says " +
                  version(want.jfif_version));
  }
  // 0xC0 is the SOF0 marker, a baseline frame; progressive and other frame kinds carry different
  // markers.
  if (info.frame_marker != 0xC0) {
    out.push_back("frame is " + frame_kind(info.frame_marker) + ", the catalogue says " + frame_kind(0xC0));
  }
  expect(out, "sample precision", info.precision, want.precision);
  expect(out, "width", info.width, want.width);
  expect(out, "height", info.height, want.height);
  expect(out, "number of components", info.components.size(), want.components);
  // Sampling of 1x1 in each component means that no colour channel is stored at reduced
  // resolution.
  for (std::size_t i = 0; i < info.components.size(); ++i) {
    const JpegComponent& c = info.components[i];
    if (c.horizontal_sampling != 1 || c.vertical_sampling != 1) {
      out.push_back("component " + std::to_string(i + 1) + " is sampled " + std::to_string(c.horizontal_sampling) +
                    "x" + std::to_string(c.vertical_sampling) + ", the catalogue says 1x1");
    }
  }
  return out;
}

Differences check_format(const MidiAsset& want, ByteSpan file) {
  auto parsed = parse_midi(file);
  if (!parsed) return {parsed.error};
  const MidiInfo& info = *parsed.value;

  Differences out;
  expect(out, "MThd chunk length", info.header_length, 6);
  expect(out, "format", info.format, want.format);
  expect(out, "number of tracks in the MThd header", info.header_track_count, want.tracks);
  expect(out, "division (ticks per quarter note)", info.division, want.division);
  expect(out, "number of MTrk chunks", info.tracks.size(), want.tracks);
  // Each track has to end at the same tick, so a single short or long track is reported by its
  // 1-based number.
  for (std::size_t i = 0; i < info.tracks.size(); ++i) {
    if (info.tracks[i].end_tick != want.end_tick) {
      out.push_back("track " + std::to_string(i + 1) + " ends at tick " + std::to_string(info.tracks[i].end_tick) +
                    ", the catalogue says " + std::to_string(want.end_tick));
    }
  }

  // With a wrong number of tempo events the loop still looks at each one, so a stray second event
  // can add lines about its track and its value.
  if (info.tempos.size() != 1) {
    out.push_back("has " + std::to_string(info.tempos.size()) + " tempo events, the catalogue says one");
  }
  for (const MidiTempo& tempo : info.tempos) {
    if (tempo.track != 1) {
      out.push_back("a tempo event is in track " + std::to_string(tempo.track) + ", the catalogue says track 1");
    }
    expect(out, "tempo (microseconds per quarter note)", tempo.microseconds_per_quarter, want.microseconds_per_quarter);
  }

  // MIDI stores the denominator as a power of two: numerator 6 with exponent 3 gives "6/8". An
  // exponent of 32 or more is printed as a power, since shifting a 64-bit value by 64 or more is
  // undefined.
  auto signature = [](unsigned numerator, unsigned exponent) {
    return std::to_string(numerator) + "/" +
           (exponent < 32 ? std::to_string(1ull << exponent) : "2^" + std::to_string(exponent));
  };
  const std::string wanted = signature(want.time_numerator, want.time_denominator_exponent);
  // Unlike the tempo, the time signature may be repeated, as long as each occurrence equals the
  // wanted one.
  if (info.time_signatures.empty()) out.push_back("has no time signature, the catalogue says " + wanted);
  for (const MidiTimeSignature& ts : info.time_signatures) {
    if (ts.numerator != want.time_numerator || ts.denominator_exponent != want.time_denominator_exponent) {
      out.push_back("time signature in track " + std::to_string(ts.track) + " is " +
                    signature(ts.numerator, ts.denominator_exponent) + ", the catalogue says " + wanted);
    }
  }
  return out;
}

Differences check_format(const WaveAsset& want, ByteSpan file) {
  auto parsed = parse_wave(file);
  if (!parsed) return {parsed.error};
  const WaveInfo& info = *parsed.value;

  Differences out;
  // The RIFF size leaves out the four-byte tag and the size field itself, hence the 8: a file of
  // 1044 bytes must state 1036.
  if (info.riff_size != info.file_size - 8) {
    out.push_back("RIFF size is " + std::to_string(info.riff_size) + ", the file size less 8 is " +
                  std::to_string(info.file_size - 8));
  }
  if (!info.format) {
    out.push_back("has no \"fmt \" chunk");
  } else {
    const WaveFormat& f = *info.format;
    // Block align and byte rate are derived from the catalogue's other values: 2 channels of 16
    // bits give 2 * 16 / 8 = 4 bytes a block, and at 22050 samples a second 88200 bytes a second.
    const std::uint16_t block_align = static_cast<std::uint16_t>(want.channels * want.bits_per_sample / 8);
    expect(out, "format", f.format_tag, kWaveFormatPcm);
    expect(out, "number of channels", f.channels, want.channels);
    expect(out, "sample rate", f.samples_per_second, want.samples_per_second);
    expect(out, "bits per sample", f.bits_per_sample, want.bits_per_sample);
    expect(out, "block align", f.block_align, block_align);
    expect(out, "byte rate", f.bytes_per_second, want.samples_per_second * block_align);
  }
  // The size is compared only when there is exactly one chunk, which also keeps the index 0 valid.
  if (info.data_chunk_sizes.size() != 1) {
    out.push_back("has " + std::to_string(info.data_chunk_sizes.size()) + " \"data\" chunks, the catalogue says one");
  } else {
    expect(out, "\"data\" chunk size", info.data_chunk_sizes[0], want.data_bytes);
  }
  return out;
}

// Checks one image twice over: first what the icon directory says of it, then the header of the
// bitmap itself, since the two can disagree.
void check_icon_image(Differences& out, const std::string& image, const IconImage& got, const IconImageAsset& want,
                      std::uint16_t bits_per_pixel) {
  const IconDirectoryEntry& e = got.entry;
  // The directory keeps each dimension in one byte, where 0 stands for 256.
  unsigned width = e.width == 0 ? 256 : e.width;
  unsigned height = e.height == 0 ? 256 : e.height;
  if (width != want.size || height != want.size) {
    out.push_back(image + " is " + std::to_string(width) + "x" + std::to_string(height) + ", the catalogue says " +
                  std::to_string(want.size) + "x" + std::to_string(want.size));
  }
  expect(out, image + " bits per pixel", e.bit_count, bits_per_pixel);
  expect(out, image + " size in bytes", e.bytes_in_res, want.bytes);

  static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
  // A PNG image has no DIB header to parse, so the check ends here.
  if (got.bytes.size() >= 4 && std::equal(std::begin(kPngSignature), std::end(kPngSignature), got.bytes.begin())) {
    out.push_back(image + " is PNG-compressed, the catalogue says a bitmap (DIB)");
    return;
  }
  auto parsed = parse_dib_header(got.bytes);
  if (!parsed) {
    out.push_back(image + ": " + parsed.error);
    return;
  }
  const DibInfo& dib = *parsed.value;
  expect(out, image + " bitmap info header size", dib.header_size, 40);
  expect(out, image + " bitmap width", dib.width, want.size);
  // An icon's bitmap states twice its real height, because the mask rows follow the colour rows:
  // 64 for a 32x32 image.
  expect(out, image + " bitmap height (colour and mask rows)", dib.height, 2 * want.size);
  expect(out, image + " bitmap bits per pixel", dib.bits_per_pixel, bits_per_pixel);
  if (dib.width > 0 && dib.height > 0 && dib.compression == kBiRgb) {
    std::uint64_t rows = static_cast<std::uint64_t>(dib.height) / 2;
    std::uint64_t width_px = static_cast<std::uint64_t>(dib.width);
    // Colour rows at the image's depth are followed by as many mask rows of one bit a pixel. For
    // 32x32 at 4 bits with a 16-colour table that is 104 + 16 * 32 + 4 * 32 = 744 bytes.
    std::uint64_t needed =
        dib.pixel_offset + dib_row_stride(width_px, dib.bits_per_pixel) * rows + dib_row_stride(width_px, 1) * rows;
    if (got.bytes.size() < needed) {
      out.push_back(image + " ends inside its pixels or mask: it has " + std::to_string(got.bytes.size()) +
                    " bytes of the " + std::to_string(needed) + " they need");
    }
  }
}

Differences check_format(const IconAsset& want, ByteSpan file) {
  auto parsed = parse_icon_file(file);
  if (!parsed) return {parsed.error};
  const IconFile& icon = *parsed.value;

  Differences out;
  expect(out, "number of images", icon.images.size(), want.images.size());
  // Stops at the shorter list; a missing or surplus image shows up only in the count above.
  for (std::size_t i = 0; i < icon.images.size() && i < want.images.size(); ++i) {
    check_icon_image(out, "image " + std::to_string(i + 1), icon.images[i], want.images[i], want.bits_per_pixel);
  }
  return out;
}

}  // namespace

std::vector<std::string> check_asset(const CatalogueEntry& entry, ByteSpan file) {
  return std::visit([&](const auto& want) { return check_format(want, file); }, entry.format);
}

// An unknown name or a different type ends the check before the file is parsed, so a file is not
// reported against a format meant for another type.
std::vector<std::string> check_against_catalogue(std::string_view name, std::string_view rc_type, ByteSpan file) {
  const CatalogueEntry* entry = find_in_catalogue(name);
  if (entry == nullptr) return {"not in the catalogue"};
  if (entry->rc_type != rc_type) {
    return {"type is " + std::string(rc_type) + ", the catalogue says " + std::string(entry->rc_type)};
  }
  return check_asset(*entry, file);
}

}  // namespace rcembed
