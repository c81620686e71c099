// Belvo3.exe, the real Windows card, under Wine on a desktop of its own: it
// is started, watched and clicked as a person would, with xdotool and
// xwininfo, and its screen read back pixel by pixel.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "windows/wine_desktop.h"

namespace belvo::wine {
namespace {

using Clock = std::chrono::steady_clock;

using testing::kBubbleHeight;
using testing::kBubbleWidth;
using testing::kHeartHeight;
using testing::kHeartWidth;

// The grown bubble's pale fill covers tens of thousands of pixels.
constexpr int kGrownBubblePixels = 20000;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Sample {
  double seconds;
  Rect rect;
};

std::string Describe(const std::vector<Sample>& samples) {
  std::ostringstream text;
  for (const Sample& s : samples) text << "\n  " << s.seconds << " s: " << s.rect.x << "," << s.rect.y;
  return text.str();
}

std::string Describe(const std::vector<WindowGeometry>& windows) {
  if (windows.empty()) return "none";
  std::string text;
  for (const WindowGeometry& w : windows) text.append(text.empty() ? "" : ", ").append(w.Describe());
  return text;
}

class WineCardTest : public ::testing::Test {
 protected:
  // One prefix for every case: making it takes most of the run.
  static void SetUpTestSuite() {
    desktop_ = new WineDesktop(WINE_PROBE_EXE);
    if (desktop_->problem().empty())
      std::cout << "wine prefix made in " << desktop_->prefix_seconds() << " s; Wine reports the work area "
                << desktop_->work_area().x << "," << desktop_->work_area().y << "," << desktop_->work_area().right()
                << "," << desktop_->work_area().bottom() << " and the temporary directory " << desktop_->temp_dir()
                << "\n";
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(desktop_->problem().empty()) << desktop_->problem();
    ASSERT_TRUE(std::filesystem::exists(BELVO3_EXE))
        << BELVO3_EXE << " is missing: the test windows_exe_builds_for_wine builds it";
    RemoveTuneFile();  // a card killed by an earlier case leaves it behind
  }

  void TearDown() override {
    if (desktop_->problem().empty()) desktop_->EndAllPrograms();
    RemoveTuneFile();
  }

  WineDesktop& desktop() { return *desktop_; }
  const Rect& work() { return desktop_->work_area(); }
  int CentreX() { return testing::StartingHeart(work().width, work().height).x; }
  int CentreY() { return testing::StartingHeart(work().width, work().height).y; }
  int RestY() { return testing::RestingHeart(work().width, work().bottom()).y; }
  Rect ExpectedBubble() { return testing::As<Rect>(testing::GrownBubble(work().width, work().bottom())); }

