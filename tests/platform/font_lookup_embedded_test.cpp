// The web build's font lookup among the faces built into the program
// (gdi32/font_lookup_embedded.cpp), here with the three Comfortaa files the
// web build carries: the desktop's rules, with weights compared on
// fontconfig's scale, so that it lands on the file fontconfig would.
#include <gtest/gtest.h>

#include <string>

#include "gdi32/embedded_faces.h"
#include "gdi32/font_lookup.h"

namespace {

using belvo::gdi::FaceWish;
using belvo::gdi::LookUpFontFile;

TEST(EmbeddedFontLookup, TakesTheFileFontconfigWouldOfTheBuiltInFaces) {
  struct Case {
    FaceWish wish;
    const char* file;
  };
  const Case cases[] = {
      {{"Comic Sans MS", 100, true}, "Comfortaa-Light.ttf"},  // the card's: missing, so the stand-in, thin
      {{"Comfortaa", 0, true}, "Comfortaa-Regular.ttf"},      // no weight: regular
      {{"comfortaa", 700, false}, "Comfortaa-Bold.ttf"},      // names without regard to case
      {{"Comfortaa", 360, true}, "Comfortaa-Light.ttf"},  // nearer Regular in OpenType's numbers, Light in fontconfig's
      {{"Comfortaa", 380, true}, "Comfortaa-Regular.ttf"},  // Book
      {{"Comfortaa", 600, true}, "Comfortaa-Bold.ttf"},
      {{"Klee One", 400, true}, "Comfortaa-Regular.ttf"},  // the other stand-in, not built in
      {{"", 900, true}, "Comfortaa-Bold.ttf"},             // any face: the nearest weight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wish.family + " at " + std::to_string(c.wish.weight));
    belvo::gdi::FontFile file = LookUpFontFile(c.wish);
    EXPECT_EQ(file.path, c.file);
    EXPECT_EQ(file.family, "Comfortaa");
  }
}

TEST(EmbeddedFontLookup, GivesTheBytesOfTheFileItNames) {
  belvo::gdi::FontFile file = LookUpFontFile({"Comfortaa", 700, true});
  ASSERT_TRUE(file.Found());
  bool named = false;
  for (const belvo::gdi::EmbeddedFace& face : belvo::gdi::EmbeddedFaces()) {
    if (file.path != face.file_name) continue;
    named = true;
    EXPECT_EQ(file.bytes, face.bytes);
    EXPECT_EQ(file.size, face.size);
  }
  EXPECT_TRUE(named);
  ASSERT_GE(file.size, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes), 4), std::string("\0\1\0\0", 4));  // TrueType
}

}  // namespace
