// belvo3-sim's own command line and script: bad input ends the run before it
// starts, with the place and the problem on one line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/card_geometry.h"
#include "support/child_process.h"
#include "formats/png.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

// Starts the simulator with bad arguments, bad scripts and places it cannot write to, and then
// with good ones, and checks exit status, error text, trace and the files left behind. Status 2
// stands for input refused before anything runs, which an empty trace proves; status 1 stands for
// output that could not be written. ExpectOneLine holds the form that the error tests share. The
// last tests decode the PNG files of a shot and a film and check places and sizes in them.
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
    // The script's path changes from run to run, so only its ending, the line number and the
    // colons are compared.
    std::string where = ".script:" + std::to_string(c.line) + ": ";
    EXPECT_NE(run.error_output.find("belvo3-sim: "), std::string::npos) << run.error_output;
    EXPECT_NE(run.error_output.find(where), std::string::npos) << c.script << " -> " << run.error_output;
    EXPECT_NE(run.error_output.find(c.says), std::string::npos) << c.script << " -> " << run.error_output;
  }
}

// Exactly one line on standard error, starting with the program's name.
void ExpectOneLine(const SimResult& run, const std::string& what) {
  // rfind with position 0 can match only at the very start, so this tests the beginning of the
  // text without searching the rest.
  EXPECT_EQ(run.error_output.rfind("belvo3-sim: ", 0), 0u) << what << " -> " << run.error_output;
  // Counting the newlines also makes sure that the one line is ended.
  EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1)
      << what << " -> " << run.error_output;
}

TEST(SimScript, OffendingTextIsShownEscapedWholePastANul) {
  using namespace std::string_literals;
  // The s suffix keeps the string's full length. As a plain C string the script would end at the
  // NUL, and the tail after it would not reach the simulator.
  SimResult run = RunSim({"--until", "1000"}, "100 lclick 1 1\n200 ju\x1b[2Jmp\0 \x7f tail\n"s);
  EXPECT_EQ(run.exit_status, 2);
  ExpectOneLine(run, "control bytes");
  EXPECT_NE(run.error_output.find(".script:2: unknown action 'ju\\x1b[2Jmp\\x00'"), std::string::npos)
      << run.error_output;
  // The message quotes the word and then the whole line, with the control bytes written as \x and
  // two digits, so they cannot act on a terminal or break the line.
  EXPECT_NE(run.error_output.find("in '200 ju\\x1b[2Jmp\\x00 \\x7f tail'"), std::string::npos) << run.error_output;
}

TEST(SimCommandLine, UsageErrorsAreOneLineAndStatusTwo) {
  ScratchDir dir;
  std::string fifo = dir.File("fifo");
  // Nobody writes to this FIFO, so a plain open for reading would wait without end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string big = dir.File("big.script");
  {
    // The block closes the stream, so the whole file is on disk before the simulator reads it. It
    // is one byte longer than 16 MiB: 16777216 + 1.
    std::ofstream out(big);
    out << std::string((16u << 20) + 1, '#');
  }
  // Beside malformed values there are options that are wrong only together or alone: a work area
  // outside its screen, --fps without --film, and --audio with --no-audio. The script paths cover
  // a missing file, an empty name, an endless device, a FIFO, a directory and a file that is too
  // big.
  const std::vector<std::vector<std::string>> cases = {
      {"--screen", "1920"},
      {"--screen", "0x100"},
      {"--workarea", "0,0,10"},
      {"--workarea", "5000,5000,6000,6000"},
      {"--screen", "800x600", "--workarea", "0,0,1920,1040"},
      {"--dpi", "abc"},
      {"--until", "-1"},
      {"--bogus"},
      {"--until"},
      {"--script", "/nonexistent/x"},
      {"--script", ""},
      {"--script", "/dev/zero"},
      {"--script", fifo},
      {"--script", dir.path()},
      {"--script", big},
      {"--fps", "30"},
      {"--film", "x", "--fps", "0"},
      {"--audio", "x.wav", "--no-audio"},
  };
  for (const auto& arguments : cases) {
    std::string what = arguments[0] + " " + (arguments.size() > 1 ? arguments[1] : "");
    auto started = std::chrono::steady_clock::now();
    SimResult run = RunSim(arguments);
    // What this catches is a wait for ever (a FIFO, /dev/zero), not a speed:
    // the bound leaves room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << what;
    EXPECT_EQ(run.exit_status, 2) << what;
    ExpectOneLine(run, what);
    EXPECT_TRUE(run.trace.empty()) << what << ": nothing may run";
  }
  // This line is well formed, with four numbers and its right above its left. It is refused only
  // when compared with the screen, whose height is less than 5000, and the message still names the
  // script's line.
  SimResult off_screen = RunSim({"--until", "1000"}, "100 workarea 0 0 1920 5000\n");
  EXPECT_EQ(off_screen.exit_status, 2);
  ExpectOneLine(off_screen, "scripted work area");
  EXPECT_NE(off_screen.error_output.find(".script:1: the work area must lie inside the screen"), std::string::npos)
      << off_screen.error_output;
}

