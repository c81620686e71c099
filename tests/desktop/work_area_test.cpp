// The resting heart follows the work area the window manager announces on
// the root window: up at once when its bottom rises, down after a wait and
// a slide when it sinks.
#include "desktop/desktop_fixture.h"

namespace belvo::desktop {
namespace {

using testing::kDropWait;
using testing::kHeartHeight;

struct WorkAreaStep {
  const char* property;
  const char* value;
  int top;       // where the heart ends up
  bool at_once;  // else after the 2 s wait and the slide
};

// Each step starts from where the one before left the heart.
constexpr WorkAreaStep kSteps[] = {
    {"_NET_WORKAREA", "0, 0, 1280, 900", 900 - kHeartHeight, true},
    {"_NET_WORKAREA", "0, 0, 1280, 1000", 1000 - kHeartHeight, false},
    // Two desktops; the second one's area counts once it is the current one.
    {"_NET_WORKAREA", "0, 0, 1280, 1000, 0, 0, 1280, 700", 1000 - kHeartHeight, true},
    {"_NET_CURRENT_DESKTOP", "1", 700 - kHeartHeight, true},
    {"_NET_CURRENT_DESKTOP", "0", 1000 - kHeartHeight, false},
};

class WorkArea : public DesktopTest {};

TEST_F(WorkArea, RestingHeartFollowsTheAnnouncedWorkArea) {
  auto card = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors();
  ASSERT_TRUE(WaitForTop(*heart, kScreenHeight - kHeartHeight, 5s));

  for (const WorkAreaStep& step : kSteps) {
    SCOPED_TRACE(std::string(step.property) + " = " + step.value);
    int before = GeometryOf(*heart).y;
    auto set = std::chrono::steady_clock::now();
    ToolResult xprop = Run({xprop_, "-root", "-f", step.property, "32c", "-set", step.property, step.value});
    ASSERT_EQ(xprop.status, 0);
    if (step.at_once) {
      EXPECT_TRUE(WaitForTop(*heart, step.top, 300ms)) << "now at " << GeometryOf(*heart).y;
      if (step.top == before) {
        // A click queued behind the change: once its bubble shows, the card
        // has read the change, and the heart has not moved for it.
        probe_->ForgetButtonReleases();
        Click(kScreenWidth / 2, before + kHeartHeight / 2, 1);
        const Rect above{0, 0, kScreenWidth, before};
        EXPECT_TRUE(WaitUntil([&] { return probe_->TakeShot(above).CountOther(above, kRootColour) > 1000; }, 5s))
            << "the click on the heart grew no bubble";
        EXPECT_EQ(GeometryOf(*heart).y, step.top);
      }
    } else {
      // Followed until it arrives: it stays where it was for the 2 s wait.
      std::optional<std::chrono::steady_clock::time_point> left;
      EXPECT_TRUE(WaitUntil(
          [&] {
            int y = GeometryOf(*heart).y;
            if (y != before && !left) left = std::chrono::steady_clock::now();
            return y == step.top;
          },
          3s))
          << "now at " << GeometryOf(*heart).y;
      ASSERT_TRUE(left);
      EXPECT_GT(*left - set, kDropWait - 500ms) << "the slide waits 2 s";
    }
    EXPECT_EQ(GeometryOf(*heart).x, testing::kRestingHeart.x);
  }
  EXPECT_TRUE(card->Running());
}

}  // namespace
}  // namespace belvo::desktop
