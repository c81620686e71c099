// The Belvo3.exe that `make card CARD=examples/cards/english` writes, under
// Wine beside the default card's: after a click its bubble shows its own
// first text. The bubbles are kept as PNG files for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "formats/png.h"
#include "windows/wine_desktop.h"

namespace belvo::wine {
namespace {

using Clock = std::chrono::steady_clock;

using testing::kBubbleHeight;
using testing::kBubbleWidth;
using testing::kHeartHeight;
using testing::kHeartWidth;

// The text's rectangle inside the bubble.
constexpr Rect kTextArea{34, 30, 278, 160};

// Dark blue ink on the bubble's pale fill: blue well above red.
bool Ink(const unsigned char* rgb) { return rgb[2] > rgb[0] + 40 && rgb[0] < 170; }

class WineOwnCardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desktop_ = new WineDesktop(WINE_PROBE_EXE); }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void TearDown() override {
    if (desktop_->problem().empty()) desktop_->EndAllPrograms();
  }

  std::optional<WindowGeometry> Mapped(const std::string& title, int width, int height) {
    for (const WindowGeometry& w : desktop_->WindowsTitled(title))
      if (w.viewable && w.rect.width == width && w.rect.height == height) return w;
    return std::nullopt;
  }

  // Starts `exe`, waits until its heart rests, clicks it and returns the
  // bubble's text area once the text has stood still for half a second.
  std::vector<unsigned char> FirstText(const std::string& exe, const std::string& name, const std::string& png) {
    std::unique_ptr<Child> card = desktop_->Start(exe, name);
    const int rest_y = desktop_->work_area().bottom() - kHeartHeight;
    std::optional<WindowGeometry> heart;
    for (auto deadline = Clock::now() + 40s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      heart = Mapped("Belvo", kHeartWidth, kHeartHeight);
      if (heart && heart->rect.y == rest_y) break;
    }
    if (!heart || heart->rect.y != rest_y) {
      ADD_FAILURE() << name << ": the heart never rested at y " << rest_y << "; it printed " << desktop_->Log(name);
      return {};
    }
    std::optional<WindowGeometry> bubble = Mapped("Message", kBubbleWidth, kBubbleHeight);
    if (!bubble) {
      ADD_FAILURE() << name << ": no bubble window";
      return {};
    }
    desktop_->Click(heart->rect.x + kHeartWidth / 2, heart->rect.y + kHeartHeight / 2, 1);
    const Rect text{bubble->rect.x + kTextArea.x, bubble->rect.y + kTextArea.y, kTextArea.width, kTextArea.height};
    std::vector<unsigned char> last, now;
    auto steady_since = Clock::now();
    for (auto deadline = Clock::now() + 10s; Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
      now = desktop_->screen().Rgb(text);
      if (now != last) steady_since = Clock::now();
      last = now;
      int ink = 0;
      for (size_t i = 0; i + 2 < now.size(); i += 3) ink += Ink(&now[i]) ? 1 : 0;
      if (ink > 200 && Clock::now() - steady_since > 500ms) break;
    }
    std::string error;
    std::vector<unsigned char> whole = desktop_->screen().Rgb(bubble->rect);
    if (!belvo::formats::WritePng(png, bubble->rect.width, bubble->rect.height, belvo::formats::PngPixels::kRgb, whole,
                                  error))
      std::cout << "cannot keep the bubble: " << error << "\n";
    EXPECT_TRUE(card->Running()) << name << " ended: " << desktop_->Log(name);
    return now;
  }

  static WineDesktop* desktop_;
};

WineDesktop* WineOwnCardTest::desktop_ = nullptr;

TEST_F(WineOwnCardTest, TheEnglishCardShowsItsOwnFirstTextAfterAClick) {
  ASSERT_TRUE(desktop_->problem().empty()) << desktop_->problem();
  ASSERT_TRUE(std::filesystem::exists(ENGLISH_EXE)) << ENGLISH_EXE << " is missing: make_card_english makes it";
  std::vector<unsigned char> english = FirstText(ENGLISH_EXE, "english", SHOTS "/english-first-text.png");
  desktop_->EndAllPrograms();
  std::vector<unsigned char> russian = FirstText(BELVO3_EXE, "default", SHOTS "/default-first-text.png");
  ASSERT_EQ(english.size(), russian.size());
  ASSERT_FALSE(english.empty());

  // Both show a text; the ink falls elsewhere, so the texts differ.
  int english_ink = 0, russian_ink = 0, either_only = 0;
  for (size_t i = 0; i + 2 < english.size(); i += 3) {
    bool e = Ink(&english[i]), r = Ink(&russian[i]);
    english_ink += e;
    russian_ink += r;
    either_only += e != r;
  }
  std::cout << "ink pixels in the text area: english " << english_ink << ", default " << russian_ink
            << ", in one of them only " << either_only << " (bubbles kept in " << SHOTS << ")\n";
  EXPECT_GT(english_ink, 500);
  EXPECT_GT(russian_ink, 500);
  EXPECT_GT(either_only, (english_ink + russian_ink) / 3);
}

}  // namespace
}  // namespace belvo::wine
