// The font files built into the program (the web build, which has no
// fontconfig): the bytes of each, as they are, for FreeType to open from
// memory. The build names the files (BELVO_EMBEDDED_FACES) and writes their
// table from embedded_faces.cpp.in.
#pragma once

#include <cstddef>
#include <span>

namespace belvo::gdi {

struct EmbeddedFace {
  const char* file_name;
  const unsigned char* bytes;
  size_t size;
};

std::span<const EmbeddedFace> EmbeddedFaces();

}  // namespace belvo::gdi
