/*
 * Opens FreeType faces at a size, and measures and draws text runs with them. SizedFace::Open
 * hands out shared faces from a process-wide map, sizing a new face before it is wrapped, because
 * the constructor reads the sized metrics. Measure and Render both go through Layout, which places
 * glyphs using cached advances and kerning, so drawn text matches its measured width. Coverage is
 * made by Rasterize only when a glyph is first drawn.
 */
#include "gdi32/font_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

namespace belvo::gdi {
namespace {

// One FreeType library for the process, kept until it ends.
FT_Library Library() {
  // Set up on the first call only; a failure is kept as null, and Open then refuses every request.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

using FaceKey = std::tuple<std::string, int, PixelHeight>;

// Open faces by file, index and size. Faces no font uses stay open while
// there are at most this many in all.
constexpr size_t kKeptFaces = 8;

std::map<FaceKey, std::shared_ptr<SizedFace>>& OpenFaces() {
  static auto* faces = new std::map<FaceKey, std::shared_ptr<SizedFace>>();  // lives until the process ends
  return *faces;
}

// FreeType's 26.6 values count 1/64 pixel, so adding 32 rounds to the nearest pixel: 95 gives 1,
// 96 (one and a half) gives 2.
int RoundToPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

bool SetHeight(FT_Face face, PixelHeight height) {
  if (FT_IS_SCALABLE(face)) {
    if (!height.is_cell) return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height.pixels)) == 0;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;  // ascender minus descender
    request.height = static_cast<FT_Long>(height.pixels) * 64;
    return FT_Request_Size(face, &request) == 0;
  }
  // A bitmap-only face: the strike nearest in height.
  int best = -1;
  // On a tie the earlier strike stays: for 15 pixels, strikes of 13 and then 17 give 13. With no
  // strikes `best` remains -1 and sizing fails.
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    if (best < 0 || std::abs(face->available_sizes[i].height - height.pixels) <
                        std::abs(face->available_sizes[best].height - height.pixels)) {
      best = i;
    }
  }
  return best >= 0 && FT_Select_Size(face, best) == 0;
}

}  // namespace

std::shared_ptr<SizedFace> SizedFace::Open(const FontFile& file, PixelHeight height) {
  if (!file.Found() || height.pixels <= 0 || Library() == nullptr) return nullptr;
  auto& faces = OpenFaces();
  FaceKey key{file.path, file.index, height};
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  // A use count of 1 means only the map holds the face. Faces still in use are kept, so the map
  // can grow past the limit.
  if (faces.size() >= kKeptFaces) std::erase_if(faces, [](const auto& entry) { return entry.second.use_count() == 1; });

  FT_Face face = nullptr;
  // FreeType reads an in-memory font in place without copying it, so `file.bytes` must outlive the
  // face.
  const FT_Error opened = file.bytes != nullptr ? FT_New_Memory_Face(Library(), file.bytes,
                                                                     static_cast<FT_Long>(file.size), file.index, &face)
                                                : FT_New_Face(Library(), file.path.c_str(), file.index, &face);
  if (opened != 0) return nullptr;
  if (!SetHeight(face, height)) {
    // No SizedFace owns the face yet, so it has to be released by hand here.
    FT_Done_Face(face);
    return nullptr;
  }
  std::shared_ptr<SizedFace> sized(new SizedFace(face));
  faces[key] = sized;
  return sized;
}

SizedFace::SizedFace(FT_Face face)
    // Outlines even where the face has bitmaps, so every glyph is smooth.
    : face_(face), load_flags_(FT_LOAD_TARGET_NORMAL | (FT_IS_SCALABLE(face) ? FT_LOAD_NO_BITMAP : 0)) {
  ascent_ = RoundToPixels(face->size->metrics.ascender);
  // FreeType gives the descender as negative below the baseline; negated, it becomes a positive
  // depth.
  descent_ = RoundToPixels(-face->size->metrics.descender);
  has_kerning_ = FT_HAS_KERNING(face);
}

SizedFace::~SizedFace() { FT_Done_Face(face_); }

SizedFace::Glyph& SizedFace::GlyphFor(char32_t character) {
  if (character == 0x00A0) character = U' ';  // a no-break space looks like a space
  // References to the map's entries survive later insertions, so callers may hold the returned
  // glyph while others are added.
  auto [it, added] = glyphs_.try_emplace(character);
  if (added) {
    Glyph& glyph = it->second;
    glyph.index = FT_Get_Char_Index(face_, character);
    if (FT_Load_Glyph(face_, glyph.index, load_flags_) == 0) glyph.advance = face_->glyph->advance.x;
  }
  return it->second;
}

