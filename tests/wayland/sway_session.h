// A test on a Wayland desktop of its own: a headless sway with one
// 1280 x 1024 output and no input devices, in a private runtime directory,
// looked at with grim and driven with swaymsg.
//
// sway refuses to run as root (it could not drop the privileges it does
// not need); when the tests run as root, as CI does, sway runs as the user
// nobody (setpriv --reuid/--regid 65534), in a runtime directory handed to
// that user. The card, grim and swaymsg stay root and reach its sockets all
// the same.
//
// A headless seat has no pointer, and a seat without one gives its clients
// no wl_pointer: the session adds a virtual pointer, which swaymsg's
// `seat - cursor` commands then move and press.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/screen_probe.h"
#include "support/card_geometry.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace belvo::wayland_test {

using desktop::Rect;
using desktop::Rgb;
using desktop::Shot;
using testing::Child;
using testing::Ending;
using testing::EnvChanges;
using testing::kScreenHeight;
using testing::kScreenWidth;
using testing::ToolResult;
using namespace std::chrono_literals;

inline constexpr Rgb kBackground{0x30, 0x60, 0xa0};

// Polls until `done` or the timeout; true when done.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

struct SwayOptions {
  int bar_height = 0;  // a sway bar, docked (0: none)
  bool bar_at_top = false;
  bool xwayland = false;
  int scale = 1;  // the output's scale: a mode this many times the screen's size
  // A second output, kSecondWidth x kSecondHeight, right of the first.
  bool second_output = false;
};

inline constexpr int kSecondWidth = 1024;
inline constexpr int kSecondHeight = 768;
// The panels' colour, sway's bar's and the test panel's.
inline constexpr Rgb kPanelColour{0x20, 0x20, 0x20};

class SwayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Fails the test, naming the tool, when the machine lacks it.
  std::string Tool(const std::string& name, const std::string& package);
  // Starts sway and waits until it answers; adds the virtual pointer.
  void StartSway(const SwayOptions& options = {});
  std::string WaylandSocket() const { return sway_runtime_ + "/" + socket_name_; }

  std::unique_ptr<Child> StartCard(const std::string& name = "card", const EnvChanges& extra = {});
  std::string CardErrors(const std::string& name = "card") const;
  std::string CardRuntimeFile(const std::string& name) const { return card_runtime_ + "/" + name; }
  // The test's own client: a plain toplevel of `kCatcherColour` filling
  // the output, which writes the presses reaching it to a file.
  void StartCatcher();
  // The presses the catcher saw so far, as points on the screen.
  std::vector<std::pair<int, int>> CatcherPresses();

  // The test's own panel on `edge` (top, bottom, left, right) of the
  // focused output, `thickness` across; returns once it shows.
  std::unique_ptr<Child> StartPanel(const std::string& edge, int thickness);

  ToolResult Sway(const std::vector<std::string>& arguments);  // swaymsg ARGUMENTS
  // All the outputs, or the one named.
  Shot TakeShot(const std::string& output = "");
  void KeepShot(const Shot& shot, const std::string& name);
  void MoveTo(int x, int y);
  void Click(int x, int y, int button);

  belvo::testing::ScratchDir dir_{"belvo-wayland-test"};
  std::string sway_runtime_;
  std::string card_runtime_;
  std::string socket_name_;
  std::string sway_;
  std::string swaymsg_;
  std::string grim_;
  std::unique_ptr<Child> sway_process_;
  std::unique_ptr<Child> catcher_;
  // The virtual pointer's connection and its objects.
  wl_display* pointer_connection_ = nullptr;
  wl_registry* pointer_registry_ = nullptr;
  wl_seat* pointer_seat_ = nullptr;
  zwlr_virtual_pointer_manager_v1* pointer_manager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

inline constexpr Rgb kCatcherColour{0x20, 0xa0, 0x40};

// The heart's reds, from its dark lower tip to its lit middle; nothing of
// the desktop's blue or the catcher's green.
inline bool IsHeartRed(const Rgb& p) { return p.r > 90 && p.g < 70 && p.b < 90; }

// Where the heart window is, from its red pixels in `area`: either frame of
// the beat is recognised by the size of its red part.
std::optional<std::pair<int, int>> HeartPlace(const Shot& shot, const Rect& area);

}  // namespace belvo::wayland_test
