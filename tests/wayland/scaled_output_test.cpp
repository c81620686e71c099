// An output at scale 2: the card keeps its 1280 x 1024 layout in the
// surfaces' units and its pictures come in buffers twice as large, grown
// smoothly, so the screen shows the heart at twice its size and sharp.
#include "wayland/sway_session.h"

namespace belvo::wayland_test {
namespace {

using testing::kRestingHeart;

class ScaledOutput : public SwayTest {};

TEST_F(ScaledOutput, TheHeartRestsAtTwiceItsPlaceAndSizeInOutputPixels) {
  ASSERT_NO_FATAL_FAILURE(StartSway({.scale = 2}));
  auto card = StartCard();
  // The red part of the heart's first frame: 197 pixels wide, 13 in from
  // its window's left and top; the window rests at kRestingHeart.
  auto red_part = [&](const Shot& shot) {
    Rect box{INT32_MAX, INT32_MAX, 0, 0};
    int right = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (IsHeartRed(shot.At(x, y))) {
          box.x = std::min(box.x, x);
          box.y = std::min(box.y, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    box.width = right - box.x + 1;
    return box;
  };
  std::optional<Shot> resting;
  bool rests = WaitUntil(
      [&] {
        resting = TakeShot();
        Rect box = red_part(*resting);
        return std::abs(box.y - 2 * (kRestingHeart.y + 13)) <= 2 && std::abs(box.width - 2 * 197) <= 3;
      },
      10s);
  ASSERT_TRUE(resting);
  KeepShot(*resting, "scaled-output");
  Rect box = red_part(*resting);
  EXPECT_TRUE(rests) << "red part at " << box.x << "," << box.y << ", " << box.width << " wide; " << CardErrors();
  EXPECT_EQ(resting->width(), 2 * kScreenWidth) << "grim shows the output's pixels";
  EXPECT_NEAR(box.x, 2 * (kRestingHeart.x + 13), 2);
  // Grown by the card, not repeated: within the heart, neighbouring output
  // pixels of one card pixel differ (a nearest-pixel scale would repeat them).
  int differing = 0, pairs = 0;
  for (int y = box.y + 100; y < box.y + 300; y += 2)
    for (int x = box.x + 100; x < box.x + 300; x += 2) {
      ++pairs;
      differing += !(resting->At(x, y) == resting->At(x + 1, y));
    }
  EXPECT_GT(differing, pairs / 4) << differing << " of " << pairs;
  EXPECT_TRUE(card->Running());
}

}  // namespace
}  // namespace belvo::wayland_test
