// The photo window on the headless display: transparent at the screen's
// corner until a marked text pops it up over the bubble with a kiss.
#include <gtest/gtest.h>

#include "WindowPhoto.h"
#include "support/card_geometry.h"
#include "support/card_script.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

// Checks the photo window, handle 3, through the traces of simulated runs: it is created
// invisible, and the 15th and 16th clicks pop it up, start the kiss and let it fade. This list is
// the constant alpha of each present in one fade. The drop grows by one at each tick, 2, 3, 4 and
// so on up to 22, and the last step, which would fall below zero, ends at 0. Both fade tests
// compare their presents with the whole list, so a missing or an extra tick fails them.
const std::vector<int64_t> kFade = {254, 252, 249, 245, 240, 234, 227, 219, 210, 200, 189, 177,
                                    164, 150, 135, 119, 102, 84,  65,  45,  24,  2,   0};

TEST(PhotoWindowRoad, CreatedThirdAtTheCornerAndInvisible) {
  SimResult run = RunSim({"--until", "3000"});
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  auto creates = Select(run.trace, "create", "hwnd", 3);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].Str("class"), "BelvoWindowPhoto");
  EXPECT_EQ(creates[0].Str("title"), "Message");
  EXPECT_EQ(creates[0].Int("exstyle"), WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_TRANSPARENT);
  EXPECT_EQ(creates[0].Int("owner"), 1);
  auto moves = Select(run.trace, "move", "hwnd", 3);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].Int("x"), 0);
  EXPECT_EQ(moves[0].Int("y"), 0);
  EXPECT_EQ(moves[0].Int("w"), kPhotoWidth);
  EXPECT_EQ(moves[0].Int("h"), kPhotoHeight);
  auto presents = Select(run.trace, "present", "hwnd", 3);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_EQ(presents[0].Int("alpha"), 0);
  EXPECT_GT(presents[0].Int("opaque"), 100000) << "the photo is there, at constant alpha 0";
  // The photo's file was written and deleted before any window existed.
  auto files = Select(run.trace, "file");
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(files[0].Str("op"), "write");
  EXPECT_EQ(files[0].Int("bytes"), static_cast<int64_t>(ReadFile(std::string(PROJECT_RES) + "/photo.jpg").size()));
  EXPECT_EQ(files[1].Str("op"), "delete");
  EXPECT_EQ(files[1].Str("path"), files[0].Str("path"));
  EXPECT_EQ(files[1].Str("ok"), "true");
  // Adding 1 lets the deletion fall in the same millisecond as the window's creation, but not
  // later.
  EXPECT_LT(files[1].t(), creates[0].t() + 1);
  EXPECT_EQ(Select(run.trace, "create")[0].Int("hwnd"), 1);
}

TEST(PhotoWindowRoad, TheFifteenthClickPopsThePhotoUpAndItFades) {
  const int first = 3000, every = 600;
  // 3000 + 14 * 600 = 11400. The run goes on for 2000 ms more, well past the 880 ms of the fade.
  const int fifteenth = first + 14 * every;
  SimResult run = RunSim({"--until", std::to_string(fifteenth + 2000)}, Clicks(15, first, every));
  ASSERT_EQ(run.exit_status, 0) << run.error_output;

  auto moves = Since(Select(run.trace, "move", "hwnd", 3), fifteenth);
  ASSERT_EQ(moves.size(), 1u);
  // The window stands relative to the bubble's place at (517, 528). The halved offset is rounded
  // towards zero, to -67 and not -68, which gives x = 450.
  EXPECT_EQ(moves[0].Int("x"), 517 - 67) << "-135 div 2 is -67";
  EXPECT_EQ(moves[0].Int("y"), 528 - 37);

  auto presents = Since(Select(run.trace, "present", "hwnd", 3), fifteenth);
  std::vector<int64_t> alphas, times;
  for (const TraceEvent& e : presents) {
    alphas.push_back(e.Int("alpha"));
    times.push_back(e.t() - fifteenth);
  }
  EXPECT_EQ(alphas, kFade);
  ASSERT_EQ(times.size(), kFade.size());
  // The 23 presents are 40 ms apart, so the last, with alpha 0, comes 22 * 40 = 880 ms after the
  // click.
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], static_cast<int64_t>(40 * i)) << "tick " << i;
  auto timers = Since(Select(run.trace, "timer", "hwnd", 3), fifteenth);
  // There are 22 timer events for 23 alphas, because the first picture, at 254, comes with the
  // click itself.
  EXPECT_EQ(timers.size(), kFade.size() - 1) << "no timer after the photo is gone";

  auto sounds = Select(run.trace, "sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].t(), fifteenth);
  EXPECT_EQ(sounds[0].Str("name"), "KISS");
  // SND_ASYNC lets the call return while the sound plays, so the kiss does not hold up the fade.
  EXPECT_EQ(sounds[0].Int("flags"), SND_RESOURCE | SND_ASYNC);
  std::vector<TraceEvent> popups;
  // The message number alone is not enough: window 2 uses the same number for its own steps, so
  // the handle picks out the photo's messages.
  for (const TraceEvent& e : Select(run.trace, "send", "msg", UM_POPUP))
    if (e.Int("hwnd") == 3) popups.push_back(e);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].Int("lparam"), 2);
}

TEST(PhotoWindowRoad, TheSixteenthClickRestartsTheFadeAndTheKiss) {
  const int fifteenth = 3000 + 14 * 600;
  // The ticks of the first fade fall at 200 and 240 ms, so at 210 the photo is still partly
  // visible and a tick is pending.
  const int sixteenth = fifteenth + 210;  // between two fade ticks
  std::string script = Clicks(15, 3000, 600) + Clicks(1, sixteenth, 0);
  SimResult run = RunSim({"--until", std::to_string(fifteenth + 3000)}, script);
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  std::vector<int64_t> alphas;
  for (const TraceEvent& e : Since(Select(run.trace, "present", "hwnd", 3), sixteenth))
    alphas.push_back(e.Int("alpha"));
  // The list must match from end to end: a tick left over from the first fade would add an alpha
  // and break the equality.
  EXPECT_EQ(alphas, kFade) << "from 254 again, to the end";
  auto sounds = Select(run.trace, "sound");
  // One kiss for each marked text, the second starting with the click and not waiting for the
  // fade.
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[1].t(), sixteenth);
}

}  // namespace
}  // namespace belvo::testing
