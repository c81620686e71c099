// Small resources built in memory for the asset check tests: each builder
// makes an item that matches the catalogue by default, and its options
// break it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/byte_writer.h"
#include "formats/dib.h"
#include "formats/smf.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;
using belvo::formats::ByteWriter;

// Overwrites four bytes in place, low byte first: 30000 is 0x7530 and goes in as 30 75 00 00. All
// four must lie inside `bytes`.
inline void SetU32Le(Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- bitmaps (as stored in a resource: no file header) ----------------------

struct Bmp {
  int32_t width = 223;
  int32_t height = 200;  // negative for top-down rows
  uint16_t bits_per_pixel = 32;
  uint32_t compression = 0;
  // Goes into the header alone; colour_table_entries is what gets written. Set both for a bitmap
  // that agrees with itself.
  uint32_t colours_used = 0;
  int colour_table_entries = 0;                      // written after the header
  int non_grey_entry = -1;                           // this entry gets a colour
  std::optional<size_t> pixel_bytes = std::nullopt;  // default: every row, padded
};

inline Bmp PhotomaskBmp() {
  return {.width = 500, .height = 436, .bits_per_pixel = 8, .colours_used = 256, .colour_table_entries = 256};
}

inline Bytes MakeDib(const Bmp& b) {
  ByteWriter out;
  belvo::formats::WriteDibHeader(out, {.width = b.width,
                                       .height = b.height,
                                       .bits_per_pixel = b.bits_per_pixel,
                                       .compression = b.compression,
                                       .pels_per_meter = 2835,
                                       .colours_used = b.colours_used});
  for (int i = 0; i < b.colour_table_entries; ++i) {
    auto grey = static_cast<uint8_t>(i);
    out.U8(grey);
    // The bytes run blue, green, red, reserved, so this one is green. Entry 17 gets 255 - 17 =
    // 238; as 255 is odd, the result never equals the entry's own grey.
    out.U8(i == b.non_grey_entry ? 0xFF - grey : grey);
    out.U8(grey);
    out.U8(0);
  }
  // A negative height only turns the rows over, so the size uses its absolute value. The default
  // is 223 x 4 = 892 bytes a row, and 200 rows make 178400.
  size_t full = belvo::formats::DibRowStride(b.width, b.bits_per_pixel) * static_cast<size_t>(std::abs(b.height));
  size_t pixels = b.pixel_bytes.value_or(full);
  for (size_t i = 0; i < pixels; ++i) out.U8(static_cast<uint8_t>(i * 7));
  return out.Take();
}

// A .bmp file of the same bitmap.
inline Bytes MakeBmpFile(const Bmp& b) {
  Bytes dib = MakeDib(b);
  ByteWriter out;
  // The second number is where the pixels start, counted from the start of the file: 14 + 40 bytes
  // of headers and 4 for each colour, so 54 by default and 1078 with 256 colours.
  belvo::formats::WriteBmpFileHeader(out, static_cast<uint32_t>(14 + dib.size()),
                                     static_cast<uint32_t>(14 + 40 + 4 * b.colour_table_entries));
  out.Append(dib);
  return out.Take();
}

// ---- JPEG -------------------------------------------------------------------

struct Jpeg {
  bool jfif = true;
  uint16_t jfif_version = 0x0102;
  uint8_t frame_marker = 0xC0;
  uint8_t precision = 8;
  uint16_t width = 500;
  uint16_t height = 436;
  int components = 3;
  uint8_t first_sampling = 0x11;  // H << 4 | V of the first component
};

// Offset of the DQT marker in MakeJpeg's output.
inline size_t JpegDqtOffset(const Jpeg& j) { return 2 + (j.jfif ? 18 : 0); }

// Writes the segments in file order, each with a length that fits its contents. There are no
// Huffman tables, so the result serves checks of the structure and not decoding.
inline Bytes MakeJpeg(const Jpeg& j) {
  ByteWriter out;
  out.Append(Bytes{0xFF, 0xD8});
  if (j.jfif) {
    out.Append(Bytes{0xFF, 0xE0});
    // The length counts itself: 2 bytes, 5 for the name and its zero, 2 of version and the 7
    // below.
    out.U16Be(16);
    out.Text(std::string_view("JFIF\0", 5));
    out.U16Be(j.jfif_version);
    out.Append(Bytes{0x01, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00});
  }
  out.Append(Bytes{0xFF, 0xDB});  // one quantisation table
  out.U16Be(67);
  out.U8(0);
  // The values run from 1 to 16, since a quantisation step of 0 is not valid.
  for (int i = 0; i < 64; ++i) out.U8(static_cast<uint8_t>(1 + i % 16));
  out.Append(Bytes{0xFF, j.frame_marker});
  // 17 for three components: 8 bytes of length, precision, size and count, then 3 for each
  // component.
  out.U16Be(static_cast<uint16_t>(8 + 3 * j.components));
  out.U8(j.precision);
  out.U16Be(j.height);
  out.U16Be(j.width);
  out.U8(static_cast<uint8_t>(j.components));
  for (int c = 0; c < j.components; ++c) {
    out.U8(static_cast<uint8_t>(c + 1));
    out.U8(c == 0 ? j.first_sampling : 0x11);
    out.U8(0);
  }
  out.Append(Bytes{0xFF, 0xDA});
  out.U16Be(static_cast<uint16_t>(6 + 2 * j.components));
  out.U8(static_cast<uint8_t>(j.components));
  for (int c = 0; c < j.components; ++c) {
    out.U8(static_cast<uint8_t>(c + 1));
    out.U8(0x00);
  }
  out.Append(Bytes{0x00, 0x3F, 0x00});
  // Entropy-coded data with a stuffed FF00 and a restart marker in it.
  out.Append(Bytes{0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0x78});
  out.Append(Bytes{0xFF, 0xD9});
  return out.Take();
}

// ---- Standard MIDI File -----------------------------------------------------

inline void PutQuantity(Bytes& out, uint32_t value) {
  // 1536 is 12 x 128, so as a variable-length quantity it takes two bytes, 8C 00.
  ByteWriter quantity;
  belvo::formats::WriteQuantity(quantity, value);
  out.insert(out.end(), quantity.Bytes().begin(), quantity.Bytes().end());
}

struct Midi {
  // The count the header announces; `tracks` is how many are written. Setting just one makes a
  // file that contradicts its header.
  uint16_t header_tracks = 7;
  int tracks = 7;
  uint16_t division = 1536;
  uint32_t tempo = 720409;
  bool tempo_in_second_track_too = false;
  uint8_t numerator = 4;
  uint8_t denominator_exponent = 2;
  uint32_t end_tick = 49152;
  int short_track = 0;  // this track (1-based) ends 152 ticks early
  // Replaces the events of track 1 when set.
  std::function<void(Bytes&)> first_track_events = nullptr;
};

// Each event is a delta time followed by its bytes. `number` counts from 1, and number - 1 is the
// channel in the low four bits of the status byte, so it must not exceed 16.
inline Bytes MidiTrackEvents(const Midi& m, int number) {
  Bytes e;
  if (number == 1) {
    PutQuantity(e, 0);
    e.insert(e.end(), {0xFF, 0x51, 0x03});
    e.insert(e.end(),
             {static_cast<uint8_t>(m.tempo >> 16), static_cast<uint8_t>(m.tempo >> 8), static_cast<uint8_t>(m.tempo)});
    PutQuantity(e, 0);
    e.insert(e.end(), {0xFF, 0x58, 0x04, m.numerator, m.denominator_exponent, 24, 8});
  }
  if (number == 2) {
    PutQuantity(e, 0);
    e.insert(e.end(), {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});  // sysex: GM on
    if (m.tempo_in_second_track_too) {
      PutQuantity(e, 0);
      e.insert(e.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    }
  }
  PutQuantity(e, 0);
  e.insert(e.end(), {static_cast<uint8_t>(0x90 | (number - 1)), 60, 100});
  PutQuantity(e, 1536);
  e.insert(e.end(), {60, 0});  // running status: note-on at velocity 0
  PutQuantity(e, 0);
  e.insert(e.end(), {static_cast<uint8_t>(0xC0 | (number - 1)), 5});  // program change, one data byte
  uint32_t end = m.end_tick - (number == m.short_track ? 152 : 0);
  // The deltas add up to the end tick: 1536 has passed, so 49152 needs 47616 more, and a short
  // track ends at 49000. An end below 1536 would wrap around, the type being unsigned.
  PutQuantity(e, end - 1536);
  e.insert(e.end(), {0xFF, 0x2F, 0x00});
  return e;
}

inline Bytes MakeMidi(const Midi& m) {
  ByteWriter out;
  out.Text("MThd");
  out.U32Be(6);
  out.U16Be(1);
  out.U16Be(m.header_tracks);
  out.U16Be(m.division);
  for (int t = 1; t <= m.tracks; ++t) {
    Bytes events;
    if (t == 1 && m.first_track_events) {
      // The replacement supplies the whole track; no end-of-track event is added to it.
      m.first_track_events(events);
    } else {
      events = MidiTrackEvents(m, t);
    }
    out.Text("MTrk");
    // Taken from the events as built, so the chunk's length is right whatever the options change.
    out.U32Be(static_cast<uint32_t>(events.size()));
    out.Append(events);
  }
  return out.Take();
}

// ---- WAVE -------------------------------------------------------------------

struct Wave {
  uint16_t format_tag = 1;
  uint16_t channels = 1;
  uint32_t samples_per_second = 16000;
  uint16_t bits_per_sample = 16;
  uint32_t data_bytes = 20562;
  size_t trailing_bytes = 0;  // after the RIFF form
};

inline Bytes MakeWave(const Wave& w) {
  ByteWriter out;
  out.Text("RIFF");
  out.U32Le(0);
  out.Text("WAVE");
  out.Text("fmt ");
  out.U32Le(16);
  // Block align and byte rate follow from the options, so a changed format still agrees with
  // itself: 16-bit mono gives 2, and 16000 x 2 = 32000 bytes a second.
  auto block_align = static_cast<uint16_t>(w.channels * w.bits_per_sample / 8u);
  out.U16Le(w.format_tag);
  out.U16Le(w.channels);
  out.U32Le(w.samples_per_second);
  out.U32Le(w.samples_per_second * block_align);
  out.U16Le(block_align);
  out.U16Le(w.bits_per_sample);
  out.Text("LIST");  // an odd-sized chunk: its pad byte must be skipped
  out.U32Le(3);
  out.Text(std::string_view("ab\0\0", 4));
  out.Text("data");
  out.U32Le(w.data_bytes);
  for (uint32_t i = 0; i < w.data_bytes; ++i) out.U8(static_cast<uint8_t>(i * 13));
  Bytes bytes = out.Take();
  // Fills in the 0 written at the start, now that the size is known. It comes before the trailing
  // bytes, which so fall outside the form: 20618 bytes give 20610, with or without them.
  SetU32Le(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
  bytes.resize(bytes.size() + w.trailing_bytes, 0);
  return bytes;
}

// ---- icons: the group directory and its RT_ICON images ----------------------

struct IconImage {
  uint8_t size = 48;  // 0 means 256
  uint16_t bits_per_pixel = 32;
  bool doubled_height = true;  // DIB height counts the colour and the mask rows
  bool png = false;
  std::optional<uint32_t> group_bytes = std::nullopt;  // what the group says; default: the image's size
};

inline Bytes IconImageBytes(const IconImage& image) {
  if (image.png) {
    Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.resize(64, 0);
    return out;
  }
  int32_t size = image.size == 0 ? 256 : image.size;
  ByteWriter out;
  belvo::formats::WriteDibHeader(
      out, {.width = size, .height = image.doubled_height ? 2 * size : size, .bits_per_pixel = image.bits_per_pixel});
  size_t colour = belvo::formats::DibRowStride(size, image.bits_per_pixel) * static_cast<size_t>(size);
  // The mask has one bit a pixel and padded rows: 48 pixels need 6 bytes and take 8. It is written
  // even when doubled_height is false.
  size_t mask = belvo::formats::DibRowStride(size, 1) * static_cast<size_t>(size);
  for (size_t i = 0; i < colour + mask; ++i) out.U8(static_cast<uint8_t>(i));
  return out.Take();
}

// The images of RT_ICON 1, 2, ... and their group directory.
struct Icon {
  std::vector<Bytes> images;
  Bytes group;
};

inline Icon MakeIcon(const std::vector<IconImage>& images) {
  Icon icon;
  ByteWriter group;
  group.U16Le(0);
  group.U16Le(1);
  group.U16Le(static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    icon.images.push_back(IconImageBytes(images[i]));
    group.U8(images[i].size);
    group.U8(images[i].size);
    group.U8(0);
    group.U8(0);
    group.U16Le(1);
    group.U16Le(images[i].bits_per_pixel);
    // Falls back to the length of the image just built, so the image must be added before its
    // entry is written.
    group.U32Le(images[i].group_bytes.value_or(static_cast<uint32_t>(icon.images.back().size())));
    group.U16Le(static_cast<uint16_t>(i + 1));
  }
  icon.group = group.Take();
  return icon;
}

inline std::vector<IconImage> MainIconImages() { return {{.size = 48}, {.size = 32}, {.size = 16}}; }

}  // namespace fixtures
