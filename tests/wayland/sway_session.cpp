/*
 * Runs a headless sway for a test and lets the test start clients on it, move its pointer and read
 * its screen. SetUp finds the tools and makes the runtime directories; StartSway then writes the
 * configuration, launches sway, polls until its sockets answer and connects a virtual pointer. The
 * other helpers need that done first, because they reach sway through the socket names in its
 * runtime directory. Clients count as started when a screenshot shows their colour, so most
 * waiting goes through WaitUntil and TakeShot. TearDown lets go of the clients and the pointer
 * before it ends sway.
 */
#include "wayland/sway_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#ifndef BELVO3
#error "BELVO3 names the belvo3 executable"
#endif
#ifndef BELVO_WAYLAND_CATCHER
#error "BELVO_WAYLAND_CATCHER names the test's own Wayland client"
#endif
#ifndef BELVO_WAYLAND_PANEL
#error "BELVO_WAYLAND_PANEL names the test's own panel"
#endif

namespace belvo::wayland_test {
namespace {

// The user sway runs as when the tests run as root.
constexpr uid_t kUnprivileged = 65534;  // nobody

// The mode grows with the scale so that the layout stays 1280 x 1024: scale 2 asks for a mode of
// 2560 x 2048. The plain background and the missing borders keep other colours out of the pixel
// checks.
std::string Config(const SwayOptions& options) {
  std::ostringstream config;
  config << "output HEADLESS-1 mode " << kScreenWidth * options.scale << "x" << kScreenHeight * options.scale
         << " scale " << options.scale << " position 0 0 bg #3060a0 solid_color\n"
         << "default_border none\n"
         << "default_floating_border none\n"
         << "focus_follows_mouse no\n"
         << "xwayland " << (options.xwayland ? "enable" : "disable") << "\n";
  if (options.second_output)
    config << "output HEADLESS-2 mode " << kSecondWidth << "x" << kSecondHeight << " position "
           << kScreenWidth * options.scale << " 0 bg #3060a0 solid_color\n";
  if (options.bar_height > 0)
    config << "bar {\n  position " << (options.bar_at_top ? "top" : "bottom") << "\n  height " << options.bar_height
           << "\n  mode dock\n  colors {\n    background #202020\n  }\n}\n";
  return config.str();
}

// Gives the name alone, without the directory, and the first match in whatever order the directory
// lists its entries. A directory that cannot be opened gives nullopt rather than an exception,
// because the error code is passed in.
std::optional<std::string> FirstEntry(const std::string& dir, const std::string& prefix, const std::string& suffix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return name;
  }
  return std::nullopt;
}

// wayland-N, the socket itself, not its lock file.
std::optional<std::string> WaylandSocketIn(const std::string& dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("wayland-", 0) == 0 && entry.is_socket(error)) return name;
  }
  return std::nullopt;
}

// Reads a binary PPM with one byte per channel; anything else gives nullopt, which TakeShot
// reports as a failure.
std::optional<Shot> ParsePpm(const std::string& data) {
  std::istringstream in(data);
  std::string magic;
  int width = 0;
  int height = 0;
  int top = 0;
  in >> magic >> width >> height >> top;
  // A number that cannot be read leaves 0 behind, so a cut-off header or empty output is refused
  // here as well.
  if (magic != "P6" || width <= 0 || height <= 0 || top != 255) return std::nullopt;
  in.get();  // the one white space before the pixels
  // Only one byte was skipped after the header, since the first pixel may itself have the value of
  // a white space character.
  size_t start = static_cast<size_t>(in.tellg());
  size_t count = static_cast<size_t>(width) * height;
  // Checked before the copy so that it cannot read past the end: 1280 x 1024 needs 3932160 bytes
  // after the header. Extra bytes at the end are ignored.
  if (data.size() < start + count * 3) return std::nullopt;
  std::vector<Rgb> pixels(count);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + start);
  for (size_t i = 0; i < count; ++i) pixels[i] = Rgb{bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
  return Shot(Rect{0, 0, width, height}, std::move(pixels));
}

// Holds what OnGlobal binds until StartSway moves it into the fixture, whose TearDown destroys it.
struct PointerGlobals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

// Keeps the first global of each kind; the null checks stop a second seat from replacing, and so
// leaking, the first.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<PointerGlobals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr)
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && globals->manager == nullptr)
    globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

// libwayland aborts on an event whose listener entry is null, so the removal event needs a
// function even though nothing is done with it.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

}  // namespace

