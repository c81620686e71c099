// The X11 display's pieces of a scaled desktop that need no server: which
// factor a desktop asks for and which monitor is the card's. The scaling
// itself is tested in tests/platform/display_core_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "display/common/scaling.h"
#include "display/x11/x11_desktop_scale.h"
#include "display/x11/x11_monitors.h"

namespace belvo::x11 {
namespace {

// EffectiveScale is applied to what DesktopFactor returns, so each row pins the two together.
// GDK_SCALE is looked at first and Xft.dpi, divided by 96, is the fallback.
TEST(DesktopScale, AWholeGdkScaleWinsElseXftDpiAndSmallFactorsAreOne) {
  struct Case {
    std::optional<int> xft_dpi;
    const char* gdk_scale;
    double applied;
  };
  // 110 dpi is 110 / 96, about 1.15, and is shown unscaled, while 120 / 96 = 1.25 is kept, so the
  // cut lies between the two. A GDK_SCALE of "1" is a real choice and beats 192 dpi; "0" and "x"
  // are not, so 192 / 96 = 2 applies.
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

// Each row names the rule that decides it. A rectangle's right and bottom edges are exclusive, so
// {0, 0, 223, 200} is exactly the heart's 223 x 200 and still qualifies.
TEST(HomeMonitor, ThePrimaryElseTheOneAtTheOriginElseTheLargestNeverOneTooSmallForTheHeart) {
  const RECT screen{0, 0, 2560, 1024};
  const SIZE heart{223, 200};
  const Monitor left{{0, 0, 1280, 1024}, false};
  const Monitor right{{1280, 0, 2560, 1024}, false};
  const Monitor right_primary{{1280, 0, 2560, 1024}, true};
  const Monitor outside{{3000, 0, 4000, 1024}, true};
  const Monitor narrow{{0, 0, 800, 1024}, false};
  const Monitor wide{{800, 0, 2560, 1024}, false};
  const Monitor tiny{{0, 0, 1, 1}, false};
  const Monitor tiny_primary{{0, 0, 1, 1}, true};
  const Monitor heart_sized{{0, 0, 223, 200}, false};
  const Monitor too_narrow{{0, 0, 222, 1024}, false};
  const Monitor too_low{{0, 0, 1280, 199}, false};
  // Only 2000 to 2560 lies on the screen: 560 pixels wide, still enough for the heart's 223.
  const Monitor partly_off_primary{{2000, 0, 3000, 1024}, true};
  struct Case {
    const char* what;
    std::vector<Monitor> monitors;
    RECT home;
  };
  // Expected results are the part of a monitor that lies on the screen. A tiny primary gives way
  // to the largest monitor even though another stands at the origin: wide is 1760 across, narrow
  // 800.
  const Case cases[] = {
      {"the primary", {left, right_primary}, right_primary.rect},
      {"none primary: the one at the origin, wherever listed", {right, left}, left.rect},
      {"none primary, none at the origin: the largest", {Monitor{{1280, 0, 1600, 1024}, false}, wide}, wide.rect},
      {"a monitor off the screen is none", {outside, left}, left.rect},
      {"taken as far as it lies on the screen", {partly_off_primary, left}, RECT{2000, 0, 2560, 1024}},
      {"none at all: the screen", {}, screen},
      {"a tiny one at the origin is passed over", {tiny, right}, right.rect},
      {"a tiny one alone: the screen", {tiny}, screen},
      {"the primary tiny: the largest, not the one at the origin", {tiny_primary, narrow, wide}, wide.rect},
      {"the heart's size will do", {heart_sized, right}, heart_sized.rect},
      {"a pixel too narrow", {too_narrow, right}, right.rect},
      {"a pixel too low", {too_low, right}, right.rect},
  };
  // Rectangles are compared as text, so a failure prints both, such as "1280,0 2560,1024".
  auto text = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  for (const Case& c : cases) EXPECT_EQ(text(HomeMonitor(c.monitors, screen, heart)), text(c.home)) << c.what;
}

TEST(HomeMonitor, TheWorkAreaOnTheMonitor) {
  const RECT right{1280, 0, 2560, 1024};
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  // The overlap runs from 1280 to 2560 across and from 0 to 1000 down.
  RECT work = WorkAreaOnMonitor(RECT{0, 0, 2560, 1000}, right);
  EXPECT_TRUE(same(work, RECT{1280, 0, 2560, 1000})) << "the work area over both, cut to the monitor";
  // This work area ends at x = 1000, before the monitor begins at 1280, so nothing overlaps and
  // the whole monitor is the answer.
  EXPECT_TRUE(same(WorkAreaOnMonitor(RECT{0, 0, 1000, 1000}, right), right)) << "apart: the monitor";
}

}  // namespace
}  // namespace belvo::x11