// What the run must write and cannot: one line, status 1, and the card
// still cleans up after itself.
TEST(SimCommandLine, WhatCannotBeWrittenIsOneLineAndStatusOne) {
  struct Case {
    std::vector<std::string> arguments;
    std::string script;
    const char* says;
  };
  // The paths fail at different moments: /dev/full can be opened but refuses the data with "no
  // space left", while a path under /nonexistent cannot even be opened. The trace is tried with
  // both clocks.
  const Case cases[] = {
      {{"--trace", "/dev/full"}, "", "cannot write the trace /dev/full"},
      {{"--realtime", "--until", "300", "--trace", "/dev/full"}, "", "cannot write the trace /dev/full"},
      {{"--trace", "/nonexistent/dir/t"}, "", "cannot write the trace /nonexistent/dir/t"},
      {{}, "1000 shot /nonexistent/dir/x.png\n", "cannot write the shot /nonexistent/dir/x.png"},
      {{"--film", "/proc/belvo-film"}, "", "cannot make the film directory /proc/belvo-film"},
      {{"--audio", "/nonexistent/dir/mix.wav"}, "", "cannot write the mix /nonexistent/dir/mix.wav"},
      {{"--audio", "/dev/full"}, "", "cannot write the mix /dev/full"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // A runtime directory of its own lets the test look inside after the run and find only what
    // this card left there.
    std::string runtime = dir.File("runtime");
    std::filesystem::create_directory(runtime);
    std::vector<std::string> arguments = {"--until", "2000"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SimProcess process(dir, runtime, arguments, c.script);
    SimResult run = process.Wait();
    EXPECT_EQ(run.exit_status, 1) << c.says;
    ExpectOneLine(run, c.says);
    EXPECT_NE(run.error_output.find(c.says), std::string::npos) << run.error_output;
    EXPECT_FALSE(std::filesystem::exists(runtime + "/bel1.TMP")) << c.says;
  }
}

TEST(SimCommandLine, RunStoppedAtItsEndLeavesNoFileBehind) {
  for (bool realtime : {false, true}) {
    ScratchDir dir;
    std::string runtime = dir.File("runtime");
    std::filesystem::create_directory(runtime);
    std::vector<std::string> arguments = {"--until", "1500"};
    if (realtime) arguments.push_back("--realtime");
    SimProcess process(dir, runtime, arguments);
    SimResult run = process.Wait();
    EXPECT_EQ(run.exit_status, 0) << run.error_output;
    ASSERT_FALSE(run.trace.empty());
    // A stop as the last event shows that the run reached the time given with --until and was
    // ended there.
    EXPECT_EQ(run.trace.back().ev(), "stop");
    bool written = std::any_of(run.trace.begin(), run.trace.end(), [](const TraceEvent& e) {
      return e.ev() == "file" && e.Str("op") == "write" && e.Str("ok") == "true";
    });
    // Without this check the empty directory below would prove nothing, since a card that wrote no
    // file would pass as well.
    EXPECT_TRUE(written) << "the tune's file was there while the card ran";
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << (realtime ? "realtime" : "virtual clock");
  }
}

// --version answers on standard output and runs nothing.
TEST(SimCommandLine, VersionNamesTheProgramAndItsVersion) {
  ToolResult run = RunTool({BELVO_SIM, "--version"}, {}, 10s);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "belvo3-sim " BELVO_VERSION "\n");
  // Standard error must stay empty, so a caller can take the version from standard output alone.
  EXPECT_EQ(run.errors, "");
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
  // Gives a pointer to the red, green and blue bytes of one pixel. Rows are stored without
  // padding: at width 800 the pixel (20, 20) starts at byte (20 * 800 + 20) * 3 = 48060. The
  // pointer holds only as long as the vector is not resized.
  auto pixel = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; };
  // The card rests at (288, 360) with the default 40-pixel taskbar.
  const uint8_t* heart = pixel(288 + 111, 360 + 100);
  // Two conditions are needed for red: the channel must be bright, and more than twice the green,
  // which a white or grey pixel would not be.
  EXPECT_GT(heart[0], 120);
  EXPECT_GT(heart[0], 2 * heart[1]) << "red in the middle of the heart";
  const uint8_t* sky = pixel(20, 20);
  EXPECT_GT(sky[2], sky[0]) << "the background is bluish";
  const uint8_t* corner = pixel(288 + 1, 360 + 1);
  // The two points, (289, 361) inside the window and (285, 361) outside it, lie on the same row,
  // so a background that changes only from top to bottom has the same colour at both.
  EXPECT_EQ(corner[0], pixel(288 - 3, 360 + 1)[0]) << "the window's transparent corner shows the background";
}

