// Soft edges and the photo's fade on a plain X server, where nothing blends
// the card's windows: each pixel is shown or not by an ordered dither of its
// alpha, so an edge shows a share of its pixels as large as their cover and
// the photo dissolves over its fade. A compositing manager that comes or
// goes changes the look of windows that show a still picture.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "desktop/desktop_fixture.h"
#include "formats/dib.h"
#include "support/scratch_dir.h"

namespace belvo::desktop {
namespace {

constexpr Rect kHeart = testing::As<Rect>(testing::kRestingHeart);
constexpr Rect kBubble = testing::As<Rect>(testing::kGrownBubble);
constexpr Rect kBubbleAboveHeart{kBubble.x, kBubble.y, kBubble.width, kHeart.y - kBubble.y};
constexpr Rect kPhoto = testing::As<Rect>(testing::kPoppedUpPhoto);
// Where only the photo can show: left of the bubble, above the heart.
constexpr Rect kPhotoOnly{kPhoto.x, kPhoto.y, kBubble.x - kPhoto.x, kPhoto.height};
constexpr int kHeartX = testing::MiddleX(testing::kRestingHeart);
constexpr int kHeartY = testing::MiddleY(testing::kRestingHeart);

// The bubble's alpha, rows top-down, from its asset: the card draws its text
// into the colours only, so the grown bubble's picture has this alpha.
std::vector<uint8_t> BubbleAlpha() {
  const std::string file = belvo::testing::ReadFile(PROJECT_RES "/image3.bmp");
  if (file.size() < formats::kBmpFileHeaderSize) return {};
  formats::ByteSpan bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  std::optional<formats::DibHeader> header = formats::ReadDibHeader(bytes.subspan(formats::kBmpFileHeaderSize));
  if (!header || header->width != kBubble.width || std::abs(header->height) != kBubble.height ||
      header->bits_per_pixel != 32)
    return {};
  const size_t pixels = formats::kBmpFileHeaderSize + header->pixel_offset;
  if (file.size() < pixels + size_t{4} * kBubble.width * kBubble.height) return {};
  std::vector<uint8_t> alpha(static_cast<size_t>(kBubble.width) * kBubble.height);
  for (int y = 0; y < kBubble.height; ++y) {
    int stored = header->height > 0 ? kBubble.height - 1 - y : y;
    for (int x = 0; x < kBubble.width; ++x)
      alpha[static_cast<size_t>(y) * kBubble.width + x] = bytes[pixels + (size_t(stored) * kBubble.width + x) * 4 + 3];
  }
  return alpha;
}

// Of the bubble's pixels above the heart whose alpha lies in [low, high):
// how many there are, their mean cover (alpha / 255), and the share of them
// the screen shows (not the desktop's colour).
struct Band {
  int low;
  int high;
  int pixels = 0;
  double cover = 0;
  double shown = 0;
};

Band Measure(const Shot& shot, const std::vector<uint8_t>& alpha, int low, int high) {
  Band band{low, high};
  int shown = 0;
  double cover = 0;
  for (int y = 0; y < kBubbleAboveHeart.height; ++y)
    for (int x = 0; x < kBubble.width; ++x) {
      int a = alpha[static_cast<size_t>(y) * kBubble.width + x];
      if (a < low || a >= high) continue;
      ++band.pixels;
      cover += a / 255.0;
      shown += !(shot.At(kBubble.x + x, kBubble.y + y) == kRootColour);
    }
  if (band.pixels > 0) {
    band.cover = cover / band.pixels;
    band.shown = static_cast<double>(shown) / band.pixels;
  }
  return band;
}

class SoftEdges : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    alpha_ = BubbleAlpha();
    ASSERT_FALSE(alpha_.empty()) << "cannot read the bubble's alpha from " PROJECT_RES "/image3.bmp";
    card_ = StartCard();
    std::optional<Window> heart = WaitForWindow("BelvoWindow");
    ASSERT_TRUE(heart) << CardErrors();
    ASSERT_TRUE(WaitForTop(*heart, kHeart.y, 5s)) << "the heart did not come to rest";
  }

  // The bubble after a click, once two shots a moment apart agree (it has
  // grown and stands still).
  std::optional<Shot> StillBubble() {
    std::optional<Shot> last;
    std::optional<Shot> still;
    WaitUntil(
        [&] {
          Shot now = probe_->TakeShot(kBubbleAboveHeart);
          bool same = last && now.CountOther(kBubbleAboveHeart, kRootColour) > 20000 &&
                      Differing(now, *last, kBubbleAboveHeart) == 0;
          last = now;
          if (same) still = now;
          return same;
        },
        5s);
    return still;
  }

  static int Differing(const Shot& a, const Shot& b, const Rect& area) {
    int differing = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
      for (int x = area.x; x < area.x + area.width; ++x) differing += !(a.At(x, y) == b.At(x, y));
    return differing;
  }

  std::vector<uint8_t> alpha_;
  std::unique_ptr<Child> card_;
};

