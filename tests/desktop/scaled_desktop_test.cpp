// The card on a scaled desktop, as Windows shows a program that knows
// nothing of the screen's resolution: it keeps its 96-dpi layout and the
// display grows its windows, places and pictures by the desktop's factor.
// The bubble shown at 2x or 1.5x, sampled back down, is the one shown on a
// 96-dpi desktop, every line of its text whole.
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "desktop/desktop_fixture.h"
#include "support/scaled_compare.h"

namespace belvo::desktop {
namespace {

struct ScaleCase {
  const char* name;
  const char* screen;     // a screen of 1280 x 1024 of the card's pixels
  int xft_dpi;            // 0: none set
  const char* gdk_scale;  // nullptr: not set
  double factor;
};
inline void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

constexpr ScaleCase kCases[] = {
    {"XftDpi192", "2560x2048", 192, nullptr, 2.0},
    {"XftDpi144", "1920x1536", 144, nullptr, 1.5},
    {"GdkScale2", "2560x2048", 0, "2", 2.0},
};

// The card's own layout on a 1280 x 1024 screen with no taskbar.
constexpr Rect kHeart = testing::As<Rect>(testing::kStartingHeart);
constexpr int kHeartRestY = testing::kRestingHeart.y;
constexpr Rect kBubble = testing::As<Rect>(testing::kGrownBubble);

class ScaledDesktop : public DesktopTest, public ::testing::WithParamInterface<ScaleCase> {
 protected:
  ScaledDesktop() : DesktopTest(GetParam().screen) {}

  int Scaled(int card) const { return static_cast<int>(std::lround(card * GetParam().factor)); }

  // Starts a card in a runtime directory of its own, clicks its resting
  // heart and returns the grown bubble's pixels as the screen shows them.
  testing::RgbPicture BubbleShot(const std::string& name, const EnvChanges& env, int rest_y) {
    std::string runtime = dir_.File(name + "-runtime");
    mkdir(runtime.c_str(), 0700);
    EnvChanges changes = env;
    changes["XDG_RUNTIME_DIR"] = runtime;
    auto card = StartCard(name, changes);
    std::optional<Window> heart = WaitForWindow("BelvoWindow");
    if (!heart) {
      ADD_FAILURE() << name << ": no heart. " << CardErrors(name);
      return {};
    }
    EXPECT_TRUE(WaitForTop(*heart, rest_y, 6s)) << name << ": now at " << GeometryOf(*heart).y;
    Geometry g = GeometryOf(*heart);
    Click(g.x + g.width / 2, g.y + g.height / 2, 1);
    std::optional<Window> bubble = WaitForWindow("BelvoWindowMessage", 3s);
    if (!bubble) {
      ADD_FAILURE() << name << ": no bubble";
      return {};
    }
    Geometry b = GeometryOf(*bubble);
    auto cut = [&b](const Shot& shot) {
      testing::RgbPicture picture{b.width, b.height, {}};
      for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) {
          Rgb p = shot.At(x, y);
          picture.rgb.insert(picture.rgb.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
        }
      return picture;
    };
    // Fully grown: the last of its steps (380 ms of the card's timers, more in
    // a slow build) has come when the bubble stops changing.
    Shot shot = probe_->TakeShot();
    testing::RgbPicture picture = cut(shot);
    EXPECT_TRUE(WaitUntil(
        [&] {
          std::this_thread::sleep_for(300ms);
          shot = probe_->TakeShot();
          testing::RgbPicture next = cut(shot);
          bool settled = next.rgb == picture.rgb;
          picture = std::move(next);
          return settled;
        },
        10s))
        << name << ": the bubble never stopped growing";
    KeepShot(shot, std::string("scaled-") + GetParam().name + "-" + name);
    card.reset();
    WaitUntil([&] { return WindowsOfClass("BelvoWindow").empty(); }, 5s);
    return picture;
  }
};

TEST_P(ScaledDesktop, WindowsPlacesAndPicturesGrowByTheDesktopsFactor) {
  const ScaleCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartCompositor());
  // The same card unscaled on this screen: the bubble as a 96-dpi desktop shows it.
  int screen_height = Scaled(kScreenHeight);
  testing::RgbPicture plain = BubbleShot("plain", {}, screen_height - testing::kHeartHeight);
  ASSERT_EQ(plain.width, kBubble.width);
  ASSERT_EQ(plain.height, kBubble.height);

  EnvChanges env;
  if (c.gdk_scale != nullptr) env["GDK_SCALE"] = c.gdk_scale;
  if (c.xft_dpi != 0) {
    std::string resources = dir_.File("resources");
    std::ofstream(resources) << "Xft.dpi: " << c.xft_dpi << "\n";
    ASSERT_EQ(Run({Tool("xrdb", "x11-xserver-utils"), "-nocpp", "-merge", resources}).status, 0);
  }
  auto card = StartCard("scaled", env);
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors("scaled");
  Geometry first = GeometryOf(*heart);
  EXPECT_EQ(first.width, Scaled(kHeart.width));
  EXPECT_EQ(first.height, Scaled(kHeart.height));
  EXPECT_EQ(first.x, Scaled(kHeart.x));
  EXPECT_EQ(first.y, Scaled(kHeart.y));
  EXPECT_TRUE(WaitForTop(*heart, Scaled(kHeartRestY), 6s)) << "now at " << GeometryOf(*heart).y;
  card.reset();
  WaitUntil([&] { return WindowsOfClass("BelvoWindow").empty(); }, 5s);

  testing::RgbPicture scaled = BubbleShot("scaled-bubble", env, Scaled(kHeartRestY));
  ASSERT_EQ(scaled.width, Scaled(kBubble.width));
  ASSERT_EQ(scaled.height, Scaled(kBubble.height));
  testing::Nearness near = testing::CompareScaled(plain, scaled, c.factor);
  std::printf("%s: mean error %.2f, far %.4f\n", c.name, near.mean_error, near.far_share);
  EXPECT_LT(near.mean_error, 4.0);
  EXPECT_LT(near.far_share, 0.01) << "a line of text lost or cut shows as a block of far pixels";
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScaledDesktop, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace belvo::desktop
