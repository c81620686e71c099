// The X11 display's pieces of a scaled desktop that need no server: which
// factor a desktop asks for and which monitor is the card's. The scaling
// itself is tested in tests/platform/display_core_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/common/scaling.h"
#include "display/x11/x11_desktop_scale.h"
#include "display/x11/x11_monitors.h"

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

}  // namespace
}  // namespace belvo::x11
