// DrawTextA (user32 exports it, over gdi32's fonts): code page 1251 text, wrapped and centred, anti-aliased into
// the 32-bit bitmap of a memory context.
//
// Measuring (DT_CALCRECT) and drawing lay lines out the same way, so the
// height one reports is the height the other fills.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gdi32/code_page_1251.h"
#include "gdi32/fonts.h"
#include "gdi32/gdi_objects.h"
#include "gdi32/line_breaking.h"
#include "win32.h"

namespace belvo::gdi {
namespace {

struct Layout {
  std::vector<TextLine> lines;
  int line_height = 0;
  int widest = 0;

  int height() const { return static_cast<int>(lines.size()) * line_height; }
};

Layout LayOut(SizedFace& face, std::u32string_view text, const RECT& rect, UINT format) {
  Layout layout;
  layout.line_height = face.line_height();
  layout.lines = BreakLines(text, rect.right - rect.left, (format & DT_WORDBREAK) != 0,
                            [&face](std::u32string_view run) { return face.Measure(run); });
  for (const TextLine& line : layout.lines) layout.widest = std::max(layout.widest, line.width);
  return layout;
}

struct Area {
  int left, top, right, bottom;  // right and bottom excluded
};

// Mixes the text colour into each pixel a glyph covers, by how much it
// covers it. GDI knows nothing of alpha: a pixel it paints gets 0 there.
// Full cover is the text colour itself, which the mix would also give.
void Paint(Bitmap& bitmap, const Area& clip, const GlyphCoverage& glyph, COLORREF colour) {
  const int text[3] = {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                       static_cast<int>(colour & 0xFF)};  // blue, green, red: the bitmap's byte order
  int top = std::max(clip.top, glyph.top);
  int bottom = std::min(clip.bottom, glyph.top + glyph.height);
  int left = std::max(clip.left, glyph.left);
  int right = std::min(clip.right, glyph.left + glyph.width);
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) {
    const uint8_t* cover =
        glyph.coverage.data() + static_cast<size_t>(y - glyph.top) * glyph.width + (left - glyph.left);
    uint8_t* pixel = bitmap.Row(y) + static_cast<size_t>(left) * 4;
    for (int x = left; x < right; ++x, ++cover, pixel += 4) {
      int amount = *cover;
      if (amount == 0) continue;
      if (amount == 255) {
        for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(text[c]);
      } else {
        for (int c = 0; c < 3; ++c)
          pixel[c] = static_cast<uint8_t>((text[c] * amount + pixel[c] * (255 - amount) + 127) / 255);
      }
      pixel[3] = 0;
    }
  }
}

void Draw(const DeviceContext& context, Bitmap& bitmap, SizedFace& face, std::u32string_view text, const Layout& layout,
          const RECT& rect, UINT format) {
  Area clip{std::max(0, static_cast<int>(rect.left)), std::max(0, static_cast<int>(rect.top)),
            std::min(bitmap.width, static_cast<int>(rect.right)),
            std::min(bitmap.height, static_cast<int>(rect.bottom))};
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  int rect_width = rect.right - rect.left;
  int top = rect.top;
  for (const TextLine& line : layout.lines) {
    if (top >= clip.bottom) break;
    int x = rect.left;
    if (format & DT_CENTER) x += (rect_width - line.width) / 2;
    face.Render(text.substr(line.begin, line.end - line.begin), x, top + face.ascent(),
                [&](const GlyphCoverage& glyph) { Paint(bitmap, clip, glyph, context.text_colour); });
    top += layout.line_height;
  }
}

}  // namespace
}  // namespace belvo::gdi

extern "C" int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  using namespace belvo::gdi;
  DeviceContext* context = Find<DeviceContext>(dc);
  if (context == nullptr || text == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Font* font = Find<Font>(context->font);
  if (font == nullptr) font = Find<Font>(DefaultFont());
  SizedFace* face = font->Face();
  std::u32string characters =
      DecodeCp1251(std::string_view(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length)));

  Layout layout;
  if (face != nullptr) layout = LayOut(*face, characters, *rect, format);
  if (format & DT_CALCRECT) {
    int width = rect->right - rect->left;
    if (!(format & DT_WORDBREAK) || layout.widest > width) width = layout.widest;
    rect->right = rect->left + width;
    rect->bottom = rect->top + layout.height();
    return layout.height();
  }
  Bitmap* bitmap = SelectedBitmap(dc);
  if (face != nullptr && bitmap != nullptr && bitmap->bits_per_pixel == 32) {
    Draw(*context, *bitmap, *face, characters, layout, *rect, format);
  }
  return layout.height();
}
