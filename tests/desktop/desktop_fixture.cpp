/*
 * Drives the card on the test's own X server: starts the program as a child process, then finds,
 * measures and clicks its windows by running command-line X tools and parsing what they print.
 * SetUp has to succeed first, because it fills in the tool paths, the probe and the runtime folder
 * that the other methods share. Waiting is done by polling through WaitUntil, not by listening for
 * events.
 */
#include "desktop/desktop_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#ifndef BELVO3
#error "BELVO3 names the belvo3 executable"
#endif
#ifndef BELVO_LSAN_SUPPRESSIONS
#error "BELVO_LSAN_SUPPRESSIONS names the leak checker's suppressions for belvo3"
#endif

namespace belvo::desktop {
namespace {

// Reads the number after the first occurrence of the label; atoi skips the blanks between, so
// "Width: 346" gives 346. A missing label gives -1.
int Field(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + label.size());
}

}  // namespace

void DesktopTest::SetUp() {
  ASSERT_TRUE(server_.ok()) << server_.problem();
  xdotool_ = Tool("xdotool", "xdotool");
  xwininfo_ = Tool("xwininfo", "x11-utils");
  xprop_ = Tool("xprop", "x11-utils");
  // Tool records a failure without stopping, so every missing tool is reported before the test
  // ends here.
  ASSERT_FALSE(HasFailure());
  probe_ = std::make_unique<ScreenProbe>(server_.name());
  ASSERT_TRUE(probe_->ok()) << "cannot connect to " << server_.name();
  probe_->SetRootColour(kRootColour);
  runtime_ = dir_.File("runtime");
  // The XDG rules want the runtime folder open to its owner alone.
  ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
}

// Both are clients of server_, which as a member lives until the fixture is destroyed, so they are
// gone before it.
void DesktopTest::TearDown() {
  compositor_.reset();
  probe_.reset();
}

void DesktopTest::StartCompositor() {
  std::string xcompmgr = Tool("xcompmgr", "xcompmgr");
  ASSERT_FALSE(xcompmgr.empty());
  compositor_ = std::make_unique<Child>(std::vector<std::string>{xcompmgr}, EnvChanges{{"DISPLAY", server_.name()}});
  // Starting the process is not enough: a card started before the compositor is up would still
  // find a plain desktop.
  ASSERT_TRUE(WaitUntil([&] { return probe_->CompositorRunning(); }, 5s)) << "xcompmgr did not start";
}

// Gives an empty path when the tool is missing; the failure is non-fatal because ASSERT macros
// cannot be used in a function that returns a value.
std::string DesktopTest::Tool(const std::string& name, const std::string& package) {
  std::string path = testing::FindTool(name);
  if (path.empty())
    ADD_FAILURE() << "the test needs the tool " << name << " (Debian package " << package
                  << "), which is not installed";
  return path;
}

std::unique_ptr<Child> DesktopTest::StartCard(const std::string& name, const EnvChanges& extra_env) {
  // Read only by a sanitized build of belvo3.
  // On the test's X server even when the test itself runs on a Wayland desktop.
  EnvChanges env{{"DISPLAY", server_.name()},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"XDG_RUNTIME_DIR", runtime_},
                 {"SDL_AUDIODRIVER", "none"},  // silent, as without a sound driver
                 {"LSAN_OPTIONS", "suppressions=" BELVO_LSAN_SUPPRESSIONS ":print_suppressions=0"}};
  env["GDK_SCALE"] = std::nullopt;  // the desktop's scale is the test's to set
  // Applied last, so a test's values replace the defaults above.
  for (const auto& [variable, value] : extra_env) env[variable] = value;
  return std::make_unique<Child>(std::vector<std::string>{BELVO3}, env, dir_.File(name + ".stdout"),
                                 dir_.File(name + ".stderr"));
}

// The name must be the one given to StartCard, which names the file.
std::string DesktopTest::CardErrors(const std::string& name) const {
  return belvo::testing::ReadFile(dir_.File(name + ".stderr"));
}

ToolResult DesktopTest::Run(const std::vector<std::string>& argv) {
  return testing::RunTool(argv, {{"DISPLAY", server_.name()}}, 20s);
}

std::vector<Window> DesktopTest::WindowsOfClass(const std::string& class_name) {
  // xdotool takes a regular expression: without the anchors, BelvoWindow would also match
  // BelvoWindowMessage.
  ToolResult found = Run({xdotool_, "search", "--class", "^" + class_name + "$"});
  std::vector<Window> windows;
  std::istringstream lines(found.output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) windows.push_back(std::stoul(line));
  return windows;
}

std::optional<Window> DesktopTest::WaitForWindow(const std::string& class_name, std::chrono::milliseconds timeout,
                                                 bool mapped) {
  std::optional<Window> window;
  WaitUntil(
      [&] {
        // A window appears when it is mapped: the card creates it, opens its
        // tune (the sound device may take a moment) and only then shows it.
        std::vector<Window> windows = WindowsOfClass(class_name);
        // Only the first window found is looked at; with mapped false, its mere existence is
        // enough.
        if (!windows.empty() && (!mapped || GeometryOf(windows.front()).mapped)) window = windows.front();
        return window.has_value();
      },
      timeout);
  return window;
}

// For a window that no longer exists the labels are absent, so the numbers are -1 and mapped is
// false.
Geometry DesktopTest::GeometryOf(Window window) {
  ToolResult info = Run({xwininfo_, "-id", std::to_string(window)});
  Geometry g;
  g.x = Field(info.output, "Absolute upper-left X:");
  g.y = Field(info.output, "Absolute upper-left Y:");
  g.width = Field(info.output, "Width:");
  g.height = Field(info.output, "Height:");
  g.mapped = info.output.find("Map State: IsViewable") != std::string::npos;
  return g;
}

// Gives xprop's whole first line, name and type included, or an empty string when the window lacks
// the property.
std::string DesktopTest::Property(Window window, const std::string& name) {
  ToolResult value = Run({xprop_, "-id", std::to_string(window), name});
  std::string line = value.output.substr(0, value.output.find('\n'));
  return line.find("not found") != std::string::npos || line.find("no such atom") != std::string::npos ? "" : line;
}

// The condition is checked before the deadline, so it runs at least once even with a zero timeout,
// and a slow check can overrun the limit.
bool DesktopTest::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

bool DesktopTest::WaitForTop(Window window, int top, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return GeometryOf(window).y == top; }, timeout);
}

// Returns when xdotool ends, which does not mean the card has handled the click; callers have to
// wait for its effect.
void DesktopTest::Click(int x, int y, int button) {
  // The server takes the move and the click in order; --sync would wait in
  // vain when the pointer is already there.
  ToolResult clicked =
      Run({xdotool_, "mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
  EXPECT_EQ(clicked.status, 0) << "xdotool could not click at " << x << "," << y;
}

void DesktopTest::KeepShot(const Shot& shot, const std::string& name) {
  const char* folder = std::getenv("BELVO_DESKTOP_SHOTS");
  // Shots are kept only on request: unset or empty, the variable turns this into a no-op.
  if (folder == nullptr || folder[0] == '\0') return;
  std::string path = std::string(folder) + "/" + name + ".png";
  EXPECT_TRUE(shot.SavePng(path)) << "cannot write " << path;
}

}  // namespace belvo::desktop
