// Clicks on the resting card: the heart takes them where it shows, and
// everything else of the card's windows lets them through to what lies
// beneath (here a window of the test's, the colour of the desktop).
#include <iostream>

#include "desktop/desktop_fixture.h"

namespace belvo::desktop {
namespace {

constexpr Rect kHeart = testing::As<Rect>(testing::kRestingHeart);
constexpr Rect kBubble = testing::As<Rect>(testing::kGrownBubble);
constexpr int kHeartMiddleX = testing::MiddleX(testing::kRestingHeart);
constexpr int kHeartMiddleY = testing::MiddleY(testing::kRestingHeart);

// The part of the bubble's rectangle that the heart's does not cover.
constexpr Rect kBubbleAboveHeart{kBubble.x, kBubble.y, kBubble.width, kHeart.y - kBubble.y};
// A bubble of text fills much of it once grown; its trail of circles does not.
constexpr int kGrownBubblePixels = 20000;
// The photo comes up at once; a sanitized build draws it more slowly.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kPhotoTime = 1000ms;
#else
constexpr auto kPhotoTime = 300ms;
#endif

// Each test runs on a plain desktop and on a composited one, where the
// windows' shapes are cut differently.
class Clicks : public DesktopTest, public ::testing::WithParamInterface<Desktop> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam().compositor) {
      ASSERT_NO_FATAL_FAILURE(StartCompositor());
    }
    probe_->MakeCatcher(Rect{0, 0, kScreenWidth, kScreenHeight}, kRootColour);
    card_ = StartCard();
    heart_ = WaitForWindow("BelvoWindow");
    ASSERT_TRUE(heart_) << CardErrors();
    ASSERT_TRUE(WaitForTop(*heart_, kHeart.y, 5s)) << "the heart did not come to rest";
    probe_->TakeCatcherPresses(0ms);
  }

  // Left-clicks the heart and waits for the bubble to show: the time from
  // the server's delivery of the click to the first picture showing it, on
  // the server's clock (so how long xdotool took to start does not count);
  // nothing when the click was never seen or the bubble never showed.
  std::optional<std::chrono::milliseconds> GrowBubble() {
    probe_->ForgetButtonReleases();
    Click(kHeartMiddleX, kHeartMiddleY, 1);
    std::optional<ServerTime> delivered = probe_->NextButtonRelease(5s);
    EXPECT_TRUE(delivered) << "the server never delivered the click (is the X input extension there?)";
    bool shown = WaitUntil(
        [&] { return probe_->TakeShot(kBubbleAboveHeart).CountOther(kBubbleAboveHeart, kRootColour) > 1000; }, 5s);
    ServerTime seen = probe_->Now();
    if (!delivered || !shown) return std::nullopt;
    return Between(*delivered, seen);
  }

  // The bubble grown to its full size with its text, once it is.
  std::optional<Shot> FullyGrownBubble() {
    std::optional<Shot> shot;
    WaitUntil(
        [&] {
          shot = probe_->TakeShot();
          return shot->CountOther(kBubbleAboveHeart, kRootColour) > kGrownBubblePixels;
        },
        5s);
    if (shot->CountOther(kBubbleAboveHeart, kRootColour) <= kGrownBubblePixels) return std::nullopt;
    return shot;
  }

  std::unique_ptr<Child> card_;
  std::optional<Window> heart_;
};

TEST_P(Clicks, LeftClickOnTheHeartGrowsTheBubbleAboveLeftOfIt) {
  std::optional<std::chrono::milliseconds> took = GrowBubble();
  ASSERT_TRUE(took) << "no bubble after the click";
  std::cout << "the bubble showed " << took->count() << " ms after the server delivered the click\n";
  EXPECT_LT(*took, testing::kBubbleShowsWithin) << "the bubble shows within half a second of the click";
  EXPECT_TRUE(probe_->TakeCatcherPresses(0ms).empty()) << "the heart took the click";

  std::optional<Window> bubble = WaitForWindow("BelvoWindowMessage");
  ASSERT_TRUE(bubble);
  Geometry g = GeometryOf(*bubble);
  EXPECT_EQ(g.x, kBubble.x);
  EXPECT_EQ(g.y, kBubble.y);
  EXPECT_EQ(g.width, kBubble.width);
  EXPECT_EQ(g.height, kBubble.height);
  EXPECT_EQ(Property(*bubble, "WM_NAME"), "WM_NAME(STRING) = \"Message\"");

  std::optional<Shot> shot = FullyGrownBubble();
  ASSERT_TRUE(shot) << "a bubble of text fills much of it";
  KeepShot(*shot, std::string("bubble-") + GetParam().name);
  EXPECT_EQ(shot->CountOther(Rect{0, 0, kScreenWidth, kBubble.y}, kRootColour), 0) << "nothing above the bubble";
  EXPECT_EQ(shot->CountOther(Rect{kHeart.x + kHeart.width, 0, kScreenWidth, kScreenHeight}, kRootColour), 0)
      << "nothing right of the heart";
  EXPECT_TRUE(card_->Running());
}

