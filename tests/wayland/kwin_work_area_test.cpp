// The work area on KWin's own session (kwin_wayland --virtual, 1280 x 1024)
// with the test's 40-pixel panel at the top: the Wayland display reads the
// free part with the panel's offset, top 40, as it does on sway. KWin has no
// screen copy for grim, so the display is asked itself rather than looked at.
//
// The installed kwin_wayland carries file capabilities, which a container
// refuses to exec with; a copy of the binary carries none and runs.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "display/wayland/wayland_display.h"
#include "wayland/sway_session.h"

namespace belvo::wayland_test {
namespace {

using wayland::WaylandDisplay;

class KWinSession : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string installed = testing::FindTool("kwin_wayland");
    ASSERT_FALSE(installed.empty()) << "the test needs kwin_wayland (Debian package kwin-wayland)";
    kwin_ = dir_.File("kwin_wayland");
    std::filesystem::copy_file(installed, kwin_);
    runtime_ = dir_.File("runtime");
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    EnvChanges env{{"XDG_RUNTIME_DIR", runtime_},
                   {"HOME", runtime_},
                   {"XDG_CONFIG_HOME", runtime_},
                   {"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"WAYLAND_SOCKET", std::nullopt},
                   {"DISPLAY", std::nullopt},
                   {"QT_QPA_PLATFORM", std::nullopt},
                   {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    std::vector<std::string> argv{
        kwin_,      "--virtual",    "--width", std::to_string(kScreenWidth), "--height", std::to_string(kScreenHeight),
        "--socket", "wayland-belvo"};
    kwin_process_ = std::make_unique<Child>(argv, env, dir_.File("kwin.log"), dir_.File("kwin.log"));
    socket_ = runtime_ + "/wayland-belvo";
    bool up = WaitUntil([&] { return std::filesystem::exists(socket_); }, 15s);
    ASSERT_TRUE(up) << "kwin_wayland did not come up:\n" << testing::ReadFile(dir_.File("kwin.log"));
  }

  // The work area the display reads once it has the panel's offset, else the last one read.
  RECT WorkAreaOnceTopIs(int top) {
    const char* before = std::getenv("WAYLAND_DISPLAY");
    std::string kept = before != nullptr ? before : "";
    setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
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

  belvo::testing::ScratchDir dir_{"belvo-kwin-test"};
  std::string kwin_;
  std::string runtime_;
  std::string socket_;
  std::unique_ptr<Child> kwin_process_;
};

TEST_F(KWinSession, TheWorkAreaHasATopPanelsOffset) {
  constexpr int kPanel = 40;
  auto panel = std::make_unique<Child>(std::vector<std::string>{BELVO_WAYLAND_PANEL, "top", std::to_string(kPanel)},
                                       EnvChanges{{"WAYLAND_DISPLAY", socket_}}, "", dir_.File("panel.log"));
  RECT area = WorkAreaOnceTopIs(kPanel);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, kPanel);
  EXPECT_EQ(area.right, kScreenWidth);
  EXPECT_EQ(area.bottom, kScreenHeight) << "the heart rests at " << area.bottom - testing::kHeartHeight;
  EXPECT_TRUE(panel->Running()) << testing::ReadFile(dir_.File("panel.log"));
}

}  // namespace
}  // namespace belvo::wayland_test
