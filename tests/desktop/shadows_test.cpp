// A compositor that draws shadows (picom) sees no window where the card
// shows nothing: the photo window waits fully transparent at the top left
// of the screen until its first kiss, and no shadow marks the place.
#include "desktop/desktop_fixture.h"

namespace belvo::desktop {
namespace {

constexpr Rect kHeart = testing::As<Rect>(testing::kRestingHeart);
// The photo window's rectangle before its first popup, with room for a
// shadow around it; the bubble's rectangle above the heart's shadow.
constexpr Rect kPhotoWithShadow{0, 0, testing::kPhotoWidth + 40, testing::kPhotoHeight + 40};
constexpr Rect kBubbleAboveHeart{testing::kGrownBubble.x, testing::kGrownBubble.y, testing::kGrownBubble.width, 270};

class Shadows : public DesktopTest {
 protected:
  void TearDown() override {
    card_.reset();
    picom_.reset();
    DesktopTest::TearDown();
  }
  std::unique_ptr<Child> picom_;
  std::unique_ptr<Child> card_;
};

TEST_F(Shadows, NoShadowWhereTheInvisibleWindowsLie) {
  std::string picom = Tool("picom", "picom");
  ASSERT_FALSE(picom.empty());
  picom_ = std::make_unique<Child>(
      std::vector<std::string>{picom, "--config", "/dev/null", "--backend", "xrender", "--shadow"},
      EnvChanges{{"DISPLAY", server_.name()}}, dir_.File("picom.log"), dir_.File("picom.log"));
  ASSERT_TRUE(WaitUntil([&] { return probe_->CompositorRunning(); }, 10s))
      << "picom did not start: " << testing::ReadFile(dir_.File("picom.log"));
  Shot before = probe_->TakeShot();
  ASSERT_EQ(before.CountOther(kPhotoWithShadow, kRootColour), 0) << "the bare desktop is plain";

  card_ = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors();
  ASSERT_TRUE(WaitForTop(*heart, kHeart.y, 6s)) << "now at " << GeometryOf(*heart).y;
  // Nothing a compositor could draw a shadow for: the two empty windows are not mapped.
  std::optional<Window> photo = WaitForWindow("BelvoWindowPhoto", 3s, false);
  std::optional<Window> bubble = WaitForWindow("BelvoWindowMessage", 3s, false);
  ASSERT_TRUE(photo && bubble);
  EXPECT_FALSE(GeometryOf(*photo).mapped);
  EXPECT_FALSE(GeometryOf(*bubble).mapped);
  Shot shot = probe_->TakeShot();
  KeepShot(shot, "shadows");
  EXPECT_EQ(shot.CountOther(kPhotoWithShadow, kRootColour), 0) << "a shadow where the photo waits";
  EXPECT_EQ(shot.CountOther(kBubbleAboveHeart, kRootColour), 0) << "a shadow where the empty bubble lies";
  Rect beside{kHeart.x - 40, kHeart.y, 40, kHeart.height};
  EXPECT_GT(shot.CountOther(beside, kRootColour), 0) << "picom draws shadows at all: the heart has one";
  EXPECT_TRUE(card_->Running());
}

}  // namespace
}  // namespace belvo::desktop
