/*
 * Runs the card under xcompmgr until the heart rests with its top at 824, then saves a screenshot
 * and prints one row of pixels, 100 below that top.
 */
#include "desktop_fixture.h"
#include <thread>
namespace belvo::desktop {
TEST_F(DesktopTest, Explore) {
  Child xcomp({FindTool("xcompmgr")}, {{"DISPLAY", server_.name()}});
  std::this_thread::sleep_for(500ms);
  auto card = StartCard();
  auto main = WaitForWindow("BelvoWindow");
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitForTop(*main, 824, 5s));
  std::this_thread::sleep_for(300ms);
  Shot shot = probe_->TakeShot();
  shot.SavePng("/tmp/xt/rest_comp.png");
  for (int x = 528; x < 528 + 223; x += 1) { Rgb p = shot.At(x, 824 + 100); printf("%d:(%d,%d,%d) ", x, p.r, p.g, p.b); }
  printf("\n%s\n", CardErrors().c_str());
}
}
