// How long one bubble render takes: step 0 (clear every pixel) and step 5
// (copy the bubble, measure and draw a text, repair the alpha).
#include <benchmark/benchmark.h>

#include "ResourceImages.h"
#include "WindowMessage.h"
#include "display/headless/headless_display.h"

namespace {

void LoadOnce() {
  static bool loaded = [] {
    static belvo::headless::HeadlessDisplay display({});
    belvo::SetDisplay(&display);
    LoadImages();
    return true;
  }();
  (void)loaded;
}

void BM_RenderBubbleEmpty(benchmark::State& state) {
  LoadOnce();
  for (auto _ : state) RenderBubble(0, MessageTexts[0], MessageTextRed[0]);
}

void BM_RenderBubbleFullWithText(benchmark::State& state) {
  LoadOnce();
  const char* text = MessageTexts[state.range(0)];
  const bool red = MessageTextRed[state.range(0)];
  for (auto _ : state) RenderBubble(5, text, red);
}

}  // namespace

BENCHMARK(BM_RenderBubbleEmpty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderBubbleFullWithText)->Arg(0)->Arg(2)->Arg(14)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
