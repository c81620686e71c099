// The card's texts are written in the source as UTF-8 and stored as the
// single-byte code page 1251 that the text drawing takes, converted while
// compiling: a character outside the code page stops the build.
#pragma once

#include <cstddef>

template <size_t N>
struct Cp1251Text {
  char bytes[N] = {};  // zero-terminated; never longer than the UTF-8 form
  size_t length = 0;
};

namespace cp1251 {

consteval char FromCodePoint(unsigned code) {
  if (code < 0x80) return static_cast<char>(code);
  if (code >= 0x0410 && code <= 0x044F) return static_cast<char>(0xC0 + (code - 0x0410));  // А..я
  switch (code) {
    case 0x0401:
      return static_cast<char>(0xA8);  // Ё
    case 0x0451:
      return static_cast<char>(0xB8);  // ё
    case 0x00A0:
      return static_cast<char>(0xA0);  // no-break space
    case 0x00AB:
      return static_cast<char>(0xAB);  // «
    case 0x00BB:
      return static_cast<char>(0xBB);  // »
    case 0x2013:
      return static_cast<char>(0x96);  // en dash
    case 0x2014:
      return static_cast<char>(0x97);  // em dash
    case 0x2026:
      return static_cast<char>(0x85);  // ellipsis
    default:
      throw "character outside code page 1251";
  }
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
