// The heart on the desktop: where it comes up and rests, how it looks over
// the desktop with and without a compositing manager, its beat, and what it
// tells the window manager about itself.
#include <algorithm>

#include "desktop/desktop_fixture.h"

namespace belvo::desktop {
namespace {

using testing::kHeartHeight;
using testing::kHeartWidth;

// Without a window manager the work area is the whole screen.
constexpr int kCentredX = testing::kStartingHeart.x;
constexpr int kCentredY = testing::kStartingHeart.y;
constexpr int kRestingY = testing::kRestingHeart.y;

// The heart's reds, from its dark lower tip to its lit middle; nothing of the desktop's blue.
bool IsHeartRed(const Rgb& p) { return p.r > 90 && p.g < 70 && p.b < 90; }

class MainWindow : public DesktopTest {};

TEST_F(MainWindow, ComesUpCentredAndDropsToTheBottomEdgeAfterTwoSeconds) {
  auto card = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors();
  auto seen = std::chrono::steady_clock::now();
  Geometry first = GeometryOf(*heart);
  EXPECT_EQ(first.x, kCentredX);
  EXPECT_EQ(first.y, kCentredY);
  EXPECT_EQ(first.width, kHeartWidth);
  EXPECT_EQ(first.height, kHeartHeight);
  EXPECT_TRUE(first.mapped);

  // Followed until it rests: it stays at the centre for the 2 s wait.
  std::optional<std::chrono::steady_clock::time_point> left;
  EXPECT_TRUE(WaitUntil(
      [&] {
        int y = GeometryOf(*heart).y;
        if (y != kCentredY && !left) left = std::chrono::steady_clock::now();
        return y == kRestingY;
      },
      4s))
      << "the drop ends by about 2.6 s";
  ASSERT_TRUE(left);
  EXPECT_GT(*left - seen, testing::kDropWait - 500ms) << "the drop waits 2 s";
  Geometry resting = GeometryOf(*heart);
  EXPECT_EQ(resting.x, kCentredX);
  EXPECT_EQ(resting.width, kHeartWidth);
  EXPECT_TRUE(card->Running());
}

class MainWindowLook : public DesktopTest, public ::testing::WithParamInterface<Desktop> {};

// Over the desktop the heart shows its own pixels and nothing of its
// rectangle: its corners are the desktop. Blended by a compositing manager,
// the first pixel of the edge is a mix of the desktop's blue and the heart's
// red; cut out without one, it is the heart's colour at full strength.
TEST_P(MainWindowLook, ShowsTheHeartAndOnlyTheHeart) {
  if (GetParam().compositor) {
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
  }
  auto card = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors();
  ASSERT_TRUE(WaitForTop(*heart, kRestingY, 5s));
  int left = kCentredX;
  int top = kRestingY;
  // Once the screen shows the last frame of the drop (a compositing manager
  // paints a moment after the move): the heart at rest, nothing above it.
  std::optional<Shot> painted;
  EXPECT_TRUE(WaitUntil(
      [&] {
        painted = probe_->TakeShot();
        return IsHeartRed(painted->At(left + kHeartWidth / 2, top + kHeartHeight / 2)) &&
               painted->CountOther(Rect{0, 0, kScreenWidth, top}, kRootColour) == 0;
      },
      3s))
      << "the screen never showed the heart at rest alone";
  const Shot& shot = *painted;
  KeepShot(shot, std::string("resting-") + GetParam().name);

  EXPECT_TRUE(IsHeartRed(shot.At(left + kHeartWidth / 2, top + kHeartHeight / 2)));
  constexpr std::pair<int, int> kCorners[] = {
      {0, 0}, {kHeartWidth - 1, 0}, {0, kHeartHeight - 1}, {kHeartWidth - 1, kHeartHeight - 1}};
  for (auto [x, y] : kCorners) {
    EXPECT_EQ(shot.At(left + x, top + y), kRootColour) << "corner " << x << "," << y;
  }
  EXPECT_EQ(shot.CountOther(Rect{0, 0, kScreenWidth, top}, kRootColour), 0) << "nothing above the heart";

  for (int y = top + 30; y < top + 180; y += 20) {
    int x = left;
    while (x < left + kHeartWidth && shot.At(x, y) == kRootColour) ++x;
    ASSERT_LT(x, left + kHeartWidth) << "row " << y << " shows nothing";
    Rgb edge = shot.At(x, y);
    if (GetParam().compositor) {
      EXPECT_GT(edge.b, 90) << "row " << y << ": the edge keeps some of the desktop";
      EXPECT_GT(edge.r, kRootColour.r) << "row " << y << ": the edge has some of the heart";
    } else {
      EXPECT_TRUE(IsHeartRed(edge)) << "row " << y << ": (" << edge.r << "," << edge.g << "," << edge.b << ")";
    }
  }
}

std::vector<Rgb> PixelsOf(const Shot& shot, const Rect& area) {
  std::vector<Rgb> pixels;
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x) pixels.push_back(shot.At(x, y));
  return pixels;
}

// One look at the resting heart: its pixels into `rest`, and whether its
// middle shows red (and, with `clear_above`, nothing but the root lies
// above it).
bool HeartRests(ScreenProbe& probe, const Rect& area, bool clear_above, std::vector<Rgb>& rest) {
  Shot shot = probe.TakeShot(area);
  rest = PixelsOf(shot, area);
  return IsHeartRed(shot.At(area.x + kHeartWidth / 2, area.y + kHeartHeight / 2)) &&
         (!clear_above || shot.CountOther(Rect{0, 0, kScreenWidth, kRestingY}, kRootColour) == 0);
}

// The display keeps the pictures it has shown: each flash of the beat and
// each return to rest shows exactly what the first one showed, and at rest
// after the flashes the heart takes clicks only where its resting picture
// shows (the flash's picture is larger).
TEST_P(MainWindowLook, BeatsWithTheSameTwoPicturesEveryTime) {
  if (GetParam().compositor) {
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
  }
  probe_->MakeCatcher(Rect{0, 0, kScreenWidth, kScreenHeight}, kRootColour);
  auto card = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors();
  ASSERT_TRUE(WaitForTop(*heart, kRestingY, 5s));
  const Rect area{kCentredX, kRestingY, kHeartWidth, kHeartHeight};
  std::vector<Rgb> rest;
  ASSERT_TRUE(WaitUntil([&] { return HeartRests(*probe_, area, /*clear_above=*/true, rest); }, 3s));
  // A flash is a picture larger than the resting one that three shots in a
  // row agree on: a shot may fall between a new shape and its pixels, and a
  // compositor short of time may show the flash's pixels inside the resting
  // shape for as long as two shots take.
  auto larger = [&](const std::vector<Rgb>& pixels) {
    for (size_t i = 0; i < pixels.size(); ++i)
      if (rest[i] == kRootColour && !(pixels[i] == kRootColour)) return true;
    return false;
  };
  std::vector<std::vector<Rgb>> flashes;
  for (int beat = 0; beat < 2; ++beat) {
    std::vector<Rgb> last;
    int agreeing = 0;
    std::vector<Rgb> flash;
    EXPECT_TRUE(WaitUntil(
        [&] {
          std::vector<Rgb> now = PixelsOf(probe_->TakeShot(area), area);
          agreeing = now == last && larger(now) ? agreeing + 1 : 0;
          last = std::move(now);
          if (agreeing >= 2) flash = last;
          return agreeing >= 2;
        },
        16s))  // a flash lasts 100 ms: a busy machine may catch it only at a later beat
        << "beat " << beat << ": no flash within three beats";
    flashes.push_back(flash);
    EXPECT_TRUE(WaitUntil([&] { return PixelsOf(probe_->TakeShot(area), area) == rest; }, 1s))
        << "beat " << beat << ": the heart did not come back to its resting picture";
  }
  ASSERT_EQ(flashes.size(), 2u);
  size_t differing = 0;
  for (size_t i = 0; i < std::min(flashes[0].size(), flashes[1].size()); ++i)
    differing += !(flashes[0][i] == flashes[1][i]);
  EXPECT_TRUE(flashes[0] == flashes[1]) << "the second flash shows another picture (" << differing << " pixels)";

  // A point well inside what only the flash shows: the desktop's there at
  // rest, and the flash shows the point and most of the square around it
  // (cut out, its soft edge is dithered, with holes among what it shows).
  std::optional<std::pair<int, int>> flash_only;
  auto at = [&](const std::vector<Rgb>& pixels, int x, int y) { return pixels[y * kHeartWidth + x]; };
  for (int y = 3; y < kHeartHeight - 3 && !flash_only; ++y)
    for (int x = 3; x < kHeartWidth - 3 && !flash_only; ++x) {
      bool bare_at_rest = true;
      int shown_in_flash = 0;
      for (int dy = -3; dy <= 3 && bare_at_rest; ++dy)
        for (int dx = -3; dx <= 3 && bare_at_rest; ++dx) {
          bare_at_rest = at(rest, x + dx, y + dy) == kRootColour;
          shown_in_flash += !(at(flashes[0], x + dx, y + dy) == kRootColour);
        }
      if (bare_at_rest && shown_in_flash >= 37 && !(at(flashes[0], x, y) == kRootColour))
        flash_only = std::pair(area.x + x, area.y + y);
    }
  ASSERT_TRUE(flash_only) << "the flash shows nothing beyond the resting heart";
  probe_->TakeCatcherPresses(0ms);
  Click(flash_only->first, flash_only->second, 1);
  auto presses = probe_->TakeCatcherPresses(2s);
  ASSERT_EQ(presses.size(), 1u) << "the resting heart took a click at " << flash_only->first << ","
                                << flash_only->second << ", where only its flash shows";
  Click(area.x + kHeartWidth / 2, area.y + kHeartHeight / 2, 1);
  EXPECT_TRUE(probe_->TakeCatcherPresses(1s).empty()) << "the resting heart let a click on its middle through";
  EXPECT_TRUE(card->Running());
}

// Without a compositing manager a window that another one uncovers is drawn
// again by the card (its windows have no background): the resting heart, a
// kept picture the card holds only on the server, comes back whole after a
// window lay over it. It is covered just after a beat, so no beat's picture
// draws it again first.
TEST_F(MainWindow, AnUncoveredHeartIsDrawnAgain) {
  auto card = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(heart) << CardErrors();
  ASSERT_TRUE(WaitForTop(*heart, kRestingY, 5s));
  const Rect area{kCentredX, kRestingY, kHeartWidth, kHeartHeight};
  std::vector<Rgb> rest;
  ASSERT_TRUE(WaitUntil([&] { return HeartRests(*probe_, area, /*clear_above=*/false, rest); }, 3s));
  ASSERT_TRUE(WaitUntil([&] { return PixelsOf(probe_->TakeShot(area), area) != rest; }, 16s)) << "no beat";
  ASSERT_TRUE(WaitUntil([&] { return PixelsOf(probe_->TakeShot(area), area) == rest; }, 1s)) << "no rest after a beat";
  constexpr Rgb kCover{0x20, 0xc0, 0x40};
  Window cover = probe_->Cover(area, kCover);
  ASSERT_EQ(probe_->TakeShot(area).At(area.x + kHeartWidth / 2, area.y + kHeartHeight / 2), kCover);
  probe_->Destroy(cover);
  EXPECT_TRUE(WaitUntil([&] { return PixelsOf(probe_->TakeShot(area), area) == rest; }, 1s))
      << "the heart was not drawn again where the window uncovered it";
}

INSTANTIATE_TEST_SUITE_P(Desktops, MainWindowLook, ::testing::ValuesIn(kBothDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

// Frameless, off the taskbar, above other windows, with the card's icon and
// names a user's window manager rules can match; the bubble and the photo
// belong to the heart and are stacked over it in the order they were made.
TEST_F(MainWindow, TellsTheWindowManagerWhatItIs) {
  auto card = StartCard();
  std::optional<Window> heart = WaitForWindow("BelvoWindow");
  // Made at start, mapped only once they show something.
  std::optional<Window> bubble = WaitForWindow("BelvoWindowMessage", 10s, false);
  std::optional<Window> photo = WaitForWindow("BelvoWindowPhoto", 10s, false);
  ASSERT_TRUE(heart && bubble && photo) << CardErrors();

  EXPECT_EQ(Property(*heart, "WM_NAME"), "WM_NAME(STRING) = \"Belvo\"");
  EXPECT_EQ(Property(*heart, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Belvo\"");
  EXPECT_EQ(Property(*bubble, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Message\"");
  EXPECT_EQ(Property(*heart, "WM_CLASS"), "WM_CLASS(STRING) = \"belvo3\", \"BelvoWindow\"");
  EXPECT_EQ(Property(*heart, "_MOTIF_WM_HINTS"), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0");
  EXPECT_EQ(Property(*heart, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_UTILITY");
  EXPECT_EQ(Property(*heart, "_NET_WM_STATE"),
            "_NET_WM_STATE(ATOM) = _NET_WM_STATE_STICKY, _NET_WM_STATE_ABOVE, _NET_WM_STATE_SKIP_TASKBAR, "
            "_NET_WM_STATE_SKIP_PAGER");
  EXPECT_EQ(Property(*heart, "_NET_WM_DESKTOP"), "_NET_WM_DESKTOP(CARDINAL) = 4294967295") << "on every workspace";
  EXPECT_EQ(Property(*heart, "_NET_WM_PID"), "_NET_WM_PID(CARDINAL) = " + std::to_string(card->pid()));
  EXPECT_EQ(Property(*heart, "WM_TRANSIENT_FOR"), "");
  char heart_id[32];
  std::snprintf(heart_id, sizeof heart_id, "0x%lx", *heart);
  for (Window owned : {*bubble, *photo}) {
    EXPECT_EQ(Property(owned, "WM_TRANSIENT_FOR"), std::string("WM_TRANSIENT_FOR(WINDOW): window id # ") + heart_id);
  }

  ToolResult icon = Run({xprop_, "-id", std::to_string(*heart), "-notype", "_NET_WM_ICON"});
  for (const char* size : {"Icon (48 x 48):", "Icon (32 x 32):", "Icon (16 x 16):"}) {
    EXPECT_NE(icon.output.find(size), std::string::npos) << size;
  }
  ToolResult hints = Run({xprop_, "-id", std::to_string(*heart), "WM_NORMAL_HINTS", "WM_PROTOCOLS", "WM_HINTS"});
  EXPECT_NE(hints.output.find("user specified location"), std::string::npos) << hints.output;
  EXPECT_NE(hints.output.find("WM_DELETE_WINDOW"), std::string::npos) << hints.output;
  EXPECT_NE(hints.output.find("Client accepts input or input focus: False"), std::string::npos) << hints.output;
  EXPECT_NE(Run({xwininfo_, "-id", std::to_string(*heart)}).output.find("Depth: 32"), std::string::npos);

  std::vector<Window> order = probe_->StackingOrder();
  auto place = [&](Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  EXPECT_LT(place(*heart), place(*bubble));
  EXPECT_LT(place(*bubble), place(*photo));
}

}  // namespace
}  // namespace belvo::desktop
