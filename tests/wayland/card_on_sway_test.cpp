// The card on a Wayland desktop (a private headless sway): where the heart
// comes up and rests, with and without a panel; the clicks that reach it
// and the ones that go through to the window beneath; its life and end.
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "wayland/sway_session.h"

namespace belvo::wayland_test {
namespace {

using testing::kBubbleShowsWithin;
using testing::kDropWait;
using testing::kEndsWithin;
using testing::kFarewell;
using testing::kHeartHeight;

constexpr int kCentredX = testing::kRestingHeart.x;
constexpr int kRestingY = testing::kRestingHeart.y;
constexpr int kBarHeight = 40;
constexpr Rect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};
// The tune, written out for the sequencer while the card runs.
constexpr char kTuneFile[] = "bel1.TMP";

using Place = std::pair<int, int>;

class CardOnSway : public SwayTest {
 protected:
  std::optional<Place> HeartNow() { return HeartPlace(TakeShot(), kWholeScreen); }

  // The heart's place once it is at `place`, or the last place seen.
  std::optional<Place> WaitForHeartAt(const Place& place, std::chrono::milliseconds timeout) {
    std::optional<Place> seen;
    WaitUntil(
        [&] {
          seen = HeartNow();
          return seen == place;
        },
        timeout);
    return seen;
  }

  void StartAndWaitForRest(int rest_y = kRestingY) {
    card_ = StartCard();
    ASSERT_EQ(WaitForHeartAt({kCentredX, rest_y}, 10s), Place(kCentredX, rest_y)) << CardErrors();
  }

  std::unique_ptr<Child> card_;
};

TEST_F(CardOnSway, ComesUpCentredAndDropsToTheBottomEdge) {
  ASSERT_NO_FATAL_FAILURE(StartSway());
  card_ = StartCard();
  std::optional<Place> first;
  ASSERT_TRUE(WaitUntil([&] { return (first = HeartNow()).has_value(); }, 10s)) << CardErrors();
  auto seen = std::chrono::steady_clock::now();
  EXPECT_EQ(*first, Place(kCentredX, testing::kStartingHeart.y));
  KeepShot(TakeShot(), "centred");

  std::this_thread::sleep_until(seen + kDropWait - 500ms);
  EXPECT_EQ(HeartNow(), first) << "the drop waits 2 s";
  EXPECT_EQ(WaitForHeartAt({kCentredX, kRestingY}, 2500ms), Place(kCentredX, kRestingY))
      << "the drop ends by about 2.6 s";
  KeepShot(TakeShot(), "resting");
  EXPECT_TRUE(card_->Running());
  EXPECT_EQ(CardErrors(), "");
}

// The bar's exclusive zone is the bottom of the work area; when the bar
// goes, the work area grows and the heart follows it down after its 2 s wait.
TEST_F(CardOnSway, RestsOnThePanelAndSlidesDownWhenItHides) {
  ASSERT_NO_FATAL_FAILURE(StartSway({.bar_height = kBarHeight}));
  card_ = StartCard();
  constexpr int kAboveBar = kScreenHeight - kBarHeight - kHeartHeight;  // 784
  std::optional<Place> first;
  bool up = WaitUntil([&] { return (first = HeartNow()).has_value(); }, 10s);
  if (!up) KeepShot(TakeShot(), "no-heart-over-the-bar");
  ASSERT_TRUE(up) << CardErrors();
  EXPECT_EQ(*first, Place(kCentredX, (kScreenHeight - kBarHeight - kHeartHeight) / 2));
  ASSERT_EQ(WaitForHeartAt({kCentredX, kAboveBar}, 5s), Place(kCentredX, kAboveBar));
  KeepShot(TakeShot(), "on-the-bar");

  ASSERT_EQ(Sway({"bar", "mode", "invisible"}).status, 0);
  auto hidden = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return TakeShot().At(2, kScreenHeight - 2) == kBackground; }, 5s)) << "the bar stays";
  std::this_thread::sleep_until(hidden + kDropWait - 500ms);
  EXPECT_EQ(HeartNow(), Place(kCentredX, kAboveBar)) << "the slide waits 2 s";
  EXPECT_EQ(WaitForHeartAt({kCentredX, kRestingY}, 3s), Place(kCentredX, kRestingY));
  KeepShot(TakeShot(), "bar-hidden");
  EXPECT_EQ(CardErrors(), "");
}

}  // namespace
}  // namespace belvo::wayland_test

