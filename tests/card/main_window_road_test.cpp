// The main window on the headless display, read back through the trace.
#include <gtest/gtest.h>

#include "WindowMessage.h"
#include "WindowPhoto.h"
#include "support/card_geometry.h"
#include "support/card_script.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

// The middle of the heart when the window's top-left is at (x, y).
std::string HeartMiddle(int x, int y) {
  return std::to_string(x + kHeartWidth / 2) + " " + std::to_string(y + kHeartHeight / 2);
}

std::vector<int64_t> Tops(const std::vector<TraceEvent>& moves) {
  std::vector<int64_t> tops;
  for (const TraceEvent& e : moves) tops.push_back(e.Int("y"));
  return tops;
}

TEST(MainWindowRoad, AppearsCentredBeatsAndDrops) {
  SimResult run = RunSim({"--until", "8000"});
  ASSERT_EQ(run.exit_status, 0) << run.error_output;

  auto creates = Select(run.trace, "create", "hwnd", 1);
  ASSERT_EQ(creates.size(), 1u);
  const TraceEvent& main = creates[0];
  EXPECT_EQ(main.Int("hwnd"), 1);
  EXPECT_EQ(main.Str("class"), "BelvoWindow");
  EXPECT_EQ(main.Str("title"), "Belvo");
  EXPECT_EQ(main.Int("exstyle"), WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  EXPECT_EQ(main.Int("style"), WS_POPUP);
  EXPECT_EQ(main.Int("x"), 848);
  EXPECT_EQ(main.Int("y"), 420);
  EXPECT_EQ(main.Int("w"), kHeartWidth);
  EXPECT_EQ(main.Int("h"), kHeartHeight);
  EXPECT_EQ(main.Int("owner"), 0);
  ASSERT_EQ(Select(run.trace, "show", "hwnd", 1).size(), 1u);

  // The beat: frame 1, frame 2 for 100 ms after 1000 ms, then every 5100 ms.
  auto presents = Select(run.trace, "present", "hwnd", 1);
  ASSERT_EQ(presents.size(), 5u);
  std::vector<int64_t> times;
  for (const TraceEvent& e : presents) {
    times.push_back(e.t());
    EXPECT_EQ(e.Int("alpha"), 255);
    EXPECT_EQ(e.Int("w"), kHeartWidth);
    EXPECT_EQ(e.Int("h"), kHeartHeight);
    EXPECT_GT(e.Int("opaque"), 20000);
  }
  EXPECT_EQ(times, (std::vector<int64_t>{0, 1000, 1100, 6100, 6200}));
  int64_t frame1 = presents[0].Int("crc");
  int64_t frame2 = presents[1].Int("crc");
  EXPECT_NE(frame1, frame2);
  EXPECT_EQ(presents[2].Int("crc"), frame1);
  EXPECT_EQ(presents[3].Int("crc"), frame2);
  EXPECT_EQ(presents[4].Int("crc"), frame1);

  // The drop: k squared pixels after k ticks of 30 ms from t 2000; the 21st
  // tick passes 840 and puts the window on it in the same moment.
  auto moves = Select(run.trace, "move", "hwnd", 1);
  ASSERT_EQ(moves.size(), 22u);
  for (int k = 1; k <= 20; ++k) {
    EXPECT_EQ(moves[k - 1].t(), kDropWait.count() + 30 * (k - 1)) << "tick " << k;
    EXPECT_EQ(moves[k - 1].Int("y"), 420 + k * k) << "tick " << k;
    EXPECT_EQ(moves[k - 1].Int("x"), 848);
  }
  EXPECT_EQ(moves[20].t(), 2600);
  EXPECT_EQ(moves[20].Int("y"), 861);
  EXPECT_EQ(moves[21].t(), 2600);
  EXPECT_EQ(moves[21].Int("y"), 840);

  EXPECT_TRUE(Select(run.trace, "destroy").empty());
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace.back().ev(), "stop");
  EXPECT_EQ(run.trace.back().t(), 8000);
}

