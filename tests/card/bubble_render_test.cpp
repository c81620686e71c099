// RenderBubble with the real bubble picture: the trail pass, the text pass,
// the alpha repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "ResourceImages.h"
#include "display/headless/headless_display.h"

namespace {

// A snapshot of a 32-bit bitmap, its bytes in the order blue, green, red, alpha. At takes y from
// the top and turns it into the stored row: with a height of 362, y 361 is row 0. Both x and y
// must lie inside the picture.
struct Canvas {
  int width = 0, height = 0;
  std::vector<BYTE> pixels;  // a copy, bottom-up as stored
  const BYTE* At(int x, int y) const { return &pixels[(static_cast<size_t>(height - 1 - y) * width + x) * 4]; }
};

Canvas Copy(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  Canvas c{info.bmWidth, info.bmHeight, {}};
  const BYTE* bits = static_cast<const BYTE*>(info.bmBits);
  c.pixels.assign(bits, bits + 4u * c.width * c.height);
  return c;
}

// Returns a copy because the next RenderBubble overwrites the one shared canvas, and the tests
// compare several results.
Canvas Render(int step, const std::string& text, bool red = false) {
  RenderBubble(step, text.c_str(), red);
  return Copy(ImageBubbleCanvas);
}

bool Same(const BYTE* a, const BYTE* b) { return std::memcmp(a, b, 4) == 0; }
bool Clear(const BYTE* p) { return (p[0] | p[1] | p[2] | p[3]) == 0; }

// Rows y where the text changed the picture (the colour differs from the bubble's).
std::pair<int, int> PaintedRows(const Canvas& drawn, const Canvas& bubble) {
  int first = -1, last = -1;
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x)
      if (!Same(drawn.At(x, y), bubble.At(x, y))) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

// Pixels of ink: nearer the text colour than the nearly white bubble.
size_t CountInk(const Canvas& c, BYTE red, BYTE green, BYTE blue) {
  size_t n = 0;
  for (size_t i = 0; i < c.pixels.size(); i += 4) {
    // The two inks, (23, 35, 151) and (174, 0, 0), lie 151 + 35 + 151 = 337 apart, so with a limit
    // of 120 no pixel counts for both. A clear pixel is 209 or 174 away and does not count either.
    int distance = std::abs(c.pixels[i] - blue) + std::abs(c.pixels[i + 1] - green) + std::abs(c.pixels[i + 2] - red);
    n += distance < 120;
  }
  return n;
}

constexpr auto kPlain = ToCp1251(u8"@Еще разок? :)");
constexpr auto kLove = ToCp1251(u8"«конечно же, любовь! ...»");
constexpr auto kTall = ToCp1251(u8"раз\rдва\rтри\rчетыре\rпять\rшесть\rсемь\rвосемь\rдевять\rдесять");

// Loads the pictures once for the whole suite. The display is static because SetDisplay is given
// its address and the tests run after the setup returns; bubble_ is copied after LoadImages so
// that it holds the premultiplied pixels.
class BubbleRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static belvo::headless::HeadlessDisplay display({});
    belvo::SetDisplay(&display);
    LoadImages();
    bubble_ = new Canvas(Copy(ImageBubble));
  }
  static Canvas* bubble_;
};
Canvas* BubbleRender::bubble_ = nullptr;

TEST_F(BubbleRender, TrailStepsShowExactlyTheirCircles) {
  const Canvas& bubble = *bubble_;
  for (int step = 0; step <= 4; ++step) {
    Canvas c = Render(step, kPlain.bytes);  // a text changes nothing before step 5
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        bool inside = false;
        // Step n shows the first n rectangles; at step 0 the loop does not run, so the whole
        // canvas must be clear. PtInRect leaves out the right and bottom edges.
        for (int r = 0; r < step; ++r) inside = inside || PtInRect(&BubbleRects[r], POINT{x, y});
        const BYTE* p = c.At(x, y);
        ASSERT_TRUE(inside ? Same(p, bubble.At(x, y)) : Clear(p)) << "step " << step << " at " << x << "," << y;
      }
  }
  // Step 1 in the bottom row: x 324 is the circle's last column, 325 is outside.
  Canvas one = Render(1, "");
  EXPECT_TRUE(Same(one.At(324, 361), bubble.At(324, 361)));
  EXPECT_TRUE(Clear(one.At(325, 361)));
  EXPECT_GT(one.At(316, 361)[3], 0) << "the smallest circle reaches its rectangle's last row";
}

TEST_F(BubbleRender, FullStepWithoutTextIsTheBubbleItself) {
  // Leaves the canvas nearly empty first, so the match below proves that step 5 fills in the whole
  // picture again.
  Render(1, "");
  Canvas c = Render(5, "");
  EXPECT_EQ(c.pixels, bubble_->pixels);
}