namespace belvo::wayland_test {
namespace {

constexpr int kHeartMiddleX = testing::MiddleX(testing::kRestingHeart);
constexpr int kHeartMiddleY = testing::MiddleY(testing::kRestingHeart);
// Where the bubble grows: above the heart and to its left.
constexpr Rect kAboveLeft{0, 0, kHeartMiddleX, kRestingY};
constexpr Place kAway{1270, 10};

struct Bubble {
  Rect box;      // what is not the catcher's green above-left of the heart
  int text = 0;  // pixels of text in it
};

std::optional<Bubble> BubbleIn(const Shot& shot) {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  for (int y = kAboveLeft.y; y < kAboveLeft.y + kAboveLeft.height; ++y)
    for (int x = kAboveLeft.x; x < kAboveLeft.x + kAboveLeft.width; ++x)
      if (shot.At(x, y) != kCatcherColour) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  Bubble bubble{{left, top, right - left + 1, bottom - top + 1}, 0};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      Rgb p = shot.At(x, y);
      // Texts are dark blue or dark red on the bubble's near-white.
      bool blue = p.b > p.r + 60 && p.b > p.g + 60;
      bool red = p.r > p.g + 80 && p.r > p.b + 80;
      if (blue || red) ++bubble.text;
    }
  return bubble;
}

class CardOverAWindow : public CardOnSway {
 protected:
  bool PressReachedCatcher(int x, int y) {
    return WaitUntil(
        [&] {
          std::vector<Place> presses = CatcherPresses();
          return std::find(presses.begin(), presses.end(), Place(x, y)) != presses.end();
        },
        2s);
  }
};

// The test's window comes up after the card and fills the screen beneath
// it: the card stays above, its clicks on opaque pixels are its own, and
// every other click is the window's.
TEST_F(CardOverAWindow, TakesClicksOnlyOnTheHeartsOpaquePixels) {
  ASSERT_NO_FATAL_FAILURE(StartSway());
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForRest());
  ASSERT_NO_FATAL_FAILURE(StartCatcher());
  MoveTo(kAway.first, kAway.second);
  Shot covered = TakeShot();
  KeepShot(covered, "window-mapped-after-the-card");
  EXPECT_EQ(HeartPlace(covered, kWholeScreen), Place(kCentredX, kRestingY)) << "the window covers the card";

  // A transparent corner of the heart's window.
  Click(kCentredX + 3, kRestingY + 3, 1);
  EXPECT_TRUE(PressReachedCatcher(kCentredX + 3, kRestingY + 3)) << "the corner kept the click";

  // Timed from the release; the pointer stays on the heart, below where the bubble grows.
  Click(kHeartMiddleX, kHeartMiddleY, 1);
  auto released = std::chrono::steady_clock::now();
  std::optional<Bubble> bubble;
  // grim takes the picture as it starts; turning it into pixels takes longer.
  std::chrono::steady_clock::time_point shows;
  bool showing = WaitUntil(
      [&] {
        shows = std::chrono::steady_clock::now();
        bubble = BubbleIn(TakeShot());
        return bubble && bubble->box.width * bubble->box.height > 1000;
      },
      3s);
  ASSERT_TRUE(showing) << "no bubble after the click";
  EXPECT_LT(shows - released, kBubbleShowsWithin) << "the bubble shows within half a second of the click";
  // Its five steps take 380 ms; the last one brings the text.
  std::optional<Shot> grown;
  bool full = WaitUntil(
      [&] {
        grown = TakeShot();
        bubble = BubbleIn(*grown);
        return bubble && bubble->box.width > 250 && bubble->box.height > 250 && bubble->text > 300;
      },
      2s);
  if (grown) KeepShot(*grown, "bubble");
  ASSERT_TRUE(full) << "the bubble did not grow to its text";
  EXPECT_EQ(CatcherPresses().size(), 1u) << "the heart's middle let the click through";

  // The bubble's body, away from its text: the message window takes no clicks.
  int bubble_x = bubble->box.x + bubble->box.width / 2;
  int bubble_y = bubble->box.y + 12;
  Click(bubble_x, bubble_y, 1);
  EXPECT_TRUE(PressReachedCatcher(bubble_x, bubble_y)) << "the bubble kept the click";

  // Clicks 2 to 14 show texts without the photo; the 15th brings it.
  for (int click = 2; click <= 14; ++click) Click(kHeartMiddleX, kHeartMiddleY, 1);
  MoveTo(kAway.first, kAway.second);
  std::this_thread::sleep_for(1500ms);  // the 14th text, a photo-less one, has grown
  auto reds = [&](const Shot& shot) {
    int count = 0;
    for (int y = kAboveLeft.y; y < kAboveLeft.height; ++y)
      for (int x = kAboveLeft.x; x < kAboveLeft.width; ++x) count += IsHeartRed(shot.At(x, y)) ? 1 : 0;
    return count;
  };
  EXPECT_LT(reds(TakeShot()), 100) << "a photo before the 15th click";
  Click(kHeartMiddleX, kHeartMiddleY, 1);
  MoveTo(kAway.first, kAway.second);
  std::optional<Shot> photo;
  bool shown = WaitUntil(
      [&] {
        photo = TakeShot();
        return reds(*photo) > 5000;
      },
      1s);
  if (photo) KeepShot(*photo, "photo");
  EXPECT_TRUE(shown) << "no photo after the 15th click";
  EXPECT_EQ(CatcherPresses().size(), 2u);
  EXPECT_EQ(CardErrors(), "");
}

