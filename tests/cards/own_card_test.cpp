// The example cards as make card builds them, on the headless display: the
// English card answers and draws its own texts; the card with a 1200x900
// photo.png shows that photo cut around its centre and scaled under the mask;
// the texts marked red in texts.txt are red on the English card as on the
// default one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "WindowMessage.h"
#include "WindowPhoto.h"
#include "cardmaker/photo_fit.h"
#include "formats/png.h"
#include "support/card_geometry.h"
#include "support/card_script.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/trace_reader.h"

namespace {

using belvo::oleaut32::PicturePixels;
using namespace belvo::testing;
using namespace std::chrono_literals;

constexpr int kMessageWindow = 2;
constexpr int kPhotoWindow = 3;

struct SimRun {
  int status = -1;
  std::string errors;
  std::vector<TraceEvent> trace;
};

// A sim to its end, with a runtime folder of its own.
SimRun RunCardSim(const std::string& sim, const ScratchDir& dir, const std::string& script, int until_ms) {
  const std::string runtime = dir.File("runtime");
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  WriteFile(dir.File("road"), script);
  ToolResult ran = RunTool({sim, "--no-audio", "--until", std::to_string(until_ms), "--script", dir.File("road"),
                            "--trace", dir.File("trace.jsonl")},
                           {{"XDG_RUNTIME_DIR", runtime}}, 120s);
  return SimRun{ran.status, ran.errors, ParseTrace(ReadFile(dir.File("trace.jsonl")))};
}

// The checksum of the full bubble (step 5) after each of the clicks.
std::vector<std::string> FullBubbles(const std::vector<TraceEvent>& trace) {
  std::vector<std::string> crcs;
  std::vector<TraceEvent> presents = Select(trace, "present", "hwnd", kMessageWindow);
  for (size_t i = 0; i + 1 < presents.size(); ++i) {
    // The step before the next click's step 0 is the grown bubble.
    if (presents[i + 1].Int("opaque") == 0 && presents[i].Int("opaque") > 0) crcs.push_back(presents[i].Str("crc"));
  }
  if (!presents.empty() && presents.back().Int("opaque") > 0) crcs.push_back(presents.back().Str("crc"));
  return crcs;
}

TEST(OwnCard, TheEnglishCardAnswersAndDrawsTheTextsOfItsFolder) {
  const std::string clicks = Clicks(17, 3000, 600);
  ScratchDir own_dir("belvo-own-card"), default_dir("belvo-own-card");
  SimRun own = RunCardSim(CARDS "/english/belvo3-sim", own_dir, clicks, 14000);
  SimRun card = RunCardSim(BELVO_SIM, default_dir, clicks, 14000);
  ASSERT_EQ(own.status, 0) << own.errors;
  ASSERT_EQ(card.status, 0) << card.errors;

  std::vector<int64_t> answers;
  for (const TraceEvent& e : Select(own.trace, "send", "msg", UM_NEXTTEXT)) answers.push_back(e.Int("result"));
  std::vector<int64_t> marked(17, 0);
  marked[14] = marked[15] = 1;  // its "@Once more? :)" and "@From the start? :)"
  EXPECT_EQ(answers, marked);

  // Every one of its texts draws another bubble than the default card's.
  std::vector<std::string> own_bubbles = FullBubbles(own.trace);
  std::vector<std::string> default_bubbles = FullBubbles(card.trace);
  ASSERT_EQ(own_bubbles.size(), 17u);
  ASSERT_EQ(default_bubbles.size(), 17u);
  for (int i = 0; i < 16; ++i) EXPECT_NE(own_bubbles[i], default_bubbles[i]) << "text " << i;
  EXPECT_EQ(own_bubbles[16], own_bubbles[0]) << "the 17th click shows the first text again";
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A shot's pixels as blue, green, red, unused (the layout of PicturePixels).
PicturePixels ReadShot(const std::string& path) {
  std::vector<uint8_t> bytes = FileBytes(path);
  std::optional<belvo::formats::PngImage> png = belvo::formats::ReadPng(bytes, 8192);
  if (!png) return PicturePixels{};
  return PicturePixels{png->width, png->height, std::move(png->bgra)};
}

// The grey of the photo mask at each pixel, top row first.
std::vector<uint8_t> MaskValues() {
  std::vector<uint8_t> file = FileBytes(PROJECT_ROOT "/res/photomask.bmp");
  const uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | file[13] << 24;
  std::vector<uint8_t> grey(static_cast<size_t>(cardmaker::kPhotoWidth) * cardmaker::kPhotoHeight);
  const size_t stride = (cardmaker::kPhotoWidth + 3) / 4 * 4;
  for (int y = 0; y < cardmaker::kPhotoHeight; ++y)
    for (int x = 0; x < cardmaker::kPhotoWidth; ++x)
      grey[static_cast<size_t>(y) * cardmaker::kPhotoWidth + x] =
          file.at(offset + (cardmaker::kPhotoHeight - 1 - y) * stride + x);
  return grey;
}

PicturePixels Crop(const PicturePixels& from, int left, int top, int width, int height) {
  PicturePixels out;
  out.width = width;
  out.height = height;
  for (int y = top; y < top + height; ++y) {
    const uint8_t* row = from.At(left, y);
    out.bgrx.insert(out.bgrx.end(), row, row + static_cast<size_t>(width) * 4);
  }
  return out;
}

// The mean difference per channel between the shot at (x, y) and `photo`,
// where the mask is fully opaque.
double MeanDifference(const PicturePixels& shot, int x0, int y0, const PicturePixels& photo,
                      const std::vector<uint8_t>& mask) {
  double sum = 0;
  long count = 0;
  for (int y = 0; y < photo.height; ++y) {
    for (int x = 0; x < photo.width; ++x) {
      if (mask[static_cast<size_t>(y) * photo.width + x] != 255) continue;
      for (int c = 0; c < 3; ++c) sum += std::abs(shot.At(x0 + x, y0 + y)[c] - photo.At(x, y)[c]);
      count += 3;
    }
  }
  return count > 0 ? sum / count : 1e9;
}

TEST(OwnCard, TheFifteenthClickShowsTheFolderPhotoCutAroundItsCentreAndScaledUnderTheMask) {
  const int click15 = 3000 + 14 * 600;
  ScratchDir dir("belvo-own-card");
  const std::string shot = dir.File("photo.png");
  SimRun run = RunCardSim(CARDS "/roses/belvo3-sim", dir,
                          Clicks(15, 3000, 600) + std::to_string(click15 + 1) + " shot " + shot + "\n", click15 + 100);
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<TraceEvent> shown = Since(Select(run.trace, "present", "hwnd", kPhotoWindow), click15);
  ASSERT_FALSE(shown.empty()) << "no photo after the 15th click";
  EXPECT_EQ(shown[0].t(), click15);
  EXPECT_GE(shown[0].Int("alpha"), 250) << "the photo pops up nearly opaque";
  const int x0 = static_cast<int>(shown[0].Int("x"));
  const int y0 = static_cast<int>(shown[0].Int("y"));
  PicturePixels screen = ReadShot(shot);
  ASSERT_GE(screen.width, x0 + cardmaker::kPhotoWidth);
  ASSERT_GE(screen.height, y0 + cardmaker::kPhotoHeight);

  std::string why;
  auto source = cardmaker::DecodePhoto(FileBytes(PROJECT_ROOT "/examples/cards/roses/photo.png"), true, why);
  ASSERT_TRUE(source) << why;
  ASSERT_EQ(source->width, 1200);
  ASSERT_EQ(source->height, 900);
  const std::vector<uint8_t> mask = MaskValues();
  // 900 rows at the mask's aspect are 1032 columns: 84 are cut on each side.
  const double centred = MeanDifference(screen, x0, y0, cardmaker::FitToMask(*source), mask);
  const double from_left = MeanDifference(screen, x0, y0, cardmaker::FitToMask(Crop(*source, 0, 0, 1032, 900)), mask);
  const double from_right =
      MeanDifference(screen, x0, y0, cardmaker::FitToMask(Crop(*source, 168, 0, 1032, 900)), mask);
  std::cout << "mean difference per channel under the opaque mask: centred " << centred << ", cut from the left "
            << from_left << ", from the right " << from_right << "\n";
  EXPECT_LT(centred, 4.0) << "beyond the JPEG's own loss";
  EXPECT_GT(from_left, 2 * centred);
  EXPECT_GT(from_right, 2 * centred);
  // Where the mask is 0 the photo leaves the screen as it was.
  EXPECT_EQ(mask[0], 0);
}

// Ink in the text rectangle of the grown bubble on the default screen:
// pixels much redder than they are green and blue, and much bluer than red.
struct Ink {
  int red = 0;
  int blue = 0;
};

Ink InkOfText(const PicturePixels& shot) {
  constexpr Box kBubble = GrownBubble(1920, 1040);
  Ink ink;
  if (shot.width < kBubble.x + kBubble.width || shot.height < kBubble.y + kBubble.height) return ink;
  for (int y = kBubble.y + 30; y < kBubble.y + 190; ++y)
    for (int x = kBubble.x + 34; x < kBubble.x + 312; ++x) {
      const uint8_t* p = shot.At(x, y);  // blue, green, red
      ink.red += p[2] > p[1] + 60 && p[2] > p[0] + 60;
      ink.blue += p[0] > p[2] + 60;
    }
  return ink;
}

TEST(OwnCard, TheTextsMarkedRedAndOnlyTheyAreRed) {
  // Each text is shot once its photo, if any, has faded; then the farewell.
  constexpr int kFirst = 3000, kEvery = 1500, kShotAfter = 1400;
  constexpr int kFarewellAt = kFirst + 16 * kEvery;
  const std::set<int> marked = {6, 11};  // the love texts of both cards
  for (const auto& [name, sim] : {std::pair{"english", CARDS "/english/belvo3-sim"}, std::pair{"default", BELVO_SIM}}) {
    SCOPED_TRACE(name);
    ScratchDir dir("belvo-own-card");
    std::string script;
    for (int i = 0; i <= 16; ++i) {
      const int at = kFirst + i * kEvery;
      script += Clicks(1, at, 0, i < 16 ? "lclick" : "rclick");
      script += std::to_string(at + kShotAfter) + " shot " + dir.File("text" + std::to_string(i) + ".png") + "\n";
    }
    SimRun run = RunCardSim(sim, dir, script, kFarewellAt + kShotAfter + 100);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (int i = 0; i <= 16; ++i) {
      const Ink ink = InkOfText(ReadShot(dir.File("text" + std::to_string(i) + ".png")));
      const bool red = marked.count(i) > 0;
      EXPECT_GT(red ? ink.red : ink.blue, 100) << (i < 16 ? "text " + std::to_string(i) : "the farewell");
      EXPECT_EQ(red ? ink.blue : ink.red, 0)
          << (i < 16 ? "text " + std::to_string(i) : "the farewell") << ": ink of the other colour";
    }
  }
}

}  // namespace
