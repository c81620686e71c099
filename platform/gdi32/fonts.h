// Fonts: the GDI objects CreateFontA makes.
//
// The face is looked up and its file opened when the font first measures
// or draws, so the contexts made at start-up (each starts with the stock
// font) cost no font configuration before the first frame. A font for which
// no face exists still is a font: it measures nothing and draws nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gdi32/font_faces.h"
#include "gdi32/font_lookup.h"
#include "gdi32/gdi_objects.h"

namespace belvo::gdi {

// What CreateFontA was asked for. Only the height, weight, character set and
// face decide the look; the rest is kept as given.
struct LogicalFont {
  int height = 0;  // < 0: em height; > 0: cell height; 0: the default
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = 0;
  DWORD italic = 0;
  DWORD underline = 0;
  DWORD strike_out = 0;
  DWORD char_set = 0;
  DWORD out_precision = 0;
  DWORD clip_precision = 0;
  DWORD quality = 0;
  DWORD pitch_and_family = 0;
  std::string face;
};

struct Font : GdiObject {
  LogicalFont request;
  // The file the face comes from, once looked up; an empty FontFile when the
  // machine has no font at all.
  std::optional<FontFile> file;

  const FontFile& File();
  // The face at this font's size; nullptr when there is none.
  SizedFace* Face();

 private:
  bool opened_ = false;
  std::shared_ptr<SizedFace> face_;
};

// The pixel height a logical font asks for.
PixelHeight HeightOf(const LogicalFont& request);

std::unique_ptr<Font> MakeFont(const LogicalFont& request);

// The stock font a new memory context starts with: Comfortaa, 16 pixels to the em.
HGDIOBJ DefaultFont();

}  // namespace belvo::gdi