// Walks the run with the pen in 1/64 pixel and returns its end position. Rounding is left to the
// callers so errors don't add up: three advances of 474 make 1422, which rounds to 22 pixels,
// where rounding each first would give 21.
template <typename OnGlyph>
long SizedFace::Layout(std::u32string_view run, OnGlyph on_glyph) {
  FT_Pos pen = 0;
  unsigned previous = 0;
  for (char32_t character : run) {
    Glyph& glyph = GlyphFor(character);
    // Index 0 is the missing glyph, which is never kerned; `previous` is also 0 before the first
    // character.
    if (previous != 0 && glyph.index != 0 && has_kerning_) pen += Kerning(previous, glyph.index);
    on_glyph(glyph, pen);
    pen += glyph.advance;
    previous = glyph.index;
  }
  return pen;
}

long SizedFace::Kerning(unsigned left, unsigned right) {
  // The left index fills the high 32 bits, so a pair and its reverse have separate entries. The 0
  // stored first remains if the lookup fails, and it is not tried again.
  auto [it, added] = kerning_.try_emplace(uint64_t{left} << 32 | right, 0);
  if (added) {
    FT_Vector kerning{};
    if (FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &kerning) == 0) it->second = kerning.x;
  }
  return it->second;
}

int SizedFace::Measure(std::u32string_view run) {
  return RoundToPixels(Layout(run, [](const Glyph&, FT_Pos) {}));
}

void SizedFace::Render(std::u32string_view run, int x, int baseline,
                       const std::function<void(const GlyphCoverage&)>& paint) {
  GlyphCoverage placed;
  Layout(run, [&](Glyph& glyph, FT_Pos pen) {
    if (!Rasterize(glyph)) return;
    // The cached shape is moved to the pen, not copied.
    placed.coverage.swap(glyph.shape.coverage);
    placed.left = x + RoundToPixels(pen) + glyph.shape.left;
    // The shape's top counts upwards from the baseline while rows count down: baseline 20 and top
    // 12 start at row 8.
    placed.top = baseline - glyph.shape.top;
    placed.width = glyph.shape.width;
    placed.height = glyph.shape.height;
    paint(placed);
    // Gives the pixels back to the cache; without this the glyph would be marked drawable but have
    // no coverage next time. `paint` must therefore copy whatever it wants to keep.
    placed.coverage.swap(glyph.shape.coverage);
  });
}

// The glyph's coverage at the pen's origin, rendered on first use.
bool SizedFace::Rasterize(Glyph& glyph) {
  if (glyph.rendered) return glyph.drawable;
  // Set before the attempt, so a glyph that fails or has no pixels, such as a space, is not loaded
  // again on each draw.
  glyph.rendered = true;
  if (FT_Load_Glyph(face_, glyph.index, load_flags_ | FT_LOAD_RENDER) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // At least two grey levels are required because the scaling below divides by `num_grays - 1`.
  bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1;
  if ((!grey && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) || bitmap.width == 0 || bitmap.rows == 0) return false;

  GlyphCoverage& out = glyph.shape;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
  int pitch = std::abs(bitmap.pitch);
  for (int row = 0; row < out.height; ++row) {
    // A negative pitch stores the bottom row first.
    int stored_row = bitmap.pitch >= 0 ? row : out.height - 1 - row;
    const unsigned char* in = bitmap.buffer + static_cast<size_t>(stored_row) * pitch;
    uint8_t* to = &out.coverage[static_cast<size_t>(row) * out.width];
    for (int column = 0; column < out.width; ++column) {
      if (grey) {
        // Stretches the levels to 0..255: with 5 levels, a value of 2 becomes 2 * 255 / 4 = 127.
        to[column] = static_cast<uint8_t>(in[column] * 255 / (bitmap.num_grays - 1));
      } else {
        // Eight pixels to a byte, the leftmost in the high bit: column 10 is byte 1, shifted right
        // by 5.
        to[column] = (in[column >> 3] >> (7 - (column & 7))) & 1 ? 255 : 0;
      }
    }
  }
  glyph.drawable = true;
  return true;
}

}  // namespace belvo::gdi
