// A test on a desktop of its own: a fresh Xvfb with no window manager, a
// private runtime directory, the card started as a person starts it, and
// the X tools a person would look at it with.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/card_geometry.h"
#include "support/child_process.h"
#include "desktop/screen_probe.h"
#include "support/sim_process.h"
#include "desktop/x_server.h"

namespace belvo::desktop {

using testing::Child;
using testing::Ending;
using testing::EnvChanges;
using testing::kScreenHeight;
using testing::kScreenWidth;
using testing::ToolResult;

// Whether a test runs with a compositing manager, for tests made for both.
struct Desktop {
  const char* name;
  bool compositor;
};
inline void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }
inline constexpr Desktop kBothDesktops[] = {{"CutOut", false}, {"Blended", true}};

// The screen behind the card in every test.
inline constexpr Rgb kRootColour{0x30, 0x60, 0xa0};

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool mapped = false;
};

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() = default;
  explicit DesktopTest(const std::string& screen_size) : server_(screen_size) {}
  void SetUp() override;
  void TearDown() override;

  // Fails the test, naming the tool, when the machine lacks it.
  std::string Tool(const std::string& name, const std::string& package);

  // xcompmgr, once it has taken the screen (a failure when it cannot run).
  void StartCompositor();
  std::unique_ptr<Child> StartCard(const std::string& name = "card", const EnvChanges& extra_env = {});
  std::string CardErrors(const std::string& name = "card") const;
  std::string RuntimeFile(const std::string& name) const { return runtime_ + "/" + name; }

  // The first window whose WM_CLASS class is `class_name`, once there is one
  // (mapped, unless `mapped` is false: a window that shows nothing is not).
  std::optional<Window> WaitForWindow(const std::string& class_name, std::chrono::milliseconds timeout = 10s,
                                      bool mapped = true);
  std::vector<Window> WindowsOfClass(const std::string& class_name);
  Geometry GeometryOf(Window window);
  std::string Property(Window window, const std::string& name);  // xprop's line, or ""
  // Polls until `done` or the timeout; true when done.
  static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  bool WaitForTop(Window window, int top, std::chrono::milliseconds timeout);

  void Click(int x, int y, int button);
  // An X tool on this display, run to its end (at most 20 s).
  ToolResult Run(const std::vector<std::string>& argv);

  // Saves a shot for a person to look at when BELVO_DESKTOP_SHOTS names a folder.
  void KeepShot(const Shot& shot, const std::string& name);

  XServer server_;
  std::unique_ptr<ScreenProbe> probe_;
  std::unique_ptr<Child> compositor_;
  belvo::testing::ScratchDir dir_;
  std::string runtime_;
  std::string xdotool_;
  std::string xwininfo_;
  std::string xprop_;
};

}  // namespace belvo::desktop
