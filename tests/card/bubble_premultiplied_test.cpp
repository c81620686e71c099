// The full bubble with each of the seventeen texts stays a premultiplied
// picture at every screen resolution: no colour byte above its alpha, even
// where a large font's ink reaches the bubble's thin edge.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ResourceImages.h"
#include "WindowMessage.h"
#include "display/headless/headless_display.h"

namespace {

// Pixels of the canvas with a colour byte above their alpha.
int Overflowing() {
  BITMAP info{};
  GetObjectA(ImageBubbleCanvas, sizeof info, &info);
  const BYTE* p = static_cast<const BYTE*>(info.bmBits);
  int count = 0;
  for (long long i = 0; i < static_cast<long long>(info.bmWidth) * info.bmHeight; ++i, p += 4)
    count += p[0] > p[3] || p[1] > p[3] || p[2] > p[3];
  return count;
}

class BubblePremultiplied : public ::testing::TestWithParam<int> {};

TEST_P(BubblePremultiplied, NoColourExceedsItsAlphaForAnyText) {
  belvo::headless::HeadlessConfig config;
  config.dpi = GetParam();
  belvo::headless::HeadlessDisplay display(config);
  belvo::DisplayInUse in_use(display);
  static bool loaded = (LoadImages(), true);
  ASSERT_TRUE(loaded);
  std::vector<std::pair<std::string, bool>> texts;
  for (int i = 0; i < MessageTextCount; ++i) texts.push_back({MessageTexts[i], MessageTextRed[i]});
  texts.push_back({FarewellText, FarewellTextRed});
  for (size_t i = 0; i < texts.size(); ++i) {
    RenderBubble(5, texts[i].first.c_str(), texts[i].second);
    EXPECT_EQ(Overflowing(), 0) << "text " << i << " at " << GetParam() << " dpi";
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, BubblePremultiplied, ::testing::Values(96, 120, 144, 192));

}  // namespace