void SwayTest::SetUp() {
  sway_ = Tool("sway", "sway");
  swaymsg_ = Tool("swaymsg", "sway");
  grim_ = Tool("grim", "grim");
  // Tool records a failure without stopping, so every missing tool is named before the test ends
  // here.
  ASSERT_FALSE(HasFailure());
  sway_runtime_ = dir_.File("sway-runtime");
  card_runtime_ = dir_.File("card-runtime");
  ASSERT_EQ(mkdir(sway_runtime_.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(card_runtime_.c_str(), 0700), 0);
  if (geteuid() == 0) {
    // The scratch directory is root's (0700): nobody needs a way through it.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
    // Only sway's directory changes hands, since sway has to create its sockets there; the card's
    // stays with the user running the tests.
    ASSERT_EQ(chown(sway_runtime_.c_str(), kUnprivileged, kUnprivileged), 0);
  }
}

// Also runs when SetUp or StartSway stopped halfway, hence the null checks. The pointer's objects
// have to be destroyed before their connection is closed, and the connection is closed while sway
// is still there.
void SwayTest::TearDown() {
  catcher_.reset();
  if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
  if (pointer_manager_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(pointer_manager_);
  if (pointer_seat_ != nullptr) wl_seat_destroy(pointer_seat_);
  if (pointer_registry_ != nullptr) wl_registry_destroy(pointer_registry_);
  if (pointer_connection_ != nullptr) wl_display_disconnect(pointer_connection_);
  pointer_connection_ = nullptr;
  if (sway_process_ != nullptr) {
    // sway ends its bar, its background and Xwayland when it exits itself.
    if (sway_process_->Running()) sway_process_->Signal(SIGTERM);
    if (!sway_process_->WaitFor(5s)) ADD_FAILURE() << "sway did not exit when asked";
    sway_process_.reset();
  }
}

// Gives an empty path when the tool is missing; the failure is not fatal, so the caller has to
// stop by itself.
std::string SwayTest::Tool(const std::string& name, const std::string& package) {
  std::string path = testing::FindTool(name);
  if (path.empty())
    ADD_FAILURE() << "the test needs the tool " << name << " (Debian package " << package
                  << "), which is not installed";
  return path;
}

// Needs the paths SetUp stored. A failed ASSERT leaves only this function, so a test should wrap
// the call in ASSERT_NO_FATAL_FAILURE, or it would go on without a desktop.
void SwayTest::StartSway(const SwayOptions& options) {
  std::string config = sway_runtime_ + "/config";
  testing::WriteFile(config, Config(options));
  std::vector<std::string> argv;
  if (geteuid() == 0) {
    std::string setpriv = Tool("setpriv", "util-linux");
    ASSERT_FALSE(setpriv.empty());
    std::string id = std::to_string(kUnprivileged);
    // setpriv replaces itself with sway, so the child process is sway itself and TearDown's
    // SIGTERM reaches it directly.
    argv = {setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
  }
  argv.insert(argv.end(), {sway_, "--config", config});
  // The headless backend names its outputs HEADLESS-1 and HEADLESS-2, the names Config uses, and
  // pixman draws in software, so no graphics device is needed.
  EnvChanges env{{"XDG_RUNTIME_DIR", sway_runtime_},
                 {"HOME", sway_runtime_},
                 {"XDG_CONFIG_HOME", sway_runtime_},
                 {"WLR_BACKENDS", "headless"},
                 {"WLR_RENDERER", "pixman"},
                 {"WLR_LIBINPUT_NO_DEVICES", "1"},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"WAYLAND_SOCKET", std::nullopt},
                 {"DISPLAY", std::nullopt},
                 {"SWAYSOCK", std::nullopt},
                 {"WLR_HEADLESS_OUTPUTS", options.second_output ? "2" : "1"}};
  sway_process_ = std::make_unique<Child>(argv, env, dir_.File("sway.log"), dir_.File("sway.log"));
  // The sockets can exist before sway serves them, so a reply to get_version is what counts.
  // `socket_name_` is set on the way, and WaylandSocket() is of use only from then on.
  bool answering = WaitUntil(
      [&] {
        std::optional<std::string> socket = WaylandSocketIn(sway_runtime_);
        if (!socket || !FirstEntry(sway_runtime_, "sway-ipc.", ".sock")) return false;
        socket_name_ = *socket;
        return Sway({"-t", "get_version"}).status == 0;
      },
      10s);
  ASSERT_TRUE(answering) << "sway did not come up:\n" << testing::ReadFile(dir_.File("sway.log"));

  pointer_connection_ = wl_display_connect(WaylandSocket().c_str());
  ASSERT_NE(pointer_connection_, nullptr) << "cannot connect to " << WaylandSocket();
  PointerGlobals globals;
  // libwayland keeps the pointer to the listener instead of a copy, so it must outlive this call.
  // `globals` does not: this registry's events may be dispatched only while StartSway runs.
  static const wl_registry_listener listener = {OnGlobal, OnGlobalRemove};
  pointer_registry_ = wl_display_get_registry(pointer_connection_);
  wl_registry_add_listener(pointer_registry_, &listener, &globals);
  ASSERT_GE(wl_display_roundtrip(pointer_connection_), 0);
  pointer_seat_ = globals.seat;
  pointer_manager_ = globals.manager;
  ASSERT_TRUE(pointer_seat_ != nullptr && pointer_manager_ != nullptr) << "sway offers no virtual pointer";
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager_, pointer_seat_);
  // Once this returns sway has handled the request, so clients started afterwards find a seat with
  // a pointer.
  ASSERT_GE(wl_display_roundtrip(pointer_connection_), 0);
  if (options.bar_height > 0) {
    // The bar is up when a window's place leaves room for it.
    bool docked = WaitUntil(
        [&] {
          // Looks at the middle of the bar: with a height of 30 at the bottom that is row 1024 -
          // 15 = 1009.
          Shot shot = TakeShot();
          int middle = options.bar_at_top ? options.bar_height / 2 : kScreenHeight - options.bar_height / 2;
          return shot.At(kScreenWidth / 2, middle) == kPanelColour;
        },
        10s);
    ASSERT_TRUE(docked) << "the bar did not come up:\n" << testing::ReadFile(dir_.File("sway.log"));
  }
}

// Returns without waiting for a window. The card has a runtime directory of its own, so it is
// given sway's socket as a full path. A second card needs another `name` to get log files of its
// own, and CardErrors takes the same name.
std::unique_ptr<Child> SwayTest::StartCard(const std::string& name, const EnvChanges& extra) {
  EnvChanges env{{"WAYLAND_DISPLAY", WaylandSocket()},
                 {"XDG_RUNTIME_DIR", card_runtime_},
                 {"DISPLAY", std::nullopt},
                 {"BELVO_BACKEND", std::nullopt},
                 {"SDL_AUDIODRIVER", "none"},  // silent, as without a sound driver
                 {"LSAN_OPTIONS", "suppressions=" BELVO_LSAN_SUPPRESSIONS ":print_suppressions=0"}};
  // Applied last, so a test can override each of the settings above.
  for (const auto& [key, value] : extra) env[key] = value;
  return std::make_unique<Child>(std::vector<std::string>{BELVO3}, env, dir_.File(name + ".stdout"),
                                 dir_.File(name + ".stderr"));
}

std::string SwayTest::CardErrors(const std::string& name) const {
  return belvo::testing::ReadFile(dir_.File(name + ".stderr"));
}

void SwayTest::StartCatcher() {
  std::string presses = dir_.File("catcher.presses");
  catcher_ = std::make_unique<Child>(std::vector<std::string>{BELVO_WAYLAND_CATCHER, presses},
                                     EnvChanges{{"WAYLAND_DISPLAY", WaylandSocket()}}, "", dir_.File("catcher.log"));
  // Reading the file is cheap, so it comes before the screenshot; both must agree, as "ready"
  // alone does not prove that the window is on the screen.
  bool shown = WaitUntil(
      [&] {
        if (testing::ReadFile(presses).find("ready") == std::string::npos) return false;
        return TakeShot().At(4, 4) == kCatcherColour;
      },
      10s);
  ASSERT_TRUE(shown) << "the catcher did not come up: " << testing::ReadFile(dir_.File("catcher.log"));
}

// Reads word by word, so "ready" and other words are passed over; "press 10 20" gives the point
// (10, 20).
std::vector<std::pair<int, int>> SwayTest::CatcherPresses() {
  std::istringstream lines(testing::ReadFile(dir_.File("catcher.presses")));
  std::vector<std::pair<int, int>> presses;
  for (std::string word; lines >> word;) {
    if (word != "press") continue;
    int x = 0;
    int y = 0;
    lines >> x >> y;
    presses.emplace_back(x, y);
  }
  return presses;
}

std::unique_ptr<Child> SwayTest::StartPanel(const std::string& edge, int thickness) {
  std::string log = dir_.File("panel-" + edge + ".log");
  auto panel = std::make_unique<Child>(std::vector<std::string>{BELVO_WAYLAND_PANEL, edge, std::to_string(thickness)},
                                       EnvChanges{{"WAYLAND_DISPLAY", WaylandSocket()}}, "", log);
  // Picks a point halfway into the panel and midway along its edge: "right" with 40 gives x = 1280
  // - 20 = 1260 and y = 512.
  int x = edge == "left" ? thickness / 2 : edge == "right" ? kScreenWidth - thickness / 2 : kScreenWidth / 2;
  int y = edge == "top" ? thickness / 2 : edge == "bottom" ? kScreenHeight - thickness / 2 : kScreenHeight / 2;
  bool shown = WaitUntil([&] { return TakeShot().At(x, y) == kPanelColour; }, 10s);
  EXPECT_TRUE(shown) << "the " << edge << " panel did not come up: " << testing::ReadFile(log);
  return panel;
}

// Looks the IPC socket up on each call, so it also works in StartSway's polling, before the socket
// exists; until then the result is an empty ToolResult.
ToolResult SwayTest::Sway(const std::vector<std::string>& arguments) {
  std::optional<std::string> ipc = FirstEntry(sway_runtime_, "sway-ipc.", ".sock");
  if (!ipc) return ToolResult{};
  std::vector<std::string> argv{swaymsg_, "--socket", sway_runtime_ + "/" + *ipc};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return testing::RunTool(argv, {}, 10s);
}

Shot SwayTest::TakeShot(const std::string& output) {
  std::vector<std::string> argv{grim_, "-t", "ppm"};
  if (!output.empty()) argv.insert(argv.end(), {"-o", output});
  argv.push_back("-");
  ToolResult shot = testing::RunTool(argv, {{"WAYLAND_DISPLAY", WaylandSocket()}}, 10s);
  std::optional<Shot> parsed = ParsePpm(shot.output);
  if (!parsed) {
    ADD_FAILURE() << "grim gave no picture: " << shot.errors;
    return Shot(Rect{0, 0, kScreenWidth, kScreenHeight}, std::vector<Rgb>(kScreenWidth * kScreenHeight));
  }
  return *parsed;
}

// Does nothing unless BELVO_DESKTOP_SHOTS names a folder; the folder has to exist already for the
// picture to be written.
void SwayTest::KeepShot(const Shot& shot, const std::string& name) {
  const char* folder = std::getenv("BELVO_DESKTOP_SHOTS");
  if (folder == nullptr || folder[0] == '\0') return;
  std::string path = std::string(folder) + "/wayland-" + name + ".png";
  EXPECT_TRUE(shot.SavePng(path)) << "cannot write " << path;
}

void SwayTest::MoveTo(int x, int y) {
  EXPECT_EQ(Sway({"seat", "-", "cursor", "set", std::to_string(x), std::to_string(y)}).status, 0);
}

// Press and release are separate commands, and EXPECT lets the release go out even when the press
// failed, so the button is not left down.
void SwayTest::Click(int x, int y, int button) {
  MoveTo(x, y);
  std::string name = "button" + std::to_string(button);
  EXPECT_EQ(Sway({"seat", "-", "cursor", "press", name}).status, 0);
  EXPECT_EQ(Sway({"seat", "-", "cursor", "release", name}).status, 0);
}

// Tests the condition at least once, even with a timeout of 0, and does not interrupt it: a slow
// screenshot can carry the wait past the deadline. The steady clock keeps changes of the system
// time out of it.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// Finds the box around the red pixels in `area`, clipped to the picture, and works back to the
// window's corner from the frame its width identifies. The widths are in picture pixels, so this
// fits shots at scale 1.
std::optional<std::pair<int, int>> HeartPlace(const Shot& shot, const Rect& area) {
  int left = INT32_MAX;
  int top = INT32_MAX;
  int right = -1;
  int bottom = -1;
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, shot.height()); ++y)
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, shot.width()); ++x)
      if (IsHeartRed(shot.At(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  // The red part of each frame of the artwork, within its 223 x 200 window.
  int width = right - left + 1;
  // Red from x = 513 to 709 is 197 wide, so the window's left is 513 - 13 = 500. A width that fits
  // neither frame, as when the heart is partly covered or cut off by `area`, gives nullopt instead
  // of a wrong place.
  if (width == 197) return std::make_pair(left - 13, top - 13);
  if (width == 211) return std::make_pair(left - 6, top - 7);
  return std::nullopt;
}

}  // namespace belvo::wayland_test