TEST(MainWindowRoad, LeftClickCountsOnlyOnTheRestingCard) {
  // Before the drop, while sliding (at 2300 the top is 420 + 11 * 11), then resting.
  std::string script = "1500 lclick " + HeartMiddle(848, 420) + "\n" + "2310 lclick " + HeartMiddle(848, 420 + 121) +
                       "\n" + "2600 lclick " + HeartMiddle(848, 840) + "\n" + "4000 lclick " + HeartMiddle(848, 840) +
                       "\n";
  SimResult run = RunSim({"--until", "5000"}, script);
  ASSERT_EQ(run.exit_status, 0) << run.error_output;

  auto inputs = Select(run.trace, "input");
  ASSERT_EQ(inputs.size(), 4u);
  for (const TraceEvent& e : inputs) {
    EXPECT_EQ(e.Str("kind"), "lbuttonup");
    EXPECT_EQ(e.Int("hwnd"), 1) << "at " << e.t();
  }
  std::vector<std::pair<int64_t, int64_t>> card_sends;  // (t, msg) of what the main window sent
  for (const TraceEvent& e : Select(run.trace, "send", "hwnd", 2))
    if (e.Int("msg") == UM_GROW || e.Int("msg") == UM_NEXTTEXT) card_sends.push_back({e.t(), e.Int("msg")});
  // Clicks at 1500 and 2310 are dropped; the one at 2600 comes after the tick that lands.
  EXPECT_EQ(card_sends, (std::vector<std::pair<int64_t, int64_t>>{
                            {2600, UM_GROW}, {2600, UM_NEXTTEXT}, {4000, UM_GROW}, {4000, UM_NEXTTEXT}}));
  for (const TraceEvent& e : Select(run.trace, "send", "msg", UM_NEXTTEXT)) EXPECT_EQ(e.Int("result"), 0);
  for (const TraceEvent& e : Select(run.trace, "send", "msg", UM_POPUP))
    EXPECT_EQ(e.Int("hwnd"), 2) << "only the bubble's own steps, no pop-up";
}

TEST(MainWindowRoad, ClickOnTransparentCornerReachesNobody) {
  SimResult run = RunSim({"--until", "3500"}, "3000 lclick 849 841\n3000 rclick 849 841\n");
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  auto inputs = Select(run.trace, "input");
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].Int("hwnd"), 0);
  EXPECT_EQ(inputs[1].Int("hwnd"), 0);
  EXPECT_TRUE(Select(run.trace, "timer", "id", 5).empty());
}

// The farewell, once for the whole card: each window's part in it, and the
// card's end five seconds later with its tune closed.
TEST(MainWindowRoad, RightClickSaysGoodbyeAndClosesFiveSecondsLater) {
  {
    SCOPED_TRACE("a right click while the card still waits, then a second one once it rests");
    std::string script = "1000 rclick " + HeartMiddle(848, 420) + "\n" + "3000 rclick " + HeartMiddle(848, 840) + "\n";
    SimResult run = RunSim({"--until", "20000"}, script);
    ASSERT_EQ(run.exit_status, 0) << run.error_output;

    auto farewell = Select(run.trace, "send", "msg", UM_SETTEXT);
    ASSERT_EQ(farewell.size(), 1u);
    EXPECT_EQ(farewell[0].t(), 1000);
    EXPECT_NE(farewell[0].Int("wparam"), 0) << "the farewell text's address";
    auto grow = Select(run.trace, "send", "msg", UM_GROW);
    ASSERT_EQ(grow.size(), 1u);
    EXPECT_EQ(grow[0].t(), 1000);

    auto close_timers = Select(run.trace, "timer", "id", 5);
    ASSERT_EQ(close_timers.size(), 1u) << "the second right click must not restart the close timer";
    EXPECT_EQ(close_timers[0].t(), 1000);
    EXPECT_EQ(close_timers[0].Int("ms"), kFarewell.count());

    // The drop, the beat and the tune go on through the farewell.
    EXPECT_EQ(Select(run.trace, "present", "hwnd", 1).size(), 3u);  // 0, 1000, 1100
    EXPECT_EQ(Tops(Select(run.trace, "move", "hwnd", 1)).back(), 840);
    std::vector<std::pair<int64_t, std::string>> mci;
    for (const TraceEvent& e : Select(run.trace, "mci")) mci.push_back({e.t(), e.Str("cmd")});
    EXPECT_EQ(mci, (std::vector<std::pair<int64_t, std::string>>{{0, "open"}, {0, "play"}, {6000, "close"}}));

    auto destroys = Select(run.trace, "destroy", "hwnd", 1);
    ASSERT_EQ(destroys.size(), 1u);
    EXPECT_EQ(destroys[0].t(), 6000);
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back().ev(), "exit");
    EXPECT_EQ(run.trace.back().Int("code"), 0);
    EXPECT_EQ(run.trace.back().t(), 6000);
  }
  {
    SCOPED_TRACE("a right click after a text");
    SimResult run = RunSim({"--until", "20000"}, Clicks(1, 3000, 0) + Clicks(1, 4000, 0, "rclick"));
    ASSERT_EQ(run.exit_status, 0) << run.error_output;
    auto farewell = Select(run.trace, "send", "msg", UM_SETTEXT);
    ASSERT_FALSE(farewell.empty());
    EXPECT_EQ(farewell.back().t(), 4000);
    EXPECT_EQ(farewell.back().Int("hwnd"), 2);
    std::vector<int64_t> times;
    for (const TraceEvent& e : Since(Select(run.trace, "present", "hwnd", 2), 4000)) times.push_back(e.t());
    // The bubble vanishes at once, then grows again with the farewell.
    EXPECT_EQ(times, (std::vector<int64_t>{4000, 4100, 4170, 4240, 4310, 4380}));
    auto destroys = Select(run.trace, "destroy");
    ASSERT_EQ(destroys.size(), 3u);
    EXPECT_EQ(destroys[0].Int("hwnd"), 3) << "the owned windows go first, the newest first";
    EXPECT_EQ(destroys[1].Int("hwnd"), 2);
    EXPECT_EQ(destroys[2].Int("hwnd"), 1);
    EXPECT_EQ(destroys[2].t(), 9000);
    EXPECT_EQ(run.trace.back().ev(), "exit");
    EXPECT_EQ(run.trace.back().Int("code"), 0);
  }
}

