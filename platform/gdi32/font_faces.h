// FreeType faces at a pixel size: metrics, run widths and glyph coverage.
//
// Faces are opened once per file and size and shared by every font that
// asks for them. A few stay open after the last font lets go, since a card
// creates and deletes the same font for every bubble; each keeps its glyphs
// rasterized, so a text is drawn from memory after its first time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gdi32/font_lookup.h"

struct FT_FaceRec_;

namespace belvo::gdi {

// How tall a font is asked to be.
struct PixelHeight {
  int pixels = 16;
  bool is_cell = false;  // `pixels` is ascent plus descent rather than the em

  auto operator<=>(const PixelHeight&) const = default;
};

// One glyph's anti-aliased coverage where it lands: width x height bytes,
// rows from the top, 0 (not touched) to 255 (fully covered).
struct GlyphCoverage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

class SizedFace {
 public:
  // nullptr when the file cannot be opened or sized.
  static std::shared_ptr<SizedFace> Open(const FontFile& file, PixelHeight height);
  ~SizedFace();
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  // In whole pixels, above and below the baseline.
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int line_height() const { return ascent_ + descent_; }

  // The glyph advances of the run with the face's kerning between them.
  int Measure(std::u32string_view run);
  // Renders the run with its pen starting at `x` on the baseline `y`; each
  // glyph's coverage goes to `paint`. Glyphs sit where Measure counts them.
  void Render(std::u32string_view run, int x, int baseline, const std::function<void(const GlyphCoverage&)>& paint);

 private:
  struct Glyph {
    unsigned index = 0;
    long advance = 0;  // 1/64 pixel
    // The rendered coverage, made the first time the glyph is drawn; its
    // left and top are relative to the pen on the baseline.
    bool rendered = false;
    bool drawable = false;
    GlyphCoverage shape;
  };

  explicit SizedFace(FT_FaceRec_* face);
  Glyph& GlyphFor(char32_t character);
  template <typename OnGlyph>
  long Layout(std::u32string_view run, OnGlyph on_glyph);
  long Kerning(unsigned left, unsigned right);
  bool Rasterize(Glyph& glyph);

  FT_FaceRec_* face_;
  int load_flags_;
  int ascent_ = 0;
  int descent_ = 0;
  bool has_kerning_ = false;
  // Glyphs and kerning pairs are worked out once per face and size.
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::unordered_map<uint64_t, long> kerning_;
};

}  // namespace belvo::gdi