// Each band of the bubble's cover shows as large a share of its pixels as
// its mean cover says (cut at one alpha, the low band would show nothing and
// the high ones everything), and the picture stands still: a second later
// the screen shows the same pixels.
TEST_F(SoftEdges, TheBubblesEdgeShowsAShareOfItsPixelsAsLargeAsTheirCover) {
  Click(kHeartX, kHeartY, 1);
  std::optional<Shot> shot = StillBubble();
  ASSERT_TRUE(shot) << "the bubble never grew and stood still";
  KeepShot(*shot, "bubble-dithered");
  for (auto [low, high] : {std::pair{16, 96}, {176, 232}, {232, 254}}) {
    Band band = Measure(*shot, alpha_, low, high);
    std::printf("alpha %d to %d: %d pixels, cover %.3f, shown %.3f\n", low, high, band.pixels, band.cover, band.shown);
    ASSERT_GT(band.pixels, 200) << low << " to " << high;
    EXPECT_NEAR(band.shown, band.cover, 0.03) << "alpha " << low << " to " << high;
  }
  EXPECT_EQ(Measure(*shot, alpha_, 1, 2).shown, 0) << "alpha 1 shows nowhere";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Differing(probe_->TakeShot(kBubbleAboveHeart), *shot, kBubbleAboveHeart), 0) << "a still picture shimmers";
}

// The fifteenth click pops up the photo, which fades over 880 ms: where
// only it shows, the count of its pixels on the screen falls through many
// levels and over more than a quarter of a second, not at once, and it is
// still there at a fifth of its count and less (cut where it is less than
// half covered, it would vanish from a quarter at once).
TEST_F(SoftEdges, ThePhotoDissolvesOverItsFade) {
  for (int click = 1; click < 15; ++click) Click(kHeartX, kHeartY, 1);
  ASSERT_TRUE(StillBubble()) << "the bubble never grew after the 14th click";
  Click(kHeartX, kHeartY, 1);
  struct Sample {
    std::chrono::steady_clock::time_point at;
    int pixels;
  };
  std::vector<Sample> samples;
  ASSERT_TRUE(WaitUntil(
      [&] {
        int pixels = probe_->TakeShot(kPhotoOnly).CountOther(kPhotoOnly, kRootColour);
        if (pixels > 0 || !samples.empty()) samples.push_back({std::chrono::steady_clock::now(), pixels});
        return !samples.empty() && pixels == 0;
      },
      10s))
      << "the photo never came up, or never faded away";
  int full = 0;
  for (const Sample& s : samples) full = std::max(full, s.pixels);
  ASSERT_GT(full, 2000) << "the photo came up";
  std::vector<int> levels;
  std::vector<int> faint;
  std::optional<std::chrono::steady_clock::time_point> fading;
  for (const Sample& s : samples) {
    if (&s == &samples.front() || s.pixels != (&s)[-1].pixels)
      std::printf("%lld ms: %d%s",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(s.at - samples.front().at).count()),
                  s.pixels, s.pixels == 0 ? "\n" : ", ");
    if (s.pixels < full * 9 / 10 && !fading) fading = s.at;
    if (s.pixels < full * 9 / 10 && s.pixels > full / 10 &&
        std::find(levels.begin(), levels.end(), s.pixels) == levels.end())
      levels.push_back(s.pixels);
    if (s.pixels > 0 && s.pixels < full / 5 && std::find(faint.begin(), faint.end(), s.pixels) == faint.end())
      faint.push_back(s.pixels);
  }
  ASSERT_TRUE(fading);
  EXPECT_GE(levels.size(), 5u) << "between nine tenths and a tenth of the photo, the screen showed so many levels";
  EXPECT_GE(faint.size(), 2u) << "levels below a fifth of the photo";
  EXPECT_GT(samples.back().at - *fading, 250ms) << "from nine tenths to nothing";
  EXPECT_TRUE(card_->Running());
}

// A compositing manager that starts blends the bubble that stands there
// (no pixel of its soft edge is the desktop's colour any more); one that
// goes away leaves it dithered again, exactly as before.
TEST_F(SoftEdges, ACompositingManagerThatComesOrGoesChangesTheLookOfAStillWindow) {
  Click(kHeartX, kHeartY, 1);
  std::optional<Shot> dithered = StillBubble();
  ASSERT_TRUE(dithered) << "the bubble never grew and stood still";
  auto bare_share = [&](const Shot& shot) { return 1 - Measure(shot, alpha_, 16, 232).shown; };
  EXPECT_GT(bare_share(*dithered), 0.15) << "without a compositing manager the edge is dithered";

  ASSERT_NO_FATAL_FAILURE(StartCompositor());
  std::optional<Shot> blended;
  EXPECT_TRUE(WaitUntil(
      [&] {
        blended = probe_->TakeShot(kBubbleAboveHeart);
        return bare_share(*blended) < 0.02;
      },
      3s))
      << "the bubble's edge still shows the desktop at " << bare_share(*blended) << " of its pixels";
  KeepShot(*blended, "bubble-after-compositor-started");

  compositor_.reset();
  ASSERT_TRUE(WaitUntil([&] { return !probe_->CompositorRunning(); }, 5s));
  std::optional<Shot> again;
  EXPECT_TRUE(WaitUntil(
      [&] {
        again = probe_->TakeShot(kBubbleAboveHeart);
        return Differing(*again, *dithered, kBubbleAboveHeart) == 0;
      },
      3s))
      << Differing(*again, *dithered, kBubbleAboveHeart) << " pixels differ from the dithered bubble before";
  EXPECT_TRUE(card_->Running());
}

}  // namespace
}  // namespace belvo::desktop
