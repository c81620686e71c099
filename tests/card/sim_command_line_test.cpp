// belvo3-sim's own command line and script: bad input ends the run before it
// starts, with the place and the problem on one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "formats/png.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

TEST(SimScript, BadLinesAreRefusedWithTheirPlace) {
  struct Case {
    const char* script;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"100 jump 1 2\n", 1, "unknown action 'jump'"},
      {"# a comment\n\n100 lclick 5\n", 3, "takes 2 numbers"},
      {"100 lclick 5 x\n", 1, "'x' is not a whole number"},
      {"500 lclick 1 1\n400 rclick 1 1\n", 2, "comes before 500"},
      {"-5 lclick 1 1\n", 1, "not a time"},
      {"100\n", 1, "needs an action"},
      {"100 workarea 10 0 5 100\n", 1, "right above its left"},
      {"100 shot picture.jpg\n", 1, ".png"},
      {"100 close\n", 1, "takes one word"},
  };
  for (const Case& c : cases) {
    SimResult run = RunSim({"--until", "1000"}, c.script);
    EXPECT_EQ(run.exit_status, 2) << c.script;
    EXPECT_TRUE(run.trace.empty()) << c.script << ": nothing may run";
    std::string where = ".script:" + std::to_string(c.line) + ": ";
    EXPECT_NE(run.error_output.find("belvo3-sim: "), std::string::npos) << run.error_output;
    EXPECT_NE(run.error_output.find(where), std::string::npos) << c.script << " -> " << run.error_output;
    EXPECT_NE(run.error_output.find(c.says), std::string::npos) << c.script << " -> " << run.error_output;
  }
}

TEST(SimCommandLine, BadOptionsAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"--screen", "1920"},
      {"--screen", "0x100"},
      {"--workarea", "0,0,10"},
      {"--dpi", "abc"},
      {"--until", "-1"},
      {"--bogus"},
      {"--until"},
      {"--script", "/nonexistent/x"},
      {"--fps", "30"},
      {"--film", "/proc/belvo-film"},
      {"--film", "x", "--fps", "0"},
  };
  for (const auto& arguments : cases) {
    SimResult run = RunSim(arguments);
    EXPECT_EQ(run.exit_status, 2) << arguments[0];
    EXPECT_EQ(run.error_output.rfind("belvo3-sim: ", 0), 0u) << run.error_output;
  }
}

using belvo::formats::ReadPngRgb;

TEST(SimShot, ShowsTheRestingHeartOverTheBackground) {
  ScratchDir dir;
  std::string shot = dir.File("resting.png");
  SimResult run = RunSim({"--screen", "800x600", "--until", "3500"}, "3000 shot " + shot + "\n");
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadPngRgb(shot, width, height, rgb));
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  auto pixel = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; };
  // The card rests at (288, 360) with the default 40-pixel taskbar.
  const uint8_t* heart = pixel(288 + 111, 360 + 100);
  EXPECT_GT(heart[0], 120);
  EXPECT_GT(heart[0], 2 * heart[1]) << "red in the middle of the heart";
  const uint8_t* sky = pixel(20, 20);
  EXPECT_GT(sky[2], sky[0]) << "the background is bluish";
  const uint8_t* corner = pixel(288 + 1, 360 + 1);
  EXPECT_EQ(corner[0], pixel(288 - 3, 360 + 1)[0]) << "the window's transparent corner shows the background";
}

TEST(SimFilm, FramesAtTheirRateCroppedToWhatTheCardShows) {
  ScratchDir dir;
  std::string frames = dir.File("frames");
  SimResult run = RunSim({"--film", frames, "--fps", "10", "--until", "3000"});
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  // Frames at 0, 100, ... 3000 ms of virtual time.
  for (int i = 0; i <= 30; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05d.png", i);
    ASSERT_TRUE(std::filesystem::exists(frames + name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(frames + "/frame00031.png"));
  int width = 0, height = 0;
  std::vector<uint8_t> first, last;
  ASSERT_TRUE(ReadPngRgb(frames + "/frame00000.png", width, height, first));
  // The heart from where it appears (848, 420) down to its rest (y 840) and the
  // one tick that passes it (861), with a margin of 24 pixels; even sides for
  // video encoders.
  EXPECT_EQ(width % 2, 0);
  EXPECT_EQ(height % 2, 0);
  EXPECT_LE(width, 223 + 48);
  EXPECT_GE(width, 150);
  EXPECT_GE(height, 1040 - 432);
  EXPECT_LE(height, 861 + 200 + 24 - 396);
  int last_width = 0, last_height = 0;
  ASSERT_TRUE(ReadPngRgb(frames + "/frame00030.png", last_width, last_height, last));
  EXPECT_EQ(last_width, width);
  EXPECT_NE(first, last) << "the heart has dropped";
}

TEST(SimShot, UnwritableShotIsReportedAndTheRunGoesOn) {
  SimResult run = RunSim({"--until", "2000"}, "1000 shot /nonexistent/dir/x.png\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.error_output.find("cannot write the shot /nonexistent/dir/x.png"), std::string::npos)
      << run.error_output;
  EXPECT_EQ(run.trace.back().ev(), "stop");
}

}  // namespace
}  // namespace belvo::testing