  // The tune's temporary file: GetTempFileName's bel1.TMP, in whatever case
  // the system wrote it (Windows names do not differ by case).
  std::optional<std::string> TuneFile() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(desktop_->temp_dir(), error)) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "bel1.tmp") return entry.path().string();
    }
    return std::nullopt;
  }
  void RemoveTuneFile() {
    if (desktop_ == nullptr || !desktop_->problem().empty()) return;
    if (std::optional<std::string> file = TuneFile()) std::filesystem::remove(*file);
  }

  std::string TempListing() {
    std::string text;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(desktop_->temp_dir(), error))
      text.append(" ").append(entry.path().filename().string());
    return text.empty() ? " (empty)" : text;
  }

  // The one window titled "Belvo" once it is mapped.
  std::optional<WindowGeometry> WaitForMainWindow(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    do {
      std::vector<WindowGeometry> mapped = MappedWindowsTitled("Belvo");
      if (!mapped.empty()) return mapped[0];
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline);
    return std::nullopt;
  }

  std::vector<WindowGeometry> MappedWindowsTitled(const std::string& title) {
    std::vector<WindowGeometry> mapped;
    for (const WindowGeometry& w : desktop_->WindowsTitled(title))
      if (w.viewable) mapped.push_back(w);
    return mapped;
  }

  // Follows the main window until it rests on the work area's bottom edge.
  // Wine makes a new X window for a window that turns layered, so for a
  // moment after the start there may be none or two: those moments are skipped.
  std::vector<Sample> FollowDrop(Clock::time_point since, std::chrono::milliseconds timeout) {
    std::vector<Sample> samples;
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      std::vector<WindowGeometry> windows = MappedWindowsTitled("Belvo");
      if (windows.size() == 1) {
        const Rect& at = windows[0].rect;
        if (samples.empty() || samples.back().rect.y != at.y || samples.back().rect.x != at.x)
          samples.push_back(Sample{SecondsSince(since), at});
        if (at.y == RestY()) break;
      }
      std::this_thread::sleep_for(10ms);
    }
    return samples;
  }

  // Starts the card and waits until its window rests; fails the test when it does not.
  std::unique_ptr<Child> StartResting(WindowGeometry* main_window) {
    std::unique_ptr<Child> card = desktop_->Start(BELVO3_EXE, "card");
    std::optional<WindowGeometry> shown = WaitForMainWindow(30s);
    if (!shown) {
      ADD_FAILURE() << "no mapped window titled \"Belvo\" within 30 s; the card "
                    << (card->Running() ? "still runs" : "ended") << ", printed: " << desktop_->Log("card");
      return card;
    }
    std::vector<Sample> samples = FollowDrop(Clock::now(), 15s);
    if (samples.empty() || samples.back().rect.y != RestY())
      ADD_FAILURE() << "the card never rested at y " << RestY() << "; its window was at:" << Describe(samples);
    std::vector<WindowGeometry> windows = MappedWindowsTitled("Belvo");
    if (windows.size() != 1) ADD_FAILURE() << "mapped windows titled \"Belvo\": " << Describe(windows);
    if (!windows.empty()) *main_window = windows[0];
    return card;
  }

  // The window titled "Message" of the bubble's size, or nullopt.
  std::optional<WindowGeometry> BubbleWindow() {
    for (const WindowGeometry& w : desktop_->WindowsTitled("Message"))
      if (w.rect.width == kBubbleWidth && w.rect.height == kBubbleHeight) return w;
    return std::nullopt;
  }

  // Waits until the bubble's area shows at least `pixels` pale pixels;
  // returns the last count seen.
  int WaitForBubblePixels(const Rect& bubble, const Rect& heart, int pixels, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    int count = desktop_->screen().CountLight(bubble, heart);
    while (count < pixels && Clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      count = desktop_->screen().CountLight(bubble, heart);
    }
    return count;
  }

  static WineDesktop* desktop_;
};

WineDesktop* WineCardTest::desktop_ = nullptr;