class CardLife : public CardOnSway {};

// The compositor going away is a session's end: the card closes its
// windows and its tune, says why on one line and ends with status 1.
TEST_F(CardLife, ClosesWhenTheCompositorGoes) {
  ASSERT_NO_FATAL_FAILURE(StartSway());
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForRest());
  sway_process_->Signal(SIGTERM);
  std::optional<Ending> ending = card_->WaitFor(5s);
  ASSERT_TRUE(ending) << "the card runs on without its compositor";
  EXPECT_EQ(ending->status, 1);
  EXPECT_EQ(CardErrors(), "belvo3: lost the connection to the Wayland compositor \"" + WaylandSocket() + "\"\n");
  EXPECT_FALSE(std::filesystem::exists(CardRuntimeFile(kTuneFile)));
}

TEST_F(CardLife, SecondCardEndsAtOnceAndRightClickClosesTheFirst) {
  ASSERT_NO_FATAL_FAILURE(StartSway());
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForRest());
  ASSERT_TRUE(std::filesystem::exists(CardRuntimeFile(kTuneFile)));

  auto started = std::chrono::steady_clock::now();
  auto second = StartCard("second");
  std::optional<Ending> second_ending = second->WaitFor(5s);
  ASSERT_TRUE(second_ending) << "the second card keeps running";
  EXPECT_EQ(second_ending->status, 0) << CardErrors("second");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(CardErrors("second"), "");
  Shot after_second = TakeShot();
  EXPECT_EQ(HeartPlace(after_second, Rect{0, 0, kScreenWidth, kRestingY}), std::nullopt) << "a second heart";
  EXPECT_EQ(HeartPlace(after_second, kWholeScreen), Place(kCentredX, kRestingY));

  Click(kHeartMiddleX, kHeartMiddleY, 3);
  auto clicked = std::chrono::steady_clock::now();
  std::optional<Ending> ending = card_->WaitFor(kFarewell + kEndsWithin + 1s);
  auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(ending) << "the card still runs long after the right click";
  EXPECT_EQ(ending->status, 0) << CardErrors();
  EXPECT_GT(ended - clicked, kFarewell - 500ms) << "the farewell lasts 5 s";
  EXPECT_LT(ended - clicked, kFarewell + kEndsWithin);
  EXPECT_FALSE(std::filesystem::exists(CardRuntimeFile(kTuneFile)));
  EXPECT_EQ(HeartPlace(TakeShot(), kWholeScreen), std::nullopt) << "the heart stays on screen";
  EXPECT_EQ(CardErrors(), "");
}

}  // namespace
}  // namespace belvo::wayland_test

namespace belvo::wayland_test {
namespace {

// Forced to X11 on a Wayland desktop the card goes through Xwayland, and
// the compositor knows its windows as X11 ones.
TEST_F(CardOnSway, ForcedToX11GoesThroughXwayland) {
  ASSERT_NO_FATAL_FAILURE(StartSway({.xwayland = true}));
  std::string display_file = sway_runtime_ + "/display";
  // Xwayland lets in only sway's own user; the card runs as the test's.
  std::string xhost = Tool("xhost", "x11-xserver-utils");
  ASSERT_FALSE(xhost.empty());
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  std::string let_in = xhost + " +si:localuser:" + user->pw_name;
  ASSERT_EQ(Sway({"exec", let_in + " && echo $DISPLAY > " + display_file}).status, 0);
  std::string display;
  ASSERT_TRUE(WaitUntil(
      [&] {
        display = testing::ReadFile(display_file);
        return display.find('\n') != std::string::npos;
      },
      5s))
      << "sway tells no X display: " << testing::ReadFile(dir_.File("sway.log"));
  display.erase(display.find('\n'));
  ASSERT_FALSE(display.empty()) << "sway runs no Xwayland";

  card_ = StartCard("card", {{"BELVO_BACKEND", "x11"}, {"DISPLAY", display}});
  bool known = WaitUntil(
      [&] {
        std::string tree = Sway({"-t", "get_tree"}).output;
        return tree.find("\"class\": \"BelvoWindow\"") != std::string::npos &&
               tree.find("\"shell\": \"xwayland\"") != std::string::npos;
      },
      10s);
  EXPECT_TRUE(known) << "no X11 window of the card in sway's tree: " << CardErrors();
  bool shown = WaitUntil(
      [&] {
        Shot shot = TakeShot();
        int reds = 0;
        for (int y = 0; y < kScreenHeight; y += 2)
          for (int x = 0; x < kScreenWidth; x += 2) reds += IsHeartRed(shot.At(x, y)) ? 1 : 0;
        return reds > 1000;
      },
      10s);
  EXPECT_TRUE(shown) << "the heart does not show through Xwayland";
  KeepShot(TakeShot(), "through-xwayland");
  EXPECT_TRUE(card_->Running());
  EXPECT_EQ(CardErrors(), "") << "X11 on a Wayland desktop is said nothing about";
}

}  // namespace
}  // namespace belvo::wayland_test
