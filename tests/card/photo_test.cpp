// The masked photo as LoadImages leaves it, with the real resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ResourceImages.h"
#include "display/headless/headless_display.h"
#include "support/card_geometry.h"

namespace {

using belvo::testing::kPhotoHeight;
using belvo::testing::kPhotoWidth;

// Loads the card's images once for the suite on a headless display, then compares the finished
// photo pixel by pixel with the mask stored in the resources and looks for a left-over temporary
// file. The set-up has to name the temporary directory and set the display before it calls
// LoadImages. The tests share the loaded bitmap and only read it, and the directory is removed
// after the last of them.
class Photo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A temporary directory of its own: other cards may run beside this test.
    char pattern[] = "/tmp/belvo-photo-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    runtime_ = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // Static, because SetDisplay gets only the address and the tests use the display after this
    // function has returned.
    static belvo::headless::HeadlessDisplay display({});
    belvo::SetDisplay(&display);
    LoadImages();
  }
  static void TearDownTestSuite() {
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
  }
  static inline std::string runtime_;
};

TEST_F(Photo, HasTheMasksSizeRowsTopDownAndTheMaskAsAlpha) {
  ASSERT_NE(ImagePhoto, nullptr);
  BITMAP photo{};
  ASSERT_EQ(GetObjectA(ImagePhoto, sizeof photo, &photo), static_cast<int>(sizeof photo));
  ASSERT_EQ(photo.bmWidth, kPhotoWidth);
  ASSERT_EQ(photo.bmHeight, kPhotoHeight);
  HRSRC info = FindResourceA(nullptr, "photomask", RT_BITMAP);
  // Skips the 40-byte header and a palette of 256 entries of 4 bytes each (1024); one byte per
  // pixel follows.
  const BYTE* mask = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, info))) + 40 + 1024;
  const BYTE* pixels = static_cast<const BYTE*>(photo.bmBits);
  size_t full = 0, empty = 0;
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      const BYTE* p = pixels + (static_cast<size_t>(y) * kPhotoWidth + x) * 4;        // top-down
      BYTE grey = mask[static_cast<size_t>(kPhotoHeight - 1 - y) * kPhotoWidth + x];  // stored bottom-up
      ASSERT_EQ(p[3], grey) << x << "," << y;
      // A colour multiplied by alpha / 255 cannot exceed the alpha, so a larger value would show a
      // pixel left unmultiplied.
      ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << "premultiplied at " << x << "," << y;
      if (grey == 0) {
        ASSERT_EQ(p[0] | p[1] | p[2], 0);
      }
      full += grey == 255;
      empty += grey == 0;
    }
  }
  // Both counts make sure that the mask has opaque and transparent parts, so the loop has tested
  // both.
  EXPECT_GT(full, 30000u);
  EXPECT_GT(empty, 10000u);
}

TEST_F(Photo, NoTemporaryFileIsLeft) {
  char path[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, path);
  EXPECT_FALSE(std::filesystem::exists(std::string(path) + "bel1.TMP"));
}

}  // namespace