// Appears centred in the work area, waits two seconds, drops with growing
// speed and rests on the bottom edge about 2.6 s after it appeared.
TEST_F(WineCardTest, AppearsCentredThenDropsOntoTheWorkAreasBottomEdge) {
  std::unique_ptr<Child> card = desktop().Start(BELVO3_EXE, "card");
  std::optional<WindowGeometry> shown = WaitForMainWindow(30s);
  auto appeared = Clock::now();
  ASSERT_TRUE(shown) << "no mapped window titled \"Belvo\" within 30 s; the card "
                     << (card->Running() ? "still runs" : "ended") << ", printed: " << desktop().Log("card");

  EXPECT_EQ(shown->rect.width, kHeartWidth) << shown->Describe();
  EXPECT_EQ(shown->rect.height, kHeartHeight) << shown->Describe();
  EXPECT_EQ(shown->rect.x, CentreX()) << "first seen as " << shown->Describe() << " in the work area " << work().width
                                      << "x" << work().height;
  EXPECT_EQ(shown->rect.y, CentreY()) << "first seen as " << shown->Describe() << " in the work area " << work().width
                                      << "x" << work().height;

  std::vector<Sample> samples = FollowDrop(appeared, 15s);
  ASSERT_FALSE(samples.empty()) << "no one mapped window titled \"Belvo\" after it appeared: "
                                << Describe(desktop().WindowsTitled("Belvo"));
  ASSERT_EQ(samples.back().rect.y, RestY()) << "it never reached the bottom edge; its positions:" << Describe(samples);
  double left_centre = samples.size() > 1 ? samples[1].seconds : samples[0].seconds;
  double rested = samples.back().seconds;
  std::cout << "the card left the centre " << left_centre << " s and rested " << rested << " s after it appeared\n";
  EXPECT_GE(left_centre, 1.5) << "it left the centre too early; its positions:" << Describe(samples);
  EXPECT_LE(left_centre, 3.5) << "it waited too long at the centre; its positions:" << Describe(samples);
  EXPECT_GE(rested, 2.1) << "it rested too early; its positions:" << Describe(samples);
  EXPECT_LE(rested, 5.0) << "it rested too late; its positions:" << Describe(samples);
  // The last tick may pass the edge for an instant before it puts the
  // window on it, so the last position seen need only be the edge.
  bool straight_down = true;
  for (size_t i = 1; i < samples.size(); ++i)
    straight_down = straight_down && samples[i].rect.x == CentreX() &&
                    (samples[i].rect.y > samples[i - 1].rect.y || i + 1 == samples.size());
  EXPECT_TRUE(straight_down) << "it did not go straight down; its positions:" << Describe(samples);
  // Growing speed: after each tick it has dropped (ticks)^2 pixels, so by
  // the middle of the drop's time it has covered about a quarter of the way
  // (a steady speed covers half).
  double middle = (left_centre + rested) / 2;
  int y_at_middle = CentreY();
  for (const Sample& s : samples)
    if (s.seconds <= middle) y_at_middle = s.rect.y;
  double covered = static_cast<double>(y_at_middle - CentreY()) / (RestY() - CentreY());
  EXPECT_LT(covered, 0.4) << "halfway through the drop it had covered " << covered
                          << " of the way, not speeding up; its positions:" << Describe(samples);

  std::vector<WindowGeometry> resting = MappedWindowsTitled("Belvo");
  ASSERT_EQ(resting.size(), 1u) << Describe(resting);
  EXPECT_EQ(resting[0].rect.y, RestY()) << resting[0].Describe();
  EXPECT_TRUE(card->Running()) << "the card ended: " << desktop().Log("card");
}

// A left click on the resting heart grows the speech bubble in its window
// above and to the left of the heart; nothing of it shows before.
TEST_F(WineCardTest, LeftClickOnTheRestingHeartGrowsTheBubbleAboveLeftOfIt) {
  WindowGeometry heart;
  std::unique_ptr<Child> card = StartResting(&heart);
  ASSERT_FALSE(HasFailure());

  std::optional<WindowGeometry> bubble = BubbleWindow();
  ASSERT_TRUE(bubble) << "no window titled \"Message\" of " << kBubbleWidth << "x" << kBubbleHeight
                      << "; the windows titled so: " << Describe(desktop().WindowsTitled("Message"));
  Rect expected = ExpectedBubble();
  EXPECT_EQ(bubble->rect.x, expected.x) << bubble->Describe();
  EXPECT_EQ(bubble->rect.y, expected.y) << bubble->Describe();
  EXPECT_LT(bubble->rect.x, heart.rect.x) << bubble->Describe() << " is not left of the heart " << heart.Describe();
  EXPECT_LT(bubble->rect.y, heart.rect.y) << bubble->Describe() << " is not above the heart " << heart.Describe();
  int before = desktop().screen().CountLight(bubble->rect, heart.rect);
  EXPECT_LT(before, 50) << "the bubble's area shows " << before << " pale pixels before any click";

  desktop().Click(heart.rect.x + kHeartWidth / 2, heart.rect.y + kHeartHeight / 2, 1);
  int after = WaitForBubblePixels(bubble->rect, heart.rect, kGrownBubblePixels, 3s);
  std::cout << "the bubble's area shows " << before << " pale pixels before the click, " << after << " after\n";
  EXPECT_GE(after, kGrownBubblePixels) << "3 s after the click the bubble's area " << bubble->Describe()
                                       << " shows only " << after << " pale pixels";
  std::optional<WindowGeometry> grown = BubbleWindow();
  ASSERT_TRUE(grown) << "the bubble's window went away: " << Describe(desktop().WindowsTitled("Message"));
  EXPECT_TRUE(grown->viewable) << grown->Describe();
  EXPECT_EQ(grown->rect.x, expected.x) << grown->Describe();
  EXPECT_EQ(grown->rect.y, expected.y) << grown->Describe();
  std::vector<WindowGeometry> hearts = MappedWindowsTitled("Belvo");
  ASSERT_EQ(hearts.size(), 1u) << Describe(hearts);
  EXPECT_EQ(hearts[0].rect.y, RestY()) << "the heart left its rest: " << hearts[0].Describe();
  EXPECT_TRUE(card->Running()) << "the card ended: " << desktop().Log("card");
}

