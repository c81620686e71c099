// Where the panels are and which output the user is on. The card's
// coordinates are Windows': the work area has the panels' offsets, the
// heart comes up centred in a rectangle of the free part's size at the
// output's corner and rests on the free part's bottom edge, whatever edges
// the panels take; and it lives on the output the compositor gives a new
// surface, the focused one.
#include <thread>

#include "wayland/sway_session.h"

namespace belvo::wayland_test {
namespace {

using testing::RestingHeart;
using testing::StartingHeart;
using Place = std::pair<int, int>;

constexpr int kBar = 40;    // sway's bar
constexpr int kPanel = 60;  // the test's own panel

class WorkAreaOnSway : public SwayTest {
 protected:
  std::optional<Place> HeartOn(const std::string& output, const Rect& area) {
    return HeartPlace(TakeShot(output), area);
  }
  // The first place the heart shows at, within 10 s.
  std::optional<Place> FirstPlace(const std::string& output, const Rect& area) {
    std::optional<Place> first;
    WaitUntil([&] { return (first = HeartOn(output, area)).has_value(); }, 10s);
    return first;
  }
  std::optional<Place> WaitForHeartAt(const Place& place, std::chrono::milliseconds timeout,
                                      const std::string& output = "", const Rect& area = kFirstOutput) {
    std::optional<Place> seen;
    WaitUntil([&] { return (seen = HeartOn(output, area)) == place; }, timeout);
    return seen;
  }

  static constexpr Rect kFirstOutput{0, 0, kScreenWidth, kScreenHeight};
  std::unique_ptr<Child> card_;
};

struct Panels {
  const char* name;
  bool top_bar;                          // sway's bar, 40 high
  std::vector<const char*> panel_edges;  // the test's panels, 60 across
  int free_width;
  int free_height;
  int free_bottom;
};

void PrintTo(const Panels& panels, std::ostream* out) { *out << panels.name; }

// Panels at the top and the left move the free part's corner off the
// output's (a free part taken to start at the output's corner rests the
// heart 40 px too high under a top bar); panels at the right and the bottom
// leave its corner where it is.
const Panels kPanelCases[] = {
    {"TopBar", true, {}, kScreenWidth, kScreenHeight - kBar, kScreenHeight},
    {"TopBarAndLeftPanel", true, {"left"}, kScreenWidth - kPanel, kScreenHeight - kBar, kScreenHeight},
    {"RightAndBottomPanels",
     false,
     {"right", "bottom"},
     kScreenWidth - kPanel,
     kScreenHeight - kPanel,
     kScreenHeight - kPanel},
};

class PanelsOnEdges : public WorkAreaOnSway, public ::testing::WithParamInterface<Panels> {};

TEST_P(PanelsOnEdges, TheHeartStartsAsOnWindowsAndRestsOnTheFreePartsBottom) {
  const Panels& panels = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartSway({.bar_height = panels.top_bar ? kBar : 0, .bar_at_top = true}));
  std::vector<std::unique_ptr<Child>> panel_clients;
  for (const char* edge : panels.panel_edges) panel_clients.push_back(StartPanel(edge, kPanel));
  ASSERT_FALSE(HasFailure());
  card_ = StartCard();
  testing::Box start = StartingHeart(panels.free_width, panels.free_height);
  testing::Box rest = RestingHeart(panels.free_width, panels.free_bottom);
  std::optional<Place> first = FirstPlace("", kFirstOutput);
  ASSERT_TRUE(first) << CardErrors();
  EXPECT_EQ(*first, Place(start.x, start.y));
  EXPECT_EQ(WaitForHeartAt({rest.x, rest.y}, 5s), Place(rest.x, rest.y));
  KeepShot(TakeShot(), std::string("panels-") + panels.name);
  EXPECT_EQ(CardErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(Sway, PanelsOnEdges, ::testing::ValuesIn(kPanelCases),
                         [](const ::testing::TestParamInfo<Panels>& info) { return info.param.name; });

// With the bar at the top, a panel that comes at the bottom lifts the
// heart onto it, and when it goes the heart slides back down: the offset
// of the top bar stays counted throughout.
TEST_F(WorkAreaOnSway, FollowsAPanelThatComesAndGoesBelowATopBar) {
  ASSERT_NO_FATAL_FAILURE(StartSway({.bar_height = kBar, .bar_at_top = true}));
  card_ = StartCard();
  testing::Box rest = RestingHeart(kScreenWidth, kScreenHeight);
  ASSERT_EQ(WaitForHeartAt({rest.x, rest.y}, 10s), Place(rest.x, rest.y)) << CardErrors();
  std::unique_ptr<Child> panel = StartPanel("bottom", kPanel);
  testing::Box lifted = RestingHeart(kScreenWidth, kScreenHeight - kPanel);
  EXPECT_EQ(WaitForHeartAt({lifted.x, lifted.y}, 5s), Place(lifted.x, lifted.y)) << "the heart stays under the panel";
  KeepShot(TakeShot(), "panel-came");
  panel.reset();
  EXPECT_EQ(WaitForHeartAt({rest.x, rest.y}, 5s), Place(rest.x, rest.y)) << "the heart stays up";
  EXPECT_EQ(CardErrors(), "");
}

// The focus on the second output: the card comes up there, centred in its
// size, and rests on its bottom edge; nothing of it shows on the first.
TEST_F(WorkAreaOnSway, ComesUpOnTheFocusedOutput) {
  ASSERT_NO_FATAL_FAILURE(StartSway({.second_output = true}));
  ASSERT_EQ(Sway({"focus", "output", "HEADLESS-2"}).status, 0);
  card_ = StartCard();
  constexpr Rect kSecond{0, 0, kSecondWidth, kSecondHeight};
  testing::Box start = StartingHeart(kSecondWidth, kSecondHeight);
  testing::Box rest = RestingHeart(kSecondWidth, kSecondHeight);
  std::optional<Place> first = FirstPlace("HEADLESS-2", kSecond);
  ASSERT_TRUE(first) << "no heart on the second output: " << CardErrors();
  EXPECT_EQ(*first, Place(start.x, start.y));
  EXPECT_EQ(HeartOn("HEADLESS-1", kFirstOutput), std::nullopt) << "a heart on the first output";
  std::this_thread::sleep_for(testing::kDropWait + 1500ms);
  // sway 1.7 leaves the earlier places of a moving layer surface on an
  // output away from the layout's corner: the background set again
  // repaints the whole output.
  ASSERT_EQ(Sway({"output", "HEADLESS-2", "bg", "#3060a0", "solid_color"}).status, 0);
  Shot resting = TakeShot("HEADLESS-2");
  KeepShot(resting, "second-output");
  EXPECT_EQ(WaitForHeartAt({rest.x, rest.y}, 2s, "HEADLESS-2", kSecond), Place(rest.x, rest.y));
  EXPECT_EQ(CardErrors(), "");
}

}  // namespace
}  // namespace belvo::wayland_test
