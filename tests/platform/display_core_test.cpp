// The pieces every real display shares, which need no display: shapes from
// alpha, pixels for a window, the store of kept pictures, the scaled
// picture, and the base of the displays on the real clock (its clock, its
// wake-up, its window list).
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "display/common/polling_display.h"
#include "display/common/recent_pictures.h"
#include "display/common/scaling.h"
#include "display/common/shape_regions.h"
#include "display/common/window_list.h"
#include "display/common/window_pixels.h"

namespace belvo {
namespace {

// --- shapes -----------------------------------------------------------------

struct RegionCase {
  const char* name;
  int width;
  int height;
  std::vector<uint8_t> alpha;
  uint8_t threshold;
  std::vector<ShapeRect> expected;
};

// The case's name in test listings, not its bytes.
void PrintTo(const RegionCase& c, std::ostream* out) { *out << c.name; }

class KeptRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(KeptRegionTest, KeepsThePixelsAtTheThreshold) {
  const RegionCase& c = GetParam();
  EXPECT_EQ(KeptRegion(c.alpha.data(), c.width, c.height, c.threshold), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, KeptRegionTest,
    ::testing::Values(RegionCase{"Empty", 0, 0, {}, 1, {}},
                      RegionCase{"AllTransparent", 3, 2, {0, 0, 0, 0, 0, 0}, 1, {}},
                      RegionCase{"OneBlock", 3, 2, {9, 9, 9, 9, 9, 9}, 1, {{0, 0, 3, 2}}},
                      RegionCase{"TwoRunsInARow", 5, 1, {1, 0, 0, 7, 7}, 1, {{0, 0, 1, 1}, {3, 0, 2, 1}}},
                      RegionCase{"EqualRowsMergeDifferentOnesSplit",
                                 3,
                                 4,
                                 {0, 5, 0,  //
                                  0, 5, 0,  //
                                  5, 5, 5,  //
                                  0, 5, 0},
                                 1,
                                 {{1, 0, 1, 2}, {0, 2, 3, 1}, {1, 3, 1, 1}}},
                      RegionCase{"ThresholdIsKept", 4, 1, {127, 128, 200, 0}, 128, {{1, 0, 2, 1}}},
                      RegionCase{"ZeroIsNeverKept", 2, 1, {0, 1}, 0, {{1, 0, 1, 1}}},
                      RegionCase{"GapsBetweenBands", 1, 3, {3, 0, 3}, 1, {{0, 0, 1, 1}, {0, 2, 1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Any 8 x 8 square of one alpha keeps the share the alpha says, to the
// nearest of its 64 places, wherever the square starts; a higher alpha keeps
// every place a lower one keeps (a fade only takes pixels away); up to half
// cover no two kept pixels touch side by side, so a soft edge reads as a
// fine grain rather than clumps.
TEST(DitherTest, KeepsTheAlphasShareEvenlyAndNested) {
  for (int a = 0; a < 256; ++a) {
    for (auto [left, top] : {std::pair{0, 0}, {3, 5}, {13, 2}}) {
      int kept = 0;
      for (int y = top; y < top + kDitherSide; ++y)
        for (int x = left; x < left + kDitherSide; ++x) kept += DitherKeeps(static_cast<uint8_t>(a), x, y);
      EXPECT_LE(std::abs(kept - 64.0 * a / 255), 0.5) << "alpha " << a << " from " << left << "," << top;
    }
    for (int y = 0; y < kDitherSide; ++y)
      for (int x = 0; x < kDitherSide; ++x) {
        bool here = DitherKeeps(static_cast<uint8_t>(a), x, y);
        if (a < 255) {
          EXPECT_LE(here, DitherKeeps(static_cast<uint8_t>(a + 1), x, y)) << a << " at " << x << "," << y;
        }
        if (a <= 128 && here) {
          EXPECT_FALSE(DitherKeeps(static_cast<uint8_t>(a), x + 1, y)) << a << " at " << x << "," << y;
          EXPECT_FALSE(DitherKeeps(static_cast<uint8_t>(a), x, y + 1)) << a << " at " << x << "," << y;
        }
      }
  }
}

// The bitmap holds exactly the pixels the dither keeps, least significant
// bit first, each row padded with nothing kept; a plain opaque block keeps
// every pixel and a transparent one none.
TEST(DitherTest, TheBitmapIsTheKeptPixels) {
  const int width = 37, height = 23;
  std::vector<uint8_t> alpha(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) alpha[y * width + x] = static_cast<uint8_t>(std::min(255, x * 7 + y * 3));
  ShapeBits shape = DitheredBits(alpha.data(), width, height);
  ASSERT_EQ(shape.bits.size(), 5u * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(shape.Kept(x, y), DitherKeeps(alpha[y * width + x], x, y)) << x << "," << y;
    EXPECT_EQ(shape.bits[y * 5 + 4] >> (width % 8), 0) << "row " << y << " past its end";
  }
  EXPECT_TRUE(shape.KeepsAny());
  const std::vector<uint8_t> opaque(6, 255), clear(6, 0);
  EXPECT_EQ(DitheredBits(opaque.data(), 3, 2).bits, (std::vector<uint8_t>{0x07, 0x07}));
  EXPECT_FALSE(DitheredBits(clear.data(), 3, 2).KeepsAny());
  EXPECT_TRUE(DitheredBits(clear.data(), 0, 0).bits.empty());
}

// --- pixels -----------------------------------------------------------------

// Premultiplied B, G, R, A for one pixel.
PushedPicture OnePixel(const std::vector<uint8_t>& bgra, uint8_t constant) {
  return PushedPicture{1, 1, bgra.data(), constant};
}

TEST(WindowPixelsTest, BlendedKeepsPremultipliedChannelsScaledByTheConstantAlpha) {
  std::vector<uint8_t> pixel = {0x20, 0x40, 0x80, 0x80};
  WindowPixels full = ToWindowPixels(OnePixel(pixel, 255), Look::kBlended, ChannelMasks{});
  EXPECT_EQ(full.pixels[0], 0x80804020u);
  EXPECT_EQ(full.alpha[0], 0x80);
  WindowPixels half = ToWindowPixels(OnePixel(pixel, 128), Look::kBlended, ChannelMasks{});
  EXPECT_EQ(half.pixels[0], 0x40402010u);
  EXPECT_EQ(half.alpha[0], 0x40);
  WindowPixels none = ToWindowPixels(OnePixel(pixel, 0), Look::kBlended, ChannelMasks{});
  EXPECT_EQ(none.pixels[0], 0u);
  EXPECT_EQ(none.alpha[0], 0);
}

TEST(WindowPixelsTest, CutOutShowsFullColoursOpaque) {
  std::vector<uint8_t> pixel = {0x20, 0x40, 0x80, 0x80};  // straight: 0x40, 0x80, 0xFF
  WindowPixels cut = ToWindowPixels(OnePixel(pixel, 255), Look::kCutOut, ChannelMasks{});
  EXPECT_EQ(cut.pixels[0], 0xFFFF8040u);
  EXPECT_EQ(cut.alpha[0], 0x80);
  // The constant alpha decides what the shape keeps, not the colour.
  WindowPixels faded = ToWindowPixels(OnePixel(pixel, 128), Look::kCutOut, ChannelMasks{});
  EXPECT_EQ(faded.pixels[0], 0xFFFF8040u);
  EXPECT_EQ(faded.alpha[0], 0x40);
}

// Every channel value under every alpha, against the division it stands for.
TEST(WindowPixelsTest, CutOutTakesEveryPremultipliedValueBackToFullStrength) {
  std::vector<uint8_t> picture;
  for (int a = 0; a < 256; ++a)
    for (int value = 0; value < 256; ++value)
      picture.insert(picture.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(255 - value),
                                     static_cast<uint8_t>(value), static_cast<uint8_t>(a)});
  WindowPixels cut = ToWindowPixels(PushedPicture{256, 256, picture.data(), 255}, Look::kCutOut, ChannelMasks{});
  auto straight = [](int value, int a) { return a == 0 ? value : std::min(255, (value * 255 + a / 2) / a); };
  for (int a = 0; a < 256; ++a) {
    for (int value = 0; value < 256; ++value) {
      const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(straight(value, a)) << 16 |
                                static_cast<uint32_t>(straight(255 - value, a)) << 8 |
                                static_cast<uint32_t>(straight(value, a));
      ASSERT_EQ(cut.pixels[static_cast<size_t>(a) * 256 + value], expected) << "value " << value << ", alpha " << a;
    }
  }
}

TEST(WindowPixelsTest, ChannelsGoWhereTheVisualKeepsThem) {
  std::vector<uint8_t> pixel = {0x11, 0x22, 0x33, 0xFF};
  ChannelMasks bgr{0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u};
  EXPECT_EQ(ToWindowPixels(OnePixel(pixel, 255), Look::kBlended, bgr).pixels[0], 0xFF112233u);
  ChannelMasks no_alpha{0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
  EXPECT_EQ(ToWindowPixels(OnePixel(pixel, 255), Look::kCutOut, no_alpha).pixels[0], 0x00332211u);
  ChannelMasks rgb565{0xF800u, 0x07E0u, 0x001Fu, 0};
  std::vector<uint8_t> white = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ToWindowPixels(OnePixel(white, 255), Look::kCutOut, rgb565).pixels[0], 0xFFFFu);
  // Narrow channels keep the value's top bits, wide ones get it shifted up.
  EXPECT_EQ(ToWindowPixels(OnePixel(pixel, 255), Look::kCutOut, rgb565).pixels[0], 0x3102u);
  ChannelMasks deep{0x3FF00000u, 0x000FFC00u, 0x000003FFu, 0xC0000000u};
  EXPECT_EQ(ToWindowPixels(OnePixel(pixel, 255), Look::kBlended, deep).pixels[0], 0xCCC22044u);
}

TEST(WindowPixelsTest, RowsStayTopDown) {
  std::vector<uint8_t> two = {0, 0, 0, 0, /* second row */ 0, 0, 0xFF, 0xFF};
  WindowPixels out = ToWindowPixels(PushedPicture{1, 2, two.data(), 255}, Look::kBlended, ChannelMasks{});
  ASSERT_EQ(out.pixels.size(), 2u);
  EXPECT_EQ(out.pixels[0], 0u);
  EXPECT_EQ(out.pixels[1], 0xFFFF0000u);
  EXPECT_EQ(out.alpha, (std::vector<uint8_t>{0, 0xFF}));
}

// Every way through the conversion (the pushed words as they are, a constant
// alpha, another layout, cut out) puts each pixel of a picture wider and
// taller than one where it alone would go.
TEST(WindowPixelsTest, EachPixelOfEveryRowLandsInItsPlace) {
  const int width = 3, height = 2;
  std::vector<uint8_t> bytes(width * height * 4);
  for (int i = 0; i < width * height; ++i) {
    auto a = static_cast<uint8_t>(40 * i + 30);
    bytes[i * 4] = static_cast<uint8_t>(a / 3);
    bytes[i * 4 + 1] = static_cast<uint8_t>(a / 2);
    bytes[i * 4 + 2] = bytes[i * 4 + 3] = a;
  }
  ChannelMasks bgr{0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u};
  struct Way {
    Look look;
    uint8_t constant;
    ChannelMasks masks;
  };
  for (const Way& way : {Way{Look::kBlended, 255, ChannelMasks{}}, Way{Look::kBlended, 100, ChannelMasks{}},
                         Way{Look::kBlended, 255, bgr}, Way{Look::kCutOut, 200, ChannelMasks{}}}) {
    WindowPixels all = ToWindowPixels(PushedPicture{width, height, bytes.data(), way.constant}, way.look, way.masks);
    ASSERT_EQ(all.pixels.size(), size_t{width * height});
    for (int i = 0; i < width * height; ++i) {
      std::vector<uint8_t> alone(bytes.begin() + i * 4, bytes.begin() + i * 4 + 4);
      WindowPixels one = ToWindowPixels(OnePixel(alone, way.constant), way.look, way.masks);
      EXPECT_EQ(all.pixels[i], one.pixels[0]) << "pixel " << i << ", constant " << int{way.constant};
      EXPECT_EQ(all.alpha[i], one.alpha[0]) << "pixel " << i << ", constant " << int{way.constant};
    }
  }
}

// --- kept pictures ------------------------------------------------------------

struct Picture {
  std::vector<uint8_t> bytes;
  int width;
  int height;
  uint8_t constant_alpha = 255;
  PushedPicture Pushed() const { return PushedPicture{width, height, bytes.data(), constant_alpha}; }
};

Picture Filled(int width, int height, uint8_t value) {
  return Picture{std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, value), width, height};
}

struct RecentPicturesTest : ::testing::Test {
  RecentPictures<int> recent{2, SIZE_MAX};
  std::vector<int> pushed_out;

  int* Find(const Picture& p, Look look = Look::kBlended, double scale = 1.0) {
    auto* entry = recent.Find(KeyOf(p.Pushed(), look, scale), p.bytes.data());
    return entry == nullptr ? nullptr : &entry->kept;
  }
  void Add(const Picture& p, int kept, Look look = Look::kBlended, double scale = 1.0) {
    recent.Add(KeyOf(p.Pushed(), look, scale), p.bytes.data(), p.bytes.size(), kept, 0, pushed_out);
  }
};

TEST_F(RecentPicturesTest, APictureShownBeforeIsFoundByItsContentWhateverBufferHoldsIt) {
  Picture frame1 = Filled(3, 2, 10), frame2 = Filled(3, 2, 20);
  Add(frame1, 1);
  Add(frame2, 2);
  Picture again = frame1;  // another buffer with the same bytes
  ASSERT_NE(Find(again), nullptr);
  EXPECT_EQ(*Find(again), 1);
  EXPECT_EQ(*Find(frame2), 2);
  EXPECT_TRUE(pushed_out.empty());
}

TEST_F(RecentPicturesTest, SizeConstantAlphaLookAndScaleEachMakeAnotherPicture) {
  Picture base = Filled(3, 2, 10);
  Add(base, 1);
  Picture fainter = base;
  fainter.constant_alpha = 200;
  Picture turned = Filled(2, 3, 10);  // the same bytes in another shape
  EXPECT_EQ(Find(fainter), nullptr);
  EXPECT_EQ(Find(turned), nullptr);
  EXPECT_EQ(Find(base, Look::kCutOut), nullptr);
  EXPECT_EQ(Find(base, Look::kBlended, 2.0), nullptr);
  EXPECT_NE(Find(base), nullptr);
}

TEST_F(RecentPicturesTest, EqualKeysWithOtherBytesAreNeverTakenForEachOther) {
  Picture shown = Filled(2, 2, 10);
  Add(shown, 1);
  Picture other = Filled(2, 2, 10);
  other.bytes.back() = 11;
  // Forge a key collision: the other picture under the shown one's hash.
  PictureKey key = KeyOf(shown.Pushed(), Look::kBlended, 1.0);
  EXPECT_EQ(recent.Find(key, other.bytes.data()), nullptr);
  EXPECT_NE(recent.Find(key, shown.bytes.data()), nullptr);
}

TEST_F(RecentPicturesTest, TheLeastRecentlyShownGivesWayAndIsHandedBack) {
  Picture a = Filled(1, 1, 1), b = Filled(1, 1, 2), c = Filled(1, 1, 3);
  Add(a, 1);
  Add(b, 2);
  ASSERT_NE(Find(a), nullptr);  // a is now more recent than b
  Add(c, 3);
  EXPECT_EQ(pushed_out, std::vector<int>{2});
  EXPECT_EQ(Find(b), nullptr);
  EXPECT_NE(Find(a), nullptr);
  EXPECT_NE(Find(c), nullptr);
  EXPECT_EQ(recent.size(), 2u);
  std::vector<int> all = recent.Clear();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{1, 3}));
  EXPECT_EQ(recent.size(), 0u);
}

// What a display holds that may be the pushed bytes themselves (the X11
// window's pixels at a constant alpha of 255): then no copy is made and the
// bytes are told apart by what it holds; a picture at a constant alpha of 0
// shows nothing, whatever its bytes, and is copied neither.
struct HoldsBytes {
  std::vector<uint8_t> bytes;  // empty: it holds other pixels
  const uint8_t* PushedBytes() const { return bytes.empty() ? nullptr : bytes.data(); }
};

TEST(RecentPicturesCopyTest, BytesHeldByTheDisplayOrShowingNothingAreNotCopied) {
  struct Case {
    const char* what;
    uint8_t constant_alpha;
    bool display_holds_them;
    bool copied;
    bool other_bytes_found;  // under a forged key collision
  };
  for (const Case& c :
       {Case{"held by the display", 255, true, false, false}, Case{"converted by the display", 200, false, true, false},
        Case{"at a constant alpha of 0", 0, false, false, true}}) {
    SCOPED_TRACE(c.what);
    RecentPictures<HoldsBytes> recent{2, SIZE_MAX};
    std::vector<HoldsBytes> pushed_out;
    Picture shown = Filled(2, 2, 10);
    shown.constant_alpha = c.constant_alpha;
    PictureKey key = KeyOf(shown.Pushed(), Look::kBlended, 1.0);
    HoldsBytes held{c.display_holds_them ? shown.bytes : std::vector<uint8_t>{}};
    auto& entry = recent.Add(key, shown.bytes.data(), shown.bytes.size(), held, 100, pushed_out);
    EXPECT_EQ(entry.pixels.empty(), !c.copied);
    EXPECT_EQ(recent.bytes(), c.copied ? 116u : 100u);
    Picture again = shown;  // another buffer with the same bytes
    EXPECT_NE(recent.Find(key, again.bytes.data()), nullptr);
    Picture other = shown;
    other.bytes.back() = 11;
    EXPECT_EQ(recent.Find(key, other.bytes.data()) != nullptr, c.other_bytes_found);
  }
}

// Each picture below holds its 4 pushed bytes and 96 of the display's.
TEST(RecentPicturesBudgetTest, TooManyBytesPushOutTheOldestButNeverTheNewest) {
  RecentPictures<int> recent{8, 250};
  std::vector<int> pushed_out;
  auto add = [&](uint8_t value, size_t kept_bytes) {
    Picture p = Filled(1, 1, value);
    recent.Add(KeyOf(p.Pushed(), Look::kBlended, 1.0), p.bytes.data(), p.bytes.size(), value, kept_bytes, pushed_out);
  };
  add(1, 96);
  add(2, 96);
  EXPECT_TRUE(pushed_out.empty());
  EXPECT_EQ(recent.bytes(), 200u);
  add(3, 96);
  EXPECT_EQ(pushed_out, std::vector<int>{1});
  EXPECT_EQ(recent.bytes(), 200u);
  add(4, 996);  // larger than the whole budget: it alone stays
  EXPECT_EQ(pushed_out, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent.bytes(), 1000u);
}

// What the displays do: Find, and Show on a miss. Each picture's kept value
// is its fill value, so what gives way tells which picture it was.
struct ShowPicturesTest : ::testing::Test {
  RecentPictures<int> recent{2, SIZE_MAX};
  std::vector<int> let_go;
  std::vector<int> converted;  // the pictures Find missed, in order

  void Present(const Picture& p) {
    PictureKey key = KeyOf(p.Pushed(), Look::kBlended, 1.0);
    if (recent.Find(key, p.bytes.data()) != nullptr) return;
    converted.push_back(p.bytes[0]);
    recent.Show(key, p.bytes.data(), p.bytes.size(), p.bytes[0], 0, let_go);
  }
};

TEST_F(ShowPicturesTest, TwoAlternatingFramesAreKeptOnceTheyComeBack) {
  Picture beat1 = Filled(2, 2, 1), beat2 = Filled(2, 2, 2);
  for (int i = 0; i < 6; ++i) Present(i % 2 == 0 ? beat1 : beat2);
  // Each converted twice: once on its first show, again when it came back.
  EXPECT_EQ(converted, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(let_go, (std::vector<int>{1, 2}));
  EXPECT_EQ(recent.size(), 2u);
}

TEST_F(ShowPicturesTest, PicturesThatNeverComeBackAreConvertedOnceAndLetGo) {
  for (uint8_t step = 10; step < 20; ++step) {
    Picture fade = Filled(2, 2, 0);
    fade.bytes[0] = step;
    fade.constant_alpha = static_cast<uint8_t>(step * 10);
    Present(fade);
    EXPECT_EQ(recent.size(), 0u) << "step " << int{step};
    EXPECT_EQ(let_go.size(), size_t{step - 10u}) << "only the picture on screen is held";
  }
  EXPECT_EQ(converted.size(), 10u);
}

TEST_F(ShowPicturesTest, APictureShownAgainAtOnceIsKeptAndFoundThen) {
  Picture still = Filled(2, 2, 7), next = Filled(2, 2, 8);
  Present(still);
  Present(still);  // the window shown again in the same picture
  EXPECT_EQ(recent.size(), 1u);
  Present(next);
  Present(still);
  EXPECT_EQ(converted, (std::vector<int>{7, 8}));
  EXPECT_TRUE(let_go.empty());
  std::vector<int> all = recent.Clear();
  all.insert(all.end(), let_go.begin(), let_go.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{7, 8})) << "every picture is handed back exactly once";
}

// As the X11 window presents: on a miss the picture held only while shown
// goes before the next one is made, so the two are never held at once; the
// pictures that come back are kept as before.
TEST_F(ShowPicturesTest, LettingThePassingPictureGoFirstKeepsWhatComesBack) {
  size_t held_at_conversion = 0;
  auto present = [&](const Picture& p) {
    PictureKey key = KeyOf(p.Pushed(), Look::kBlended, 1.0);
    if (recent.Find(key, p.bytes.data()) != nullptr) return;
    recent.LetPassingGo(let_go);
    converted.push_back(p.bytes[0]);
    held_at_conversion = std::max(held_at_conversion, converted.size() - let_go.size() - recent.size());
    recent.Show(key, p.bytes.data(), p.bytes.size(), p.bytes[0], 0, let_go);
  };
  for (uint8_t step = 10; step < 14; ++step) present(Filled(2, 2, step));
  EXPECT_EQ(let_go, (std::vector<int>{10, 11, 12})) << "each fade step let go before the next";
  EXPECT_EQ(held_at_conversion, 1u) << "only the picture being made";
  Picture beat1 = Filled(2, 2, 1), beat2 = Filled(2, 2, 2);
  for (int i = 0; i < 6; ++i) present(i % 2 == 0 ? beat1 : beat2);
  EXPECT_EQ(converted, (std::vector<int>{10, 11, 12, 13, 1, 2, 1, 2}));
  EXPECT_EQ(recent.size(), 2u) << "the two beat frames are kept";
}

TEST(HashPixelsTest, EveryByteCounts) {
  std::vector<uint8_t> bytes(77, 0);  // a tail beyond the 32-byte blocks
  uint64_t plain = HashPixels(bytes.data(), bytes.size());
  for (size_t i : {size_t{0}, size_t{31}, size_t{40}, size_t{76}}) {
    std::vector<uint8_t> changed = bytes;
    changed[i] = 1;
    EXPECT_NE(HashPixels(changed.data(), changed.size()), plain) << "byte " << i;
  }
  EXPECT_NE(HashPixels(bytes.data(), 76), plain);
}

// --- scaling ----------------------------------------------------------------

TEST(ScalePicture, GrowsSmoothlyAndStaysPremultiplied) {
  // Opaque white beside transparent, and a half-covered red pixel.
  const std::vector<uint8_t> pixels{255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 128, 128, 0, 0, 0, 0};
  PushedPicture picture{2, 2, pixels.data(), 255};
  ScaledPicture same = ScalePicture(picture, DesktopScale{1.0});
  EXPECT_EQ(same.pixels, pixels);
  for (double factor : {1.5, 2.0, 3.0}) {
    ScaledPicture grown = ScalePicture(picture, DesktopScale{factor});
    int side = DesktopScale{factor}.ToScreen(2);
    ASSERT_EQ(grown.width, side);
    ASSERT_EQ(grown.height, side);
    bool between = false;
    for (size_t i = 0; i < grown.pixels.size(); i += 4) {
      for (int c = 0; c < 3; ++c) EXPECT_LE(grown.pixels[i + c], grown.pixels[i + 3]) << "pixel " << i / 4;
      between = between || (grown.pixels[i + 3] > 0 && grown.pixels[i + 3] < 128);
    }
    EXPECT_TRUE(between) << "edges are filtered, not repeated";
    EXPECT_EQ(grown.pixels[3], 255) << "the corner keeps its pixel";
    EXPECT_EQ(grown.pixels[(static_cast<size_t>(side) * side - 1) * 4 + 3], 0);
  }
}

TEST(DesktopScale, ClicksLandInTheCardsPixelAndWindowsKeepTheirPictureSize) {
  DesktopScale half_again{1.5};
  EXPECT_EQ(half_again.ToCardPixel(0), 0);
  EXPECT_EQ(half_again.ToCardPixel(1), 0);
  EXPECT_EQ(half_again.ToCardPixel(2), 1);
  EXPECT_EQ(half_again.ToCardPixel(334), 222) << "the last screen pixel of a 223-pixel window";
  RECT window = half_again.ToScreen(RECT{517, 528, 517 + 365, 528 + 362});
  EXPECT_EQ(window.right - window.left, half_again.ToScreen(365)) << "as wide as its scaled picture";
  EXPECT_EQ(window.bottom - window.top, half_again.ToScreen(362));
}

// --- the displays on the real clock -------------------------------------------

// A display on the real clock with its wake-up and nothing else: Wait()
// sleeps in poll() on the eventfd until the deadline, as the desktops' do
// once their connection is gone.
class WakeOnlyDisplay : public PollingDisplay {
 public:
  using PollingDisplay::TimeoutUntil;

  RECT ScreenRect() override { return RECT{}; }
  RECT WorkArea() override { return RECT{}; }
  int DotsPerInch() override { return 96; }
  void WindowCreated(HWND, const WindowFacts&) override {}
  void WindowShown(HWND, int) override {}
  void WindowMoved(HWND, const RECT&) override {}
  void WindowPresented(HWND, const PushedPicture&) override {}
  void WindowDestroyed(HWND) override {}
  void Wait(int64_t deadline_ms) override {
    pollfd wake{wake_fd(), POLLIN, 0};
    if (poll(&wake, 1, TimeoutUntil(deadline_ms)) > 0) DrainWake();
  }
};

TEST(RealClockDisplayTest, DeadlinesBecomeTimeoutsPollTakes) {
  WakeOnlyDisplay display;
  EXPECT_EQ(display.TimeoutUntil(-1), -1) << "no deadline: no end";
  EXPECT_EQ(display.TimeoutUntil(0), 0) << "a deadline that has come";
  int64_t now = display.NowMs();
  int timeout = display.TimeoutUntil(now + 60000);
  EXPECT_LE(timeout, 60000);
  EXPECT_GT(timeout, 50000);
  EXPECT_EQ(display.TimeoutUntil(INT64_MAX / 2), INT_MAX) << "far off: the longest wait, not a negative one";
}

TEST(PollingDisplayTest, AWakeFromAnotherThreadEndsTheWaitAndIsTakenWithIt) {
  WakeOnlyDisplay display;
  int64_t start = display.NowMs();
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display.Wake();
  });
  display.Wait(start + 60000);
  waker.join();
  EXPECT_GE(display.NowMs() - start, 50) << "the wait slept until the wake";
  EXPECT_LT(display.NowMs() - start, 30000) << "the wake ended the wait";