// A right click closes the card about five seconds later with exit code 0
// (what it shows meanwhile is the headless tests' business); the tune's
// temporary file lives exactly as long.
TEST_F(WineCardTest, RightClickClosesTheCardFiveSecondsLaterTakingItsTuneFile) {
  ASSERT_FALSE(TuneFile()) << "bel1.TMP is in " << desktop().temp_dir() << " before the card starts";
  WindowGeometry heart;
  std::unique_ptr<Child> card = StartResting(&heart);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(TuneFile()) << "no bel1.TMP in " << desktop().temp_dir()
                          << " while the card runs; it holds:" << TempListing();

  desktop().Click(heart.rect.x + kHeartWidth / 2, heart.rect.y + kHeartHeight / 2, 3);
  auto clicked = Clock::now();
  std::optional<Ending> early = card->WaitFor(
      std::chrono::milliseconds(4000) - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked));
  EXPECT_FALSE(early) << "the card ended " << SecondsSince(clicked) << " s after the right click, before its farewell";
  std::optional<Ending> status = card->WaitFor(
      std::chrono::milliseconds(7000) - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked));
  ASSERT_TRUE(status) << "the card still runs 7 s after the right click; its windows: "
                      << Describe(desktop().WindowsTitled("Belvo"));
  std::cout << "the card ended " << SecondsSince(clicked) << " s after the right click\n";
  EXPECT_EQ(status->status, 0) << "printed: " << desktop().Log("card");
  EXPECT_FALSE(TuneFile()) << "bel1.TMP is still in " << desktop().temp_dir() << " after the card closed";
  EXPECT_TRUE(desktop().WindowsTitled("Belvo").empty()) << Describe(desktop().WindowsTitled("Belvo"));
}

// While one card runs, another started exits 0 at once and shows nothing.
TEST_F(WineCardTest, SecondCopyExitsAtOnceWithoutAWindow) {
  WindowGeometry heart;
  std::unique_ptr<Child> first = StartResting(&heart);  // resting, its windows made once and for all
  ASSERT_FALSE(HasFailure());
  std::vector<WindowGeometry> messages = desktop().WindowsTitled("Message");

  auto started = Clock::now();
  std::unique_ptr<Child> second = desktop().Start(BELVO3_EXE, "second");
  // Watched all its life: a window it made would show up while it runs.
  std::optional<Ending> status;
  size_t most_mains = 0;
  while (!status && Clock::now() < started + 5s) {
    most_mains = std::max(most_mains, MappedWindowsTitled("Belvo").size());
    status = second->WaitFor(20ms);
  }
  ASSERT_TRUE(status) << "the second copy still runs after 5 s; windows titled \"Belvo\": "
                      << Describe(desktop().WindowsTitled("Belvo"));
  std::cout << "the second copy ended " << SecondsSince(started) << " s after it started\n";
  EXPECT_EQ(status->status, 0) << "printed: " << desktop().Log("second");
  EXPECT_EQ(most_mains, 1u) << "a second heart showed while the second copy ran";

  std::vector<WindowGeometry> mains_after = desktop().WindowsTitled("Belvo");
  std::vector<WindowGeometry> messages_after = desktop().WindowsTitled("Message");
  ASSERT_EQ(mains_after.size(), 1u) << "windows titled \"Belvo\": " << Describe(mains_after);
  EXPECT_EQ(mains_after[0].id, heart.id) << "the first card's is " << heart.Describe() << "; now there is "
                                         << Describe(mains_after);
  EXPECT_EQ(messages_after.size(), messages.size())
      << "windows titled \"Message\" before: " << Describe(messages) << "; after: " << Describe(messages_after);
  EXPECT_TRUE(first->Running()) << "the first card ended: " << desktop().Log("card");
}

}  // namespace
}  // namespace belvo::wine
