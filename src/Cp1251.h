// The card's texts come as UTF-8 (res/texts.txt, through the header that the
// build makes of it) and are stored as the single-byte code page 1251 that
// the text drawing takes, converted while compiling: a character outside the
// code page stops the build.
#pragma once

#include <cstddef>

template <size_t N>
struct Cp1251Text {
  char bytes[N] = {};  // zero-terminated; never longer than the UTF-8 form
  size_t length = 0;
};

namespace cp1251 {

// Bytes 0x80..0xBF: Serbian, Macedonian, Ukrainian and Belarusian letters,
// Ё and ё, and typographic signs; 0x98 is unassigned. 0x00..0x7F is ASCII
// and 0xC0..0xFF is А..я in alphabetical order.
inline constexpr char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

consteval char FromCodePoint(unsigned code) {
  if (code < 0x80) return static_cast<char>(code);
  if (code >= 0x0410 && code <= 0x044F) return static_cast<char>(0xC0 + (code - 0x0410));  // А..я
  for (unsigned i = 0; i < 64; ++i) {
    if (kUpperHalf[i] != 0 && kUpperHalf[i] == code) return static_cast<char>(0x80 + i);
  }
  throw "character outside code page 1251";
}

}  // namespace cp1251

template <size_t N>
consteval Cp1251Text<N> ToCp1251(const char8_t (&utf8)[N]) {
  Cp1251Text<N> text;
  size_t i = 0;
  while (i + 1 < N) {
    unsigned lead = utf8[i];
    unsigned code = 0;
    size_t extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else {
      throw "not a character of the Basic Multilingual Plane";
    }
    for (size_t k = 1; k <= extra; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    text.bytes[text.length++] = cp1251::FromCodePoint(code);
    i += extra + 1;
  }
  return text;
}