  // Wakes written before a wait end it at once, and all go with it: the
  // next wait sleeps to its deadline.
  display.Wake();
  display.Wake();
  int64_t before = display.NowMs();
  display.Wait(before + 60000);
  EXPECT_LT(display.NowMs() - before, 30000);
  before = display.NowMs();
  display.Wait(before + 100);
  EXPECT_GE(display.NowMs() - before, 100);
}

struct ListedWindow {
  HWND window;
  int card_number;
  int own_id;  // what the display calls it: an X window, a surface
  HWND handle() const { return window; }
  int number() const { return card_number; }
};

HWND Handle(int n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(n)); }

TEST(WindowListTest, KeepsTheCardsOrderAndFindsAWindowByHandleNumberOrItsOwnId) {
  WindowList<ListedWindow> windows;
  for (int n : {1, 2, 3}) windows.Add(std::make_unique<ListedWindow>(ListedWindow{Handle(n), n, 10 * n}));
  ASSERT_NE(windows.Find(Handle(2)), nullptr);
  EXPECT_EQ(windows.Find(Handle(2))->number(), 2);
  ASSERT_NE(windows.Numbered(3), nullptr);
  EXPECT_EQ(windows.Numbered(3)->handle(), Handle(3));
  EXPECT_EQ(windows.Numbered(0), nullptr) << "0 is no owner";
  ASSERT_NE(windows.FindIf([](const ListedWindow& w) { return w.own_id == 10; }), nullptr);
  EXPECT_EQ(windows.FindIf([](const ListedWindow& w) { return w.own_id == 10; })->number(), 1);

  windows.Remove(Handle(2));
  windows.Remove(Handle(7));  // none: nothing happens
  windows.Add(std::make_unique<ListedWindow>(ListedWindow{Handle(4), 4, 40}));
  EXPECT_EQ(windows.Find(Handle(2)), nullptr);
  EXPECT_EQ(windows.Numbered(2), nullptr);
  std::vector<int> order;
  for (const auto& each : windows) order.push_back(each->number());
  EXPECT_EQ(order, (std::vector<int>{1, 3, 4})) << "the stacking order: oldest first, the newest last";
  windows.Clear();
  EXPECT_EQ(windows.begin(), windows.end());
}
}  // namespace
}  // namespace belvo
