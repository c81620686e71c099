// The message window on the headless display: placement, the growth of the
// bubble after each click, the sequence of texts (the farewell is the main
// window's test).
#include <gtest/gtest.h>

#include "WindowMessage.h"
#include "WindowPhoto.h"
#include "support/card_geometry.h"
#include "support/card_script.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

// Runs the card in the simulator with a scripted set of clicks and checks the trace it leaves. The
// tests filter the events of window 2 by kind, handle and time: creation, moves, presents and the
// messages sent to it. Each test starts a run of its own and checks the exit status first, so a
// failed start stops the test with the simulator's own error text. Times are milliseconds on the
// simulator's clock, and the click times in the scripts are the base for the expected times.
TEST(MessageWindowRoad, CreatedSecondTransparentAndPlacedLeftOfTheHeart) {
  SimResult run = RunSim({"--until", "3000"});
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  auto creates = Select(run.trace, "create");
  ASSERT_GE(creates.size(), 2u);
  const TraceEvent& message = creates[1];
  EXPECT_EQ(message.Int("hwnd"), 2);
  EXPECT_EQ(message.Str("class"), "BelvoWindowMessage");
  EXPECT_EQ(message.Str("title"), "Message");
  EXPECT_EQ(message.Int("exstyle"), WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_TRANSPARENT);
  EXPECT_EQ(message.Int("style"), WS_POPUP);
  EXPECT_EQ(message.Int("owner"), 1);
  EXPECT_EQ(message.Int("w"), 0);

  auto moves = Select(run.trace, "move", "hwnd", 2);
  // The order of the two moves counts: the first is read for the size, since the window is created
  // with width 0, and the second for the place.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].Int("w"), kBubbleWidth);
  EXPECT_EQ(moves[0].Int("h"), kBubbleHeight);
  EXPECT_EQ(moves[1].Int("x"), 517);
  EXPECT_EQ(moves[1].Int("y"), 528);
  auto presents = Select(run.trace, "present", "hwnd", 2);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_EQ(presents[0].Int("opaque"), 0) << "fully transparent before any click";
  EXPECT_EQ(Select(run.trace, "show", "hwnd", 2).size(), 1u);
}

TEST(MessageWindowRoad, EachClickGrowsTheBubbleInFiveStepsWithin380Ms) {
  SimResult run = RunSim({"--until", "4000"}, Clicks(1, 3000, 0));
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  // Cutting at 3000 drops the transparent present made at start-up, so the list begins with the
  // one caused by the click.
  auto presents = Since(Select(run.trace, "present", "hwnd", 2), 3000);
  std::vector<int64_t> times, opaque;
  for (const TraceEvent& e : presents) {
    times.push_back(e.t());
    opaque.push_back(e.Int("opaque"));
  }
  // The click itself draws step 0, the first step follows after 100 ms and the other four at 70 ms
  // each: 100 + 4 * 70 = 380.
  EXPECT_EQ(times, (std::vector<int64_t>{3000, 3100, 3170, 3240, 3310, 3380}));
  ASSERT_EQ(opaque.size(), 6u);
  EXPECT_EQ(opaque[0], 0);
  for (size_t i = 1; i < opaque.size(); ++i) EXPECT_GT(opaque[i], opaque[i - 1]) << "step " << i;
  EXPECT_GT(opaque[5], 40000) << "the whole bubble";
}

TEST(MessageWindowRoad, TextsComeInTurnAndTheLastTwoAreMarked) {
  // The clicks come at 3000, 3600 and so on up to 3000 + 16 * 600 = 12600. The spacing of 600 ms
  // is longer than the growth, so each bubble is full before the next click.
  SimResult run = RunSim({"--until", "30000"}, Clicks(17, 3000, 600));
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  auto answers = Select(run.trace, "send", "msg", UM_NEXTTEXT);
  ASSERT_EQ(answers.size(), 17u);
  std::vector<int64_t> results;
  for (const TraceEvent& e : answers) {
    results.push_back(e.Int("result"));
    EXPECT_EQ(e.Int("hwnd"), 2);
  }
  std::vector<int64_t> expected(17, 0);
  // Indexes 14 and 15 are the 15th and 16th texts. The 17th click is back at the first text and
  // answers 0 again.
  expected[14] = expected[15] = 1;
  EXPECT_EQ(results, expected);
  // The photo is asked for exactly with the two marked texts.
  std::vector<TraceEvent> popups;  // UM_POPUP shares its number with the bubble's own UM_SHOWSTEP
  for (const TraceEvent& e : Select(run.trace, "send", "msg", UM_POPUP))
    if (e.Int("hwnd") != 2) popups.push_back(e);
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].t(), answers[14].t());
  EXPECT_EQ(popups[1].t(), answers[15].t());
  EXPECT_EQ(popups[0].Int("wparam"), -3);
  EXPECT_EQ(popups[0].Int("lparam"), 2) << "the message window's handle";
  // The 17th text is the first again: the same full bubble.
  auto presents = Select(run.trace, "present", "hwnd", 2);
  // Looks for a present at exactly the time t and gives its checksum, or -1 when none falls on
  // that millisecond.
  auto full_at = [&](int64_t t) {
    for (const TraceEvent& e : presents)
      if (e.t() == t) return e.Int("crc");
    return int64_t{-1};
  };
  const int64_t grown = kBubbleGrowth.count();
  EXPECT_EQ(full_at(3000 + 16 * 600 + grown), full_at(3000 + grown));
  // The second text must give another checksum than the first; otherwise the equality above would
  // say nothing about which text was drawn.
  EXPECT_NE(full_at(3000 + 600 + grown), full_at(3000 + grown));
}

TEST(MessageWindowRoad, ASecondClickRestartsTheGrowthWithTheNextText) {
  SimResult run = RunSim({"--until", "5000"}, Clicks(2, 3000, 200));
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  std::vector<int64_t> times;
  for (const TraceEvent& e : Since(Select(run.trace, "present", "hwnd", 2), 3000)) times.push_back(e.t());
  // Steps 1 and 2 of the first text, then the second from step 0; the first never reaches step 5.
  EXPECT_EQ(times, (std::vector<int64_t>{3000, 3100, 3170, 3200, 3300, 3370, 3440, 3510, 3580}));
}

TEST(MessageWindowRoad, ClicksPassThroughTheBubble) {
  // On the full bubble's body, away from the heart.
  SimResult run = RunSim({"--until", "4000"}, Clicks(1, 3000, 0) + "3500 lclick 650 600\n3600 rclick 650 600\n");
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  auto inputs = Select(run.trace, "input");
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[1].Int("hwnd"), 0);
  EXPECT_EQ(inputs[2].Int("hwnd"), 0);
}

TEST(MessageWindowRoad, FollowsTheWorkAreaWithoutRedrawing) {
  // The new area runs from 100 to 1820, so it is 1720 wide and 1000 high, and the expected place
  // is worked out from these two sizes.
  SimResult run = RunSim({"--until", "5000"}, Clicks(1, 3000, 0) + "4000 workarea 100 0 1820 1000\n");
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  auto moves = Since(Select(run.trace, "move", "hwnd", 2), 4000);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].Int("x"), GrownBubble(1720, 1000).x) << "the work area's left is not added";
  EXPECT_EQ(moves[0].Int("y"), GrownBubble(1720, 1000).y);
  // The window is only moved; its picture stays the one presented before.
  EXPECT_TRUE(Since(Select(run.trace, "present", "hwnd", 2), 4000).empty());
}

}  // namespace
}  // namespace belvo::testing
