// Small asset files built in memory for the asset check tests: each builder makes
// a file that matches the catalogue by default, and its options break it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void put_u8(Bytes& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }

inline void put_u16le(Bytes& out, unsigned value) {
  put_u8(out, value & 0xFF);
  put_u8(out, value >> 8 & 0xFF);
}

inline void put_u32le(Bytes& out, std::uint32_t value) {
  put_u16le(out, value & 0xFFFF);
  put_u16le(out, value >> 16);
}

inline void put_u16be(Bytes& out, unsigned value) {
  put_u8(out, value >> 8 & 0xFF);
  put_u8(out, value & 0xFF);
}

inline void put_u32be(Bytes& out, std::uint32_t value) {
  put_u16be(out, value >> 16);
  put_u16be(out, value & 0xFFFF);
}

inline void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

inline void set_u32le(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void set_u32be(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// ---- BMP ------------------------------------------------------------------

struct Bmp {
  std::int32_t width = 223;
  std::int32_t height = 200;  // negative for top-down rows
  std::uint16_t bits_per_pixel = 32;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
  int colour_table_entries = 0;                           // written after the header
  int non_grey_entry = -1;                                // this entry gets a colour
  std::optional<std::size_t> pixel_bytes = std::nullopt;  // default: every row, padded
};

inline Bmp photomask_bmp() {
  return {.width = 500, .height = 436, .bits_per_pixel = 8, .colours_used = 256, .colour_table_entries = 256};
}

inline Bytes dib_header(std::int32_t width, std::int32_t height, unsigned bits_per_pixel, std::uint32_t compression = 0,
                        std::uint32_t colours_used = 0) {
  Bytes out;
  put_u32le(out, 40);
  put_u32le(out, static_cast<std::uint32_t>(width));
  put_u32le(out, static_cast<std::uint32_t>(height));
  put_u16le(out, 1);
  put_u16le(out, bits_per_pixel);
  put_u32le(out, compression);
  put_u32le(out, 0);  // image size
  put_u32le(out, 2835);
  put_u32le(out, 2835);
  put_u32le(out, colours_used);
  put_u32le(out, 0);  // important colours
  return out;
}

inline std::size_t row_stride(std::int64_t width, unsigned bits_per_pixel) {
  return static_cast<std::size_t>((width * bits_per_pixel + 31) / 32 * 4);
}

inline Bytes make_bmp(const Bmp& b) {
  Bytes dib = dib_header(b.width, b.height, b.bits_per_pixel, b.compression, b.colours_used);
  for (int i = 0; i < b.colour_table_entries; ++i) {
    unsigned grey = static_cast<unsigned>(i) & 0xFF;
    put_u8(dib, grey);
    put_u8(dib, i == b.non_grey_entry ? 0xFF - grey : grey);
    put_u8(dib, grey);
    put_u8(dib, 0);
  }
  std::size_t pixel_offset = 14 + dib.size();
  std::size_t full =
      row_stride(b.width, b.bits_per_pixel) * static_cast<std::size_t>(b.height < 0 ? -b.height : b.height);
  std::size_t pixels = b.pixel_bytes.value_or(full);
  for (std::size_t i = 0; i < pixels; ++i) put_u8(dib, (i * 7) & 0xFF);

  Bytes out;
  put_text(out, "BM");
  put_u32le(out, static_cast<std::uint32_t>(14 + dib.size()));
  put_u32le(out, 0);  // reserved
  put_u32le(out, static_cast<std::uint32_t>(pixel_offset));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

// ---- JPEG -----------------------------------------------------------------

struct Jpeg {
  bool jfif = true;
  std::uint16_t jfif_version = 0x0102;
  std::uint8_t frame_marker = 0xC0;
  std::uint8_t precision = 8;
  std::uint16_t width = 500;
  std::uint16_t height = 436;
  int components = 3;
  std::uint8_t first_sampling = 0x11;  // H << 4 | V of the first component
};

// Offset of the DQT marker in make_jpeg's output.
inline std::size_t jpeg_dqt_offset(const Jpeg& j) { return 2 + (j.jfif ? 18 : 0); }

inline Bytes make_jpeg(const Jpeg& j) {
  Bytes out{0xFF, 0xD8};
  if (j.jfif) {
    out.insert(out.end(), {0xFF, 0xE0});
    put_u16be(out, 16);
    put_text(out, std::string_view("JFIF\0", 5));
    put_u16be(out, j.jfif_version);
    out.insert(out.end(), {0x01, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00});
  }
  out.insert(out.end(), {0xFF, 0xDB});  // one quantisation table
  put_u16be(out, 67);
  put_u8(out, 0);
  for (int i = 0; i < 64; ++i) put_u8(out, 1 + i % 16);
  out.insert(out.end(), {0xFF, j.frame_marker});
  put_u16be(out, static_cast<unsigned>(8 + 3 * j.components));
  put_u8(out, j.precision);
  put_u16be(out, j.height);
  put_u16be(out, j.width);
  put_u8(out, static_cast<unsigned>(j.components));
  for (int c = 0; c < j.components; ++c) {
    put_u8(out, static_cast<unsigned>(c + 1));
    put_u8(out, c == 0 ? j.first_sampling : 0x11);
    put_u8(out, 0);
  }
  out.insert(out.end(), {0xFF, 0xDA});
  put_u16be(out, static_cast<unsigned>(6 + 2 * j.components));
  put_u8(out, static_cast<unsigned>(j.components));
  for (int c = 0; c < j.components; ++c) {
    put_u8(out, static_cast<unsigned>(c + 1));
    put_u8(out, 0x00);
  }
  out.insert(out.end(), {0x00, 0x3F, 0x00});
  // Entropy-coded data with a stuffed FF00 and a restart marker in it.
  out.insert(out.end(), {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0x78});
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// ---- Standard MIDI File ---------------------------------------------------

inline void put_vlq(Bytes& out, std::uint32_t value) {
  Bytes groups{static_cast<std::uint8_t>(value & 0x7F)};
  while (value >>= 7) groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  out.insert(out.end(), groups.begin(), groups.end());
}

struct Midi {
  std::uint16_t header_tracks = 7;
  int tracks = 7;
  std::uint16_t division = 1536;
  std::uint32_t tempo = 720409;
  bool tempo_in_second_track_too = false;
  std::uint8_t numerator = 4;
  std::uint8_t denominator_exponent = 2;
  std::uint32_t end_tick = 49152;
  int short_track = 0;  // this track (1-based) ends 152 ticks early
  // Replaces the events of track 1 when set.
  std::function<void(Bytes&)> first_track_events = nullptr;
};

inline Bytes midi_track_events(const Midi& m, int number) {
  Bytes e;
  if (number == 1) {
    put_vlq(e, 0);
    e.insert(e.end(), {0xFF, 0x51, 0x03});
    e.insert(e.end(), {static_cast<std::uint8_t>(m.tempo >> 16), static_cast<std::uint8_t>(m.tempo >> 8),
                       static_cast<std::uint8_t>(m.tempo)});
    put_vlq(e, 0);
    e.insert(e.end(), {0xFF, 0x58, 0x04, m.numerator, m.denominator_exponent, 24, 8});
  }
  if (number == 2) {
    put_vlq(e, 0);
    e.insert(e.end(), {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});  // sysex: GM on
    if (m.tempo_in_second_track_too) {
      put_vlq(e, 0);
      e.insert(e.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    }
  }
  put_vlq(e, 0);
  e.insert(e.end(), {static_cast<std::uint8_t>(0x90 | (number - 1)), 60, 100});
  put_vlq(e, 1536);
  e.insert(e.end(), {60, 0});  // running status: note-on at velocity 0
  put_vlq(e, 0);
  e.insert(e.end(), {static_cast<std::uint8_t>(0xC0 | (number - 1)), 5});  // program change, one data byte
  std::uint32_t end = m.end_tick - (number == m.short_track ? 152 : 0);
  put_vlq(e, end - 1536);
  e.insert(e.end(), {0xFF, 0x2F, 0x00});
  return e;
}

inline Bytes make_midi(const Midi& m) {
  Bytes out;
  put_text(out, "MThd");
  put_u32be(out, 6);
  put_u16be(out, 1);
  put_u16be(out, m.header_tracks);
  put_u16be(out, m.division);
  for (int t = 1; t <= m.tracks; ++t) {
    Bytes events;
    if (t == 1 && m.first_track_events) {
      m.first_track_events(events);
    } else {
      events = midi_track_events(m, t);
    }
    put_text(out, "MTrk");
    put_u32be(out, static_cast<std::uint32_t>(events.size()));
    out.insert(out.end(), events.begin(), events.end());
  }
  return out;
}

// Offset of the length field of the last MTrk chunk.
inline std::size_t last_track_length_offset(const Bytes& midi) {
  std::size_t last = 0;
  for (std::size_t at = 14; at + 8 <= midi.size();) {
    last = at + 4;
    std::uint32_t length = std::uint32_t{midi[at + 4]} << 24 | std::uint32_t{midi[at + 5]} << 16 |
                           std::uint32_t{midi[at + 6]} << 8 | midi[at + 7];
    at += 8 + length;
  }
  return last;
}

// ---- WAVE -----------------------------------------------------------------

struct Wave {
  std::uint16_t format_tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t samples_per_second = 16000;
  std::uint16_t bits_per_sample = 16;
  std::uint32_t data_bytes = 20562;
  std::optional<std::uint32_t> riff_size = std::nullopt;  // default: file size - 8
};

inline Bytes make_wave(const Wave& w) {
  Bytes out;
  put_text(out, "RIFF");
  put_u32le(out, 0);
  put_text(out, "WAVE");
  put_text(out, "fmt ");
  put_u32le(out, 16);
  unsigned block_align = w.channels * w.bits_per_sample / 8u;
  put_u16le(out, w.format_tag);
  put_u16le(out, w.channels);
  put_u32le(out, w.samples_per_second);
  put_u32le(out, w.samples_per_second * block_align);
  put_u16le(out, block_align);
  put_u16le(out, w.bits_per_sample);
  put_text(out, "LIST");  // an odd-sized chunk: its pad byte must be skipped
  put_u32le(out, 3);
  put_text(out, std::string_view("ab\0\0", 4));
  put_text(out, "data");
  put_u32le(out, w.data_bytes);
  for (std::uint32_t i = 0; i < w.data_bytes; ++i) put_u8(out, i * 13 & 0xFF);
  set_u32le(out, 4, w.riff_size.value_or(static_cast<std::uint32_t>(out.size() - 8)));
  return out;
}

inline std::size_t wave_data_length_offset() { return 12 + 24 + 12 + 4; }

// ---- ICO ------------------------------------------------------------------

struct IconImage {
  std::uint8_t size = 48;
  std::uint16_t bits_per_pixel = 32;
  bool doubled_height = true;  // DIB height counts the colour and the mask rows
  bool png = false;
  std::uint8_t colour_count = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 1;
  std::uint16_t directory_bit_count = 0xFFFF;  // 0xFFFF: same as bits_per_pixel
};

inline Bytes icon_image_bytes(const IconImage& image) {
  if (image.png) {
    Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.resize(64, 0);
    return out;
  }
  std::int32_t size = image.size == 0 ? 256 : image.size;
  Bytes out = dib_header(size, image.doubled_height ? 2 * size : size, image.bits_per_pixel);
  std::size_t colour = row_stride(size, image.bits_per_pixel) * static_cast<std::size_t>(size);
  std::size_t mask = row_stride(size, 1) * static_cast<std::size_t>(size);
  for (std::size_t i = 0; i < colour + mask; ++i) put_u8(out, i & 0xFF);
  return out;
}

inline Bytes make_ico(const std::vector<IconImage>& images) {
  Bytes out;
  put_u16le(out, 0);
  put_u16le(out, 1);
  put_u16le(out, static_cast<unsigned>(images.size()));
  std::vector<Bytes> data;
  std::size_t offset = 6 + 16 * images.size();
  for (const IconImage& image : images) {
    data.push_back(icon_image_bytes(image));
    put_u8(out, image.size);
    put_u8(out, image.size);
    put_u8(out, image.colour_count);
    put_u8(out, image.reserved);
    put_u16le(out, image.planes);
    put_u16le(out, image.directory_bit_count == 0xFFFF ? image.bits_per_pixel : image.directory_bit_count);
    put_u32le(out, static_cast<std::uint32_t>(data.back().size()));
    put_u32le(out, static_cast<std::uint32_t>(offset));
    offset += data.back().size();
  }
  for (const Bytes& d : data) out.insert(out.end(), d.begin(), d.end());
  return out;
}

inline std::vector<IconImage> main_icon_images() { return {{.size = 48}, {.size = 32}, {.size = 16}}; }

}  // namespace fixtures