TEST(MainWindowRoad, CloseOrDestroyFromOutsideEndsTheCardAtOnce) {
  for (const char* action : {"close BelvoWindow", "destroy BelvoWindow", "destroy BelvoWindowMessage"}) {
    SimResult run = RunSim({"--until", "20000"}, std::string("3000 ") + action + "\n");
    ASSERT_EQ(run.exit_status, 0) << action << ": " << run.error_output;
    auto destroys = Select(run.trace, "destroy");
    ASSERT_EQ(destroys.size(), 3u) << action;
    for (const TraceEvent& e : destroys) EXPECT_EQ(e.t(), 3000) << action;
    EXPECT_TRUE(Select(run.trace, "send", "msg", UM_SETTEXT).empty()) << action << ": no farewell";
    EXPECT_EQ(run.trace.back().ev(), "exit") << action;
  }
}

TEST(MainWindowRoad, StartPositionIgnoresTheWorkAreaOrigin) {
  struct Case {
    const char* work_area;
    int x, y, rest;
  };
  // Centred in a work-area-sized rectangle at the screen's origin.
  const Case cases[] = {
      {"0,0,1920,1040", 848, 420, 840},
      {"100,0,1920,1040", 798, 420, 840},  // a taskbar at the left
      {"0,50,1920,1080", 848, 415, 880},   // a taskbar at the top
      {"0,0,1280,984", 528, 392, 784},
  };
  for (const Case& c : cases) {
    SimResult run = RunSim({"--workarea", c.work_area, "--until", "4000"});
    ASSERT_EQ(run.exit_status, 0) << c.work_area << ": " << run.error_output;
    auto creates = Select(run.trace, "create", "hwnd", 1);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].Int("x"), c.x) << c.work_area;
    EXPECT_EQ(creates[0].Int("y"), c.y) << c.work_area;
    auto moves = Select(run.trace, "move", "hwnd", 1);
    ASSERT_FALSE(moves.empty()) << c.work_area;
    EXPECT_EQ(moves.back().Int("y"), c.rest) << c.work_area;
    EXPECT_EQ(moves.back().Int("x"), c.x) << c.work_area;
  }
}

TEST(MainWindowRoad, WorkAreaChangesWhileResting) {
  std::string script =
      "4000 workarea 0 0 1920 1000\n"  // the taskbar grows: jump up at once
      "4100 lclick " +
      HeartMiddle(848, 800) + "\n" +
      "5000 workarea 0 0 1920 1040\n"  // it shrinks again: wait, then slide down
      "5500 lclick " +
      HeartMiddle(848, 800) + "\n" + "6000 workarea 0 0 1920 1040\n";  // the same area again: the wait starts over
  SimResult run = RunSim({"--until", "12000"}, script);
  ASSERT_EQ(run.exit_status, 0) << run.error_output;

  std::vector<TraceEvent> later;
  for (const TraceEvent& e : Select(run.trace, "move", "hwnd", 1))
    if (e.t() >= 4000) later.push_back(e);
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later[0].t(), 4000);
  EXPECT_EQ(later[0].Int("y"), 800);
  // 40 pixels down: 7 ticks from t 8000 (the wait restarted at 6000).
  std::vector<int64_t> expected_tops = {801, 804, 809, 816, 825, 836, 849, 840};
  std::vector<TraceEvent> slide(later.begin() + 1, later.end());
  EXPECT_EQ(Tops(slide), expected_tops);
  ASSERT_EQ(slide.size(), expected_tops.size());
  EXPECT_EQ(slide.front().t(), 8000);
  EXPECT_EQ(slide.back().t(), 8000 + 6 * 30);

  // The click on the raised card counts; the one while it waits does not.
  std::vector<int64_t> grow_times;
  for (const TraceEvent& e : Select(run.trace, "send", "msg", UM_GROW)) grow_times.push_back(e.t());
  EXPECT_EQ(grow_times, (std::vector<int64_t>{4100}));
}

}  // namespace
}  // namespace belvo::testing
