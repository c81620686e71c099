// The card's pictures as LoadImages leaves them, with the real resources.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ResourceImages.h"
#include "display/headless/headless_display.h"
#include "support/card_geometry.h"

namespace {

// Loads the card's bitmaps once on a headless display and compares their pixels with the bytes
// stored in the resources. PixelsOf gives the view of a loaded bitmap and StoredPixels that of its
// resource, so a test can walk both with the same index. The shown pictures must be premultiplied
// exactly once, while the canvas must keep the stored values in memory of its own. The last test
// needs no loaded images and calls PremultiplyAlpha on four pixels it makes itself.
struct Pixels {
  int width = 0, height = 0;
  const BYTE* bits = nullptr;
};

// The returned pointer is borrowed from the bitmap and is good only until that is deleted. EXPECT
// is used because the ASSERT macros work only in functions that return void.
Pixels PixelsOf(HBITMAP bitmap) {
  BITMAP info{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  return {info.bmWidth, info.bmHeight, static_cast<const BYTE*>(info.bmBits)};
}

// The stored pixels of a 32-bit bitmap resource, after its 40-byte header.
const BYTE* StoredPixels(const char* name) {
  HRSRC info = FindResourceA(nullptr, name, RT_BITMAP);
  EXPECT_NE(info, nullptr) << name;
  return static_cast<const BYTE*>(LockResource(LoadResource(nullptr, info))) + 40;
}

// The set-up runs once for the suite, so its tests share the same bitmaps, and what one test
// writes into them stays for the next.
class LoadedImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static belvo::headless::HeadlessDisplay display({});
    belvo::SetDisplay(&display);
    LoadImages();
  }
};

TEST_F(LoadedImages, SizesComeFromTheBitmaps) {
  EXPECT_EQ(FrameWidth, belvo::testing::kHeartWidth);
  EXPECT_EQ(FrameHeight, belvo::testing::kHeartHeight);
  EXPECT_EQ(BubbleWidth, belvo::testing::kBubbleWidth);
  EXPECT_EQ(BubbleHeight, belvo::testing::kBubbleHeight);
  // FrameWidth and FrameHeight serve both frames, so the second must have the size of the first.
  Pixels frame2 = PixelsOf(ImageFrame2);
  EXPECT_EQ(frame2.width, FrameWidth);
  EXPECT_EQ(frame2.height, FrameHeight);
}

TEST_F(LoadedImages, ShownPicturesArePremultipliedOnceAndKeepTheirAlpha) {
  struct Shown {
    HBITMAP bitmap;
    const char* resource;
  };
  for (Shown shown : {Shown{ImageFrame1, "image1"}, Shown{ImageFrame2, "image2"}, Shown{ImageBubble, "image3"}}) {
    Pixels p = PixelsOf(shown.bitmap);
    const BYTE* stored = StoredPixels(shown.resource);
    size_t coloured_transparent = 0;
    for (int i = 0; i < p.width * p.height; ++i) {
      const BYTE* now = p.bits + 4 * i;
      const BYTE* was = stored + 4 * i;
      ASSERT_EQ(now[3], was[3]) << shown.resource << " pixel " << i;
      // Adding 127 before the division rounds to the nearest: 200 at alpha 128 gives (25600 + 127)
      // / 255 = 100. A second pass would make 50 of it, so the comparison also shows that the work
      // was done only once.
      for (int c = 0; c < 3; ++c) ASSERT_EQ(now[c], (was[c] * was[3] + 127) / 255) << shown.resource << " " << i;
      if (was[3] == 0 && (was[0] | was[1] | was[2]) != 0) ++coloured_transparent;
    }
    // The stored artwork keeps colour under its transparent pixels; none of it survives.
    if (shown.bitmap != ImageBubble) {
      EXPECT_GT(coloured_transparent, 1000u) << shown.resource;
    }
  }
}

TEST_F(LoadedImages, CanvasIsASeparateStraightCopyOfTheBubble) {
  Pixels canvas = PixelsOf(ImageBubbleCanvas);
  Pixels bubble = PixelsOf(ImageBubble);
  ASSERT_NE(canvas.bits, bubble.bits);
  ASSERT_EQ(canvas.width, bubble.width);
  ASSERT_EQ(canvas.height, bubble.height);
  EXPECT_EQ(std::memcmp(canvas.bits, StoredPixels("image3"), 4u * canvas.width * canvas.height), 0);
  // The bubble is copied before the canvas is cleared, because memory shared by the two would
  // change along with it.
  std::vector<BYTE> before(bubble.bits, bubble.bits + 4u * bubble.width * bubble.height);
  // This clears the suite's shared canvas for good, so a test that needs the canvas's picture has
  // to run before this one.
  std::memset(const_cast<BYTE*>(canvas.bits), 0, 4u * canvas.width * canvas.height);
  EXPECT_EQ(std::memcmp(before.data(), bubble.bits, before.size()), 0) << "drawing into the canvas changed the bubble";
}

TEST(PremultiplyAlpha, RoundsEachColourToTheNearest) {
  static belvo::headless::HeadlessDisplay display({});
  belvo::SetDisplay(&display);
  struct Case {
    BYTE in[4];
    BYTE out[4];
  };
  // The colour 1 shows the edge of the rounding: at alpha 128 it gives (128 + 127) / 255 = 1, at
  // alpha 127 only 254 / 255 = 0. Alpha 0 clears the colours and 255 leaves them as they are.
  const Case cases[] = {
      {{200, 100, 1, 128}, {100, 50, 1, 128}},
      {{200, 100, 1, 127}, {100, 50, 0, 127}},
      {{90, 255, 17, 0}, {0, 0, 0, 0}},
      {{90, 255, 17, 255}, {90, 255, 17, 255}},
  };
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 4;
  // A negative height makes the rows run top-down. Here it is one row of four 32-bit pixels, so
  // pixel i starts at byte 4 * i.
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  for (int i = 0; i < 4; ++i) std::memcpy(static_cast<BYTE*>(bits) + 4 * i, cases[i].in, 4);
  PremultiplyAlpha(bitmap);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::memcmp(static_cast<BYTE*>(bits) + 4 * i, cases[i].out, 4), 0) << "case " << i;
  PremultiplyAlpha(nullptr);  // no bitmap: nothing happens
  // The bits belong to the bitmap, so it is deleted only after the last comparison.
  DeleteObject(bitmap);
}

}  // namespace