TEST(SimFilm, FramesAtTheirRateCroppedToWhatTheCardShows) {
  ScratchDir dir;
  std::string frames = dir.File("frames");
  // Ten frames a second are 100 ms apart, and both ends count, so 3000 ms give 31 frames, numbered
  // 0 to 30.
  SimResult run = RunSim({"--film", frames, "--fps", "10", "--until", "3000"});
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  // Frames at 0, 100, ... 3000 ms of virtual time.
  for (int i = 0; i <= 30; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05d.png", i);
    ASSERT_TRUE(std::filesystem::exists(frames + name)) << name;
  }
  // The frame at the end time is the last one; a number 31 would mean a frame past --until.
  EXPECT_FALSE(std::filesystem::exists(frames + "/frame00031.png"));
  int width = 0, height = 0;
  std::vector<uint8_t> first, last;
  ASSERT_TRUE(ReadPngRgb(frames + "/frame00000.png", width, height, first));
  // The heart from where it appears (848, 420) down to its rest (y 840) and the
  // one tick that passes it (861), with a margin of 24 pixels; even sides for
  // video encoders.
  EXPECT_EQ(width % 2, 0);
  EXPECT_EQ(height % 2, 0);
  // 48 is the margin of 24 pixels on both sides; the heart falls straight down, so the width needs
  // no more.
  EXPECT_LE(width, kHeartWidth + 48);
  EXPECT_GE(width, 150);
  EXPECT_GE(height, 1040 - 432);
  // The upper bound runs from the crop's top, 420 - 24 = 396, to the heart's lowest bottom edge
  // plus its margin, 861 + kHeartHeight + 24.
  EXPECT_LE(height, 861 + kHeartHeight + 24 - 396);
  int last_width = 0, last_height = 0;
  ASSERT_TRUE(ReadPngRgb(frames + "/frame00030.png", last_width, last_height, last));
  // The crop is the same for the first and the last frame although the heart has moved, as a video
  // needs frames of one size.
  EXPECT_EQ(last_width, width);
  EXPECT_NE(first, last) << "the heart has dropped";
}

}  // namespace
}  // namespace belvo::testing