TEST_F(BubbleRender, TextIsDrawnInItsColourAndKeepsTheBubblesAlpha) {
  struct Case {
    const char* text;
    bool marked_red;
    BYTE red, green, blue;
  };
  const Case cases[] = {
      {kPlain.bytes, false, 23, 35, 151},
      {kLove.bytes, true, 174, 0, 0},
      {kLove.bytes, false, 23, 35, 151},  // the letters of love alone colour nothing
      {kPlain.bytes, true, 174, 0, 0},
  };
  for (const Case& t : cases) {
    Canvas c = Render(5, t.text, t.marked_red);
    EXPECT_GT(CountInk(c, t.red, t.green, t.blue), 60u) << t.text;
    // The swapped colour is what a mix-up of the red and blue bytes would give. It also lies only
    // 23 + 35 + 23 = 81 from the other ink, within CountInk's 120, so text drawn in the wrong ink
    // fails here as well.
    EXPECT_EQ(CountInk(c, t.blue, t.green, t.red), 0u) << t.text << ": ink of the other colour";
    for (size_t i = 3; i < c.pixels.size(); i += 4)
      ASSERT_EQ(c.pixels[i], bubble_->pixels[i]) << "alpha at index " << i / 4;
    // Outside the text rectangle nothing changes.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (!PtInRect(&BubbleRects[4], POINT{x, y})) {
          ASSERT_TRUE(Same(c.At(x, y), bubble_->At(x, y)));
        }
  }
}

TEST_F(BubbleRender, OnlyTheFirstMarkIsDroppedAndTheCallersTextIsKept) {
  std::string marked = kPlain.bytes;
  Canvas with_mark = Render(5, marked);
  // Render passes this string's own buffer, so a mark removed or overwritten in place would show
  // here.
  EXPECT_EQ(marked[0], '@');
  Canvas without = Render(5, marked.substr(1));
  EXPECT_EQ(with_mark.pixels, without.pixels);
  Canvas doubled = Render(5, "@" + marked);
  EXPECT_NE(doubled.pixels, without.pixels) << "the second mark is drawn";
}

TEST_F(BubbleRender, RendersAreRepeatableAndForgetTheLastOne) {
  Canvas first = Render(5, kLove.bytes, true);
  // A taller text in the other colour, then a partial trail: leftovers from either would spoil the
  // comparison.
  Render(5, kTall.bytes);
  Render(3, "");
  EXPECT_EQ(Render(5, kLove.bytes, true).pixels, first.pixels);
}

TEST_F(BubbleRender, TextBlockIsCentredAndATallOneIsCutAtTheMovedRectangle) {
  auto [top, bottom] = PaintedRows(Render(5, kPlain.bytes), *bubble_);
  ASSERT_GE(top, 30);
  // First plus last row is twice the middle, so 8 lets the ink sit 4 rows off the rectangle's
  // centre at 110.
  EXPECT_LE(std::abs((top + bottom) - (30 + 190)), 8) << "rows " << top << ".." << bottom;

  // Ten lines are taller than 160 rows: the rectangle moves up by half the
  // excess (truncated) and the last rows are cut at its moved bottom.
  HDC memory = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-MulDiv(16, 96, 72), 0, 0, 0, FW_THIN, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, PROOF_QUALITY,
                           FF_SCRIPT, "Comic Sans MS");
  HGDIOBJ old = SelectObject(memory, font);
  RECT m = BubbleRects[4];
  int height = DrawTextA(memory, kTall.bytes, -1, &m, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  SelectObject(memory, old);
  DeleteObject(font);
  DeleteDC(memory);
  ASSERT_GT(height, 160);
  // A height of 201 gives -41 / 2 = -20, so the text area becomes rows 10 to 169.
  int shift = (160 - height) / 2;
  auto [tall_top, tall_bottom] = PaintedRows(Render(5, kTall.bytes), *bubble_);
  EXPECT_GE(tall_top, 30 + shift);
  EXPECT_LT(tall_bottom, 190 + shift);
  EXPECT_GT(tall_bottom, 190 + shift - 20) << "drawn down to the cut";
}

TEST_F(BubbleRender, FontFollowsTheScreensResolution) {
  auto [top96, bottom96] = PaintedRows(Render(5, kPlain.bytes), *bubble_);
  belvo::headless::HeadlessConfig config;
  config.dpi = 120;
  auto [top120, bottom120] = [&] {
    belvo::headless::HeadlessDisplay finer(config);
    belvo::DisplayInUse in_use(finer);
    return PaintedRows(Render(5, kPlain.bytes), *bubble_);
  }();
  // 16 points: 21 pixels at 96 dots per inch, 27 at 120.
  double ratio = double(bottom120 - top120 + 1) / double(bottom96 - top96 + 1);
  // 27 / 21 is about 1.29, so a font that ignored the resolution, with a ratio of 1, falls outside
  // the tolerance. The slack is there because painted rows are measured, not font heights.
  EXPECT_NEAR(ratio, 27.0 / 21.0, 0.15);
}

}  // namespace
