// Two monitors side by side (RandR monitors on one Xvfb screen): the card
// lives on the primary one, as on Windows, where the primary monitor's
// corner is (0, 0) and the screen and work area the card reads are its own.
// It follows when another monitor is made primary. A monitor too small for
// the heart is never the card's.
#include <signal.h>

#include "desktop/desktop_fixture.h"

namespace belvo::desktop {
namespace {

using testing::kHeartHeight;
using testing::kHeartWidth;

class Monitors : public DesktopTest {
 protected:
  Monitors() : DesktopTest("2560x1024") {}

  void SetMonitor(const std::string& name, int left, bool primary) {
    std::string geometry = "1280/338x1024/270+" + std::to_string(left) + "+0";
    ToolResult set = Run({xrandr_, "--setmonitor", (primary ? "*" : "") + name, geometry, "none"});
    ASSERT_EQ(set.status, 0) << set.errors;
  }
  void DeleteMonitor(const std::string& name) { ASSERT_EQ(Run({xrandr_, "--delmonitor", name}).status, 0); }

  std::string xrandr_;
};

TEST_F(Monitors, TheHeartRestsCentredOnThePrimaryMonitorsBottomEdge) {
  xrandr_ = Tool("xrandr", "x11-xserver-utils");
  ASSERT_FALSE(xrandr_.empty());
  ASSERT_NO_FATAL_FAILURE(SetMonitor("left", 0, false));
  ASSERT_NO_FATAL_FAILURE(SetMonitor("right", 1280, true));
  auto card = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors();
  int centred = (1280 - kHeartWidth) / 2;
  EXPECT_EQ(GeometryOf(*heart).x, 1280 + centred) << "centred on the right monitor";
  EXPECT_TRUE(WaitForTop(*heart, 1024 - kHeartHeight, 5s)) << "now at " << GeometryOf(*heart).y;

  // A work area over both monitors counts only where it lies on the primary one.
  ASSERT_EQ(Run({xprop_, "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 0, 2560, 1000"}).status,
            0);
  EXPECT_TRUE(WaitForTop(*heart, 1000 - kHeartHeight, 2s)) << "now at " << GeometryOf(*heart).y;
  EXPECT_EQ(GeometryOf(*heart).x, 1280 + centred);

  // The left one made primary: the card's corner moves there, and the heart with it.
  ASSERT_NO_FATAL_FAILURE(DeleteMonitor("left"));
  ASSERT_NO_FATAL_FAILURE(DeleteMonitor("right"));
  ASSERT_NO_FATAL_FAILURE(SetMonitor("left", 0, true));
  ASSERT_NO_FATAL_FAILURE(SetMonitor("right", 1280, false));
  EXPECT_TRUE(WaitUntil([&] { return GeometryOf(*heart).x == centred; }, 2s)) << "now at " << GeometryOf(*heart).x;
  EXPECT_EQ(GeometryOf(*heart).y, 1000 - kHeartHeight);
  EXPECT_TRUE(card->Running());
}

TEST_F(Monitors, AMonitorTooSmallForTheHeartIsNeverTheCards) {
  xrandr_ = Tool("xrandr", "x11-xserver-utils");
  ASSERT_FALSE(xrandr_.empty());
  // "tiny" is 1x1 at the origin. "big" is the right half and takes the
  // screen's output, whose own monitor (the whole screen) then goes.
  struct Case {
    const char* what;
    bool tiny_primary;
    bool big;
    int left, width;  // the monitor the heart rests centred on, 1024 high
  };
  const Case cases[] = {
      {"no primary, a tiny monitor at the origin: the screen's own monitor", false, false, 0, 2560},
      {"no primary, tiny and big: the big one", false, true, 1280, 1280},
      {"the primary tiny: the largest", true, true, 1280, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolResult tiny = Run({xrandr_, "--setmonitor", c.tiny_primary ? "*tiny" : "tiny", "1/1x1/1+0+0", "none"});
    ASSERT_EQ(tiny.status, 0) << tiny.errors;
    if (c.big) {
      ToolResult big = Run({xrandr_, "--setmonitor", "big", "1280/338x1024/270+1280+0", "screen"});
      ASSERT_EQ(big.status, 0) << big.errors;
    }
    auto card = StartCard();
    std::optional<Window> heart = WaitForWindow("BelvoWindow");
    ASSERT_TRUE(heart) << CardErrors();
    EXPECT_EQ(GeometryOf(*heart).x, c.left + (c.width - kHeartWidth) / 2);
    EXPECT_TRUE(WaitForTop(*heart, 1024 - kHeartHeight, 5s)) << "now at " << GeometryOf(*heart).y;
    card->Signal(SIGTERM);
    ASSERT_TRUE(card->WaitFor(5s)) << "the card still runs";
    ASSERT_NO_FATAL_FAILURE(DeleteMonitor("tiny"));
    if (c.big) {
      ASSERT_NO_FATAL_FAILURE(DeleteMonitor("big"));
    }
  }
}

}  // namespace
}  // namespace belvo::desktop