TEST_P(Clicks, WhatTheCardDoesNotShowLetsClicksThrough) {
  // The heart's rectangle, where its picture is transparent.
  for (auto [x, y] : {std::pair{kHeart.x + 2, kHeart.y + 2},
                      {kHeart.x + kHeart.width - 3, kHeart.y + 2},
                      {kHeart.x + 2, kHeart.y + kHeart.height - 3}}) {
    Click(x, y, 1);
    auto presses = probe_->TakeCatcherPresses(2s);
    ASSERT_EQ(presses.size(), 1u) << "a click at " << x << "," << y << " stayed with the card";
    EXPECT_EQ(presses[0], std::pair(x, y));
  }
  std::optional<Window> bubble = WaitForWindow("BelvoWindowMessage", 10s, false);
  ASSERT_TRUE(bubble);
  EXPECT_FALSE(GeometryOf(*bubble).mapped) << "a window that shows nothing is not mapped";
  EXPECT_EQ(GeometryOf(*bubble).y, kBubble.y);
  EXPECT_EQ(probe_->TakeShot().CountOther(kBubbleAboveHeart, kRootColour), 0) << "those clicks grew no bubble";

  // The bubble takes no clicks at all, not even where it shows.
  ASSERT_TRUE(GrowBubble()) << "no bubble after the click";
  std::optional<Shot> shot = FullyGrownBubble();
  ASSERT_TRUE(shot) << "the bubble never grew";
  std::optional<std::pair<int, int>> shown;
  for (int y = kBubbleAboveHeart.y + kBubbleAboveHeart.height / 2; y < kHeart.y && !shown; ++y)
    for (int x = kBubble.x; x < kBubble.x + kBubble.width && !shown; ++x)
      if (!(shot->At(x, y) == kRootColour)) shown = std::pair(x + 3, y + 3);
  ASSERT_TRUE(shown) << "the bubble shows nothing";
  ASSERT_FALSE(shot->At(shown->first, shown->second) == kRootColour);
  Click(shown->first, shown->second, 1);
  auto presses = probe_->TakeCatcherPresses(2s);
  ASSERT_EQ(presses.size(), 1u) << "a click on the bubble at " << shown->first << "," << shown->second
                                << " stayed with the card";
}

// The fifteenth text is the first marked for the photo: it comes up centred
// over the bubble, lets clicks through while it shows, and fades away.
TEST_P(Clicks, FifteenthClickPopsUpThePhotoThatFades) {
  constexpr Rect kPhoto = testing::As<Rect>(testing::kPoppedUpPhoto);
  // Where only the photo can show: left of the bubble, above the heart.
  constexpr Rect kPhotoOnly{kPhoto.x, kPhoto.y, kBubble.x - kPhoto.x, kPhoto.height};
  probe_->ForgetButtonReleases();
  for (int text = 0; text < 14; ++text) Click(kHeartMiddleX, kHeartMiddleY, 1);
  for (int text = 0; text < 14; ++text) {
    ASSERT_TRUE(probe_->NextButtonRelease(5s)) << "the server delivered " << text << " of the 14 clicks";
  }
  // Each click starts the bubble again: grown, it has taken them all.
  ASSERT_TRUE(FullyGrownBubble()) << "the bubble never grew after the 14th click";
  EXPECT_EQ(probe_->TakeShot(kPhotoOnly).CountOther(kPhotoOnly, kRootColour), 0) << "no photo before the marked text";

  Click(kHeartMiddleX, kHeartMiddleY, 1);
  std::optional<ServerTime> delivered = probe_->NextButtonRelease(5s);
  ASSERT_TRUE(delivered) << "the server never delivered the 15th click";
  std::optional<Shot> up;
  ASSERT_TRUE(WaitUntil(
      [&] {
        up = probe_->TakeShot(kPhoto);
        return up->CountOther(kPhotoOnly, kRootColour) > 1000;
      },
      5s))
      << "the photo never came up";
  std::chrono::milliseconds came_up = Between(*delivered, probe_->Now());
  std::cout << "the photo showed " << came_up.count() << " ms after the server delivered the click\n";
  EXPECT_LT(came_up, kPhotoTime) << "the photo comes up at once";
  KeepShot(*up, std::string("photo-") + GetParam().name);
  std::optional<Window> photo = WaitForWindow("BelvoWindowPhoto");
  ASSERT_TRUE(photo);
  Geometry g = GeometryOf(*photo);
  EXPECT_EQ(g.x, kPhoto.x);
  EXPECT_EQ(g.y, kPhoto.y);
  EXPECT_EQ(g.width, kPhoto.width);
  EXPECT_EQ(g.height, kPhoto.height);
  probe_->TakeCatcherPresses(0ms);
  Click(kPhotoOnly.x + kPhotoOnly.width / 2, kPhotoOnly.y + kPhotoOnly.height / 2, 1);
  EXPECT_EQ(probe_->TakeCatcherPresses(2s).size(), 1u) << "a click on the photo stayed with the card";

  // How fast it fades is the headless tests' business; here it must leave
  // nothing behind on a real screen, however slow a loaded machine makes the
  // card's 40 ms ticks.
  EXPECT_TRUE(WaitUntil([&] { return probe_->TakeShot(kPhotoOnly).CountOther(kPhotoOnly, kRootColour) == 0; }, 15s))
      << "the photo fades away";
  EXPECT_GT(Between(*delivered, probe_->Now()), 500ms) << "it fades, not vanishes";
  EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*photo).mapped; }, 2s)) << "faded out, it is not mapped";
  EXPECT_TRUE(card_->Running());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Clicks, ::testing::ValuesIn(kBothDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace belvo::desktop
