// Finding the font file for a requested face: with fontconfig on the
// desktop (font_lookup.cpp), among the faces built into the program on the
// web (font_lookup_embedded.cpp); the build picks one.
//
// The requested family is taken only when fontconfig really has it (its
// match carries that family name) and, for Cyrillic, when the match has the
// Russian alphabet. Otherwise a casual face that can stand in for a
// handwritten one is tried, Comfortaa and then Klee One, and last whatever
// fontconfig itself picks. Within a family the weight nearest the requested
// one is taken.
#pragma once

#include <cstddef>
#include <string>

namespace belvo::gdi {

struct FontFile {
  std::string path;  // empty: no font at all on this machine
  int index = 0;     // the face within the file
  std::string family;
  // A face built into the program: its bytes, which stay put for the whole
  // run; `path` then only names it.
  const unsigned char* bytes = nullptr;
  size_t size = 0;

  bool Found() const { return !path.empty(); }
};

struct FaceWish {
  std::string family;  // may be empty: any face
  int weight = 0;      // 100..900 as CreateFontA takes it; 0: regular
  bool cyrillic = false;
};

FontFile LookUpFontFile(const FaceWish& wish);

}  // namespace belvo::gdi
