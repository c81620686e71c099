// The work area on KWin's own session (kwin_wayland --virtual, 1280 x 1024)
// with the test's 40-pixel panel at the top: the Wayland display reads the
// free part with the panel's offset, top 40, as it does on sway. KWin has no
// screen copy for grim, so the display is asked itself rather than looked at.
#include <cstdlib>

#include "display/wayland/wayland_display.h"
#include "wayland/kwin_session.h"

namespace belvo::wayland_test {
namespace {

using wayland::WaylandDisplay;

class KWinSession : public KwinTest {
 protected:
  // The work area the display reads once it has the panel's offset, else the last one read.
  RECT WorkAreaOnceTopIs(int top) {
    const char* before = std::getenv("WAYLAND_DISPLAY");
    std::string kept = before != nullptr ? before : "";
    setenv("WAYLAND_DISPLAY", Socket().c_str(), 1);
    RECT area{};
    std::string problem;
    WaitUntil(
        [&] {
          std::unique_ptr<WaylandDisplay> display = WaylandDisplay::Open("kwin-test", problem);
          if (display == nullptr) return false;
          area = display->WorkArea();
          return area.top == top;
        },
        10s);
    if (before != nullptr)
      setenv("WAYLAND_DISPLAY", kept.c_str(), 1);
    else
      unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(problem, "");
    return area;
  }
};

TEST_F(KWinSession, TheWorkAreaHasATopPanelsOffset) {
  constexpr int kPanel = 40;
  auto panel = std::make_unique<Child>(std::vector<std::string>{BELVO_WAYLAND_PANEL, "top", std::to_string(kPanel)},
                                       EnvChanges{{"WAYLAND_DISPLAY", Socket()}}, "", dir_.File("panel.log"));
  RECT area = WorkAreaOnceTopIs(kPanel);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, kPanel);
  EXPECT_EQ(area.right, kScreenWidth);
  EXPECT_EQ(area.bottom, kScreenHeight) << "the heart rests at " << area.bottom - testing::kHeartHeight;
  EXPECT_TRUE(panel->Running()) << testing::ReadFile(dir_.File("panel.log"));
}

}  // namespace
}  // namespace belvo::wayland_test
