// belvo3-sim --scale: a scaled desktop. The card sees 96 dpi and a screen of
// its own pixels; the virtual screen, its shots and the trace are in the
// screen's pixels, every window, place and picture grown by the factor, and
// clicks are taken back down to the card's pixels.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>

#include "support/card_geometry.h"
#include "support/scaled_compare.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

RgbPicture ReadPngPart(const std::string& path, int left, int top, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  RgbPicture part{width, height, {}};
  for (int y = top; y < top + height; ++y) {
    const uint8_t* row = &rgb[(static_cast<size_t>(y) * image.width + left) * 3];
    part.rgb.insert(part.rgb.end(), row, row + width * 3);
  }
  return part;
}

// A 1280 x 1024 screen of the card's pixels, no taskbar: the heart comes up
// at kStartingHeart, rests at kRestingHeart, and the grown bubble stands at
// kGrownBubble.
struct ScaledRun {
  SimResult result;
  RgbPicture bubble;
};

ScaledRun RunScaled(const ScratchDir& dir, double factor, const std::string& name) {
  auto s = [&](int card) { return static_cast<int>(std::lround(card * factor)); };
  std::string shot = dir.File(name + ".png");
  const std::string width = std::to_string(s(kScreenWidth)), height = std::to_string(s(kScreenHeight));
  std::vector<std::string> arguments{
      "--screen", width + "x" + height, "--workarea", "0,0," + width + "," + height, "--until", "4500"};
  if (factor != 1) {
    arguments.push_back("--scale");
    arguments.push_back(factor == 2 ? "2" : "1.5");
  }
  // The click lands on the heart's middle, in the screen's pixels.
  std::string script = "3500 lclick " + std::to_string(s(MiddleX(kRestingHeart))) + " " +
                       std::to_string(s(MiddleY(kRestingHeart))) + "\n4200 shot " + shot + "\n";
  ScaledRun run{RunSim(arguments, script), {}};
  const Box& bubble = kGrownBubble;
  run.bubble = ReadPngPart(shot, s(bubble.x), s(bubble.y), s(bubble.width), s(bubble.height));
  return run;
}

TEST(ScaledScreen, WindowsPlacesAndPicturesGrowByTheFactor) {
  ScratchDir dir;
  ScaledRun plain = RunScaled(dir, 1, "plain");
  ASSERT_EQ(plain.result.exit_status, 0) << plain.result.error_output;
  ASSERT_EQ(plain.bubble.width, kBubbleWidth) << "no shot";
  for (double factor : {2.0, 1.5}) {
    SCOPED_TRACE("factor " + std::to_string(factor));
    auto s = [&](int card) { return static_cast<int>(std::lround(card * factor)); };
    ScaledRun scaled = RunScaled(dir, factor, factor == 2 ? "double" : "half-again");
    ASSERT_EQ(scaled.result.exit_status, 0) << scaled.result.error_output;
    auto created = Select(scaled.result.trace, "create", "hwnd", 1);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Int("x"), s(kStartingHeart.x));
    EXPECT_EQ(created[0].Int("y"), s(kStartingHeart.y));
    EXPECT_EQ(created[0].Int("w"), s(kHeartWidth));
    EXPECT_EQ(created[0].Int("h"), s(kHeartHeight));
    auto moves = Select(scaled.result.trace, "move", "hwnd", 1);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().Int("y"), s(kRestingHeart.y)) << "it rests on the bottom edge";
    auto inputs = Select(scaled.result.trace, "input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].Int("hwnd"), 1) << "the click reached the heart";
    ASSERT_EQ(scaled.bubble.width, s(kBubbleWidth)) << "no shot";
    Nearness near = CompareScaled(plain.bubble, scaled.bubble, factor);
    EXPECT_LT(near.mean_error, 4.0);
    EXPECT_LT(near.far_share, 0.01) << "every line of the text whole";
  }
}

TEST(ScaledScreen, DpiAndScaleExcludeEachOther) {
  SimResult run = RunSim({"--dpi", "120", "--scale", "2", "--until", "100"});
  EXPECT_NE(run.exit_status, 0);
  EXPECT_NE(run.error_output.find("--dpi and --scale exclude each other"), std::string::npos) << run.error_output;
}

}  // namespace
}  // namespace belvo::testing
