// The pieces of a scaled desktop that need no server: which factor a desktop
// asks for, which monitor is the card's, and the picture grown by a factor.
#include <gtest/gtest.h>

#include <vector>

#include "display/scaling.h"
#include "display/x11/desktop_scale.h"
#include "display/x11/monitors.h"

namespace belvo::x11 {
namespace {

TEST(DesktopScale, AWholeGdkScaleWinsElseXftDpiAndSmallFactorsAreOne) {
  struct Case {
    std::optional<int> xft_dpi;
    const char* gdk_scale;
    double applied;
  };
  const Case cases[] = {
      {std::nullopt, nullptr, 1.0},
      {96, nullptr, 1.0},
      {110, nullptr, 1.0},
      {120, nullptr, 1.25},
      {144, nullptr, 1.5},
      {192, nullptr, 2.0},
      {96, "2", 2.0},
      {192, "1", 1.0},
      {144, "1.5", 1.5},  // not a whole number: Xft.dpi counts
      {192, "0", 2.0},
      {192, "x", 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xft_dpi.value_or(0)) + " dpi, GDK_SCALE " + (c.gdk_scale ? c.gdk_scale : "unset"));
    EXPECT_DOUBLE_EQ(EffectiveScale(DesktopFactor(c.xft_dpi, c.gdk_scale)), c.applied);
  }
}

TEST(HomeMonitor, ThePrimaryElseTheFirstElseTheScreen) {
  const RECT screen{0, 0, 2560, 1024};
  const Monitor left{{0, 0, 1280, 1024}, false};
  const Monitor right{{1280, 0, 2560, 1024}, false};
  const Monitor right_primary{{1280, 0, 2560, 1024}, true};
  const Monitor outside{{3000, 0, 4000, 1024}, true};
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  EXPECT_TRUE(same(HomeMonitor({left, right_primary}, screen), right_primary.rect));
  EXPECT_TRUE(same(HomeMonitor({right, left}, screen), right.rect)) << "none primary: the first";
  EXPECT_TRUE(same(HomeMonitor({outside, left}, screen), left.rect)) << "a monitor off the screen is none";
  EXPECT_TRUE(same(HomeMonitor({}, screen), screen));
  RECT work = WorkAreaOnMonitor(RECT{0, 0, 2560, 1000}, right.rect);
  EXPECT_TRUE(same(work, RECT{1280, 0, 2560, 1000})) << "the work area over both, cut to the monitor";
  EXPECT_TRUE(same(WorkAreaOnMonitor(RECT{0, 0, 1000, 1000}, right.rect), right.rect)) << "apart: the monitor";
}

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

}  // namespace
}  // namespace belvo::x11
