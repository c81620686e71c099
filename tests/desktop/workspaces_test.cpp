// A window manager with workspaces (openbox): the card's windows are on
// every one of them, so switching workspace leaves the card where it was.
#include <sys/stat.h>

#include "desktop/desktop_fixture.h"

namespace belvo::desktop {
namespace {

constexpr Rect kHeart = testing::As<Rect>(testing::kRestingHeart);

class Workspaces : public DesktopTest {
 protected:
  // The card and the window manager are dropped here, card first, because left to the destructors
  // both would still be held while DesktopTest::TearDown runs.
  void TearDown() override {
    card_.reset();
    window_manager_.reset();
    DesktopTest::TearDown();
  }
  std::unique_ptr<Child> window_manager_;
  std::unique_ptr<Child> card_;
};

TEST_F(Workspaces, TheCardStaysVisibleOnTheSecondWorkspace) {
  std::string openbox = Tool("openbox", "openbox");
  std::string wmctrl = Tool("wmctrl", "wmctrl");
  // A failure recorded inside Tool cannot return from this body, so it is checked before either
  // path is used.
  ASSERT_FALSE(HasFailure());
  std::string home = dir_.File("home");
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  window_manager_ = std::make_unique<Child>(std::vector<std::string>{openbox},
                                            EnvChanges{{"DISPLAY", server_.name()}, {"HOME", home}},
                                            dir_.File("openbox.log"), dir_.File("openbox.log"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        // wmctrl -d prints one line per workspace, numbered from 0, so a line starting with 1
        // appears only once there are two.
        return Run({wmctrl, "-d"}).output.find("\n1 ") != std::string::npos;
      },
      10s))
      << "openbox did not offer workspaces: " << testing::ReadFile(dir_.File("openbox.log"));

  card_ = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors();
  ASSERT_TRUE(WaitForTop(*heart, kHeart.y, 6s)) << "now at " << GeometryOf(*heart).y;
  // The click brings up the bubble, so that both windows are there to be checked after the switch.
  Click(kHeart.x + kHeart.width / 2, kHeart.y + kHeart.height / 2, 1);
  std::optional<Window> bubble = WaitForWindow("BelvoWindowMessage", 3s);
  ASSERT_TRUE(bubble) << "the bubble did not come up";

  ASSERT_EQ(Run({wmctrl, "-s", "1"}).status, 0);
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The star marks the current workspace; the switch is only requested above, so the test
        // waits for it to show.
        return Run({wmctrl, "-d"}).output.find("1  * ") != std::string::npos;
      },
      3s))
      << Run({wmctrl, "-d"}).output;
  EXPECT_TRUE(GeometryOf(*heart).mapped) << "the heart left with the first workspace";
  EXPECT_TRUE(GeometryOf(*bubble).mapped) << "the bubble left with the first workspace";
  Shot shot = probe_->TakeShot();
  KeepShot(shot, "second-workspace");
  // Red must exceed twice the green: 200 against 50 passes, while any grey, white or black pixel
  // fails.
  Rgb middle = shot.At(kHeart.x + kHeart.width / 2, kHeart.y + kHeart.height / 2);
  EXPECT_GT(middle.r, 2 * middle.g) << "the heart shows on the second workspace";
  EXPECT_TRUE(card_->Running());
}

}  // namespace
}  // namespace belvo::desktop
