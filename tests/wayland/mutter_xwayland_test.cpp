// The card on GNOME's compositor: mutter headless on a virtual monitor
// offers no layer shell, so belvo3 takes the Xwayland display mutter starts,
// with mutter as its window manager. There the heart comes up where the card
// puts it, drops onto the bottom of the work area mutter announces, and a
// click on it grows the bubble.
//
// mutter needs a session bus (it aborts without one): the test starts its
// own dbus-daemon in mutter's private runtime directory. mutter's Xwayland
// takes clients only with the cookie mutter writes beside its sockets
// (.mutter-Xwaylandauth.*), and mutter names its display in its log. A
// rootless Xwayland keeps no picture of its root window, so shots are of the
// card's windows themselves.
#include <signal.h>

#include <filesystem>
#include <regex>

#include "wayland/sway_session.h"

namespace belvo::wayland_test {
namespace {

using testing::kBubbleGrowth;
using testing::kBubbleShowsWithin;
using testing::kDropWait;
using testing::kGrownBubble;
using testing::kRestingHeart;
using testing::kStartingHeart;

struct WindowPlace {
  int x = -1;
  int y = -1;
  int width = 0;
  int height = 0;
  bool operator==(const WindowPlace&) const = default;
};
void PrintTo(const WindowPlace& place, std::ostream* out) {
  *out << place.width << "x" << place.height << "+" << place.x << "+" << place.y;
}
// The grown bubble's near-white body, beneath its text.
bool IsBubbleWhite(const Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
constexpr int kGrownBubbleWhite = 20000;

WindowPlace PlaceFrom(const testing::Box& box) { return {box.x, box.y, box.width, box.height}; }

class CardOnMutterXwayland : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dbus_daemon = Tool("dbus-daemon", "dbus-daemon");
    std::string mutter = Tool("mutter", "mutter");
    xdotool_ = Tool("xdotool", "xdotool");
    xwd_ = Tool("xwd", "x11-apps");
    xprop_ = Tool("xprop", "x11-utils");
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/Xwayland")) << "the test needs Xwayland (Debian package xwayland)";
    for (const std::string& folder : {runtime_, card_runtime_}) {
      std::filesystem::create_directory(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    std::string bus = "unix:path=" + runtime_ + "/bus";
    bus_ = std::make_unique<Child>(
        std::vector<std::string>{dbus_daemon, "--session", "--nofork", "--nopidfile", "--address=" + bus}, EnvChanges{},
        "", dir_.File("dbus.log"));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(runtime_ + "/bus"); }, 10s))
        << "the session bus did not start: " << testing::ReadFile(dir_.File("dbus.log"));
    compositor_ =
        std::make_unique<Child>(std::vector<std::string>{mutter, "--headless", "--wayland", "--virtual-monitor",
                                                         "1280x1024", "--wayland-display=mutter-x"},
                                EnvChanges{{"XDG_RUNTIME_DIR", runtime_},
                                           {"DBUS_SESSION_BUS_ADDRESS", bus},
                                           {"WAYLAND_DISPLAY", std::nullopt},
                                           {"DISPLAY", std::nullopt},
                                           {"XAUTHORITY", std::nullopt}},
                                "", dir_.File("mutter.log"));
    std::smatch found;
    std::regex named("Using public X11 display (:[0-9]+)");
    std::string log;
    bool started = WaitUntil(
        [&] {
          log = testing::ReadFile(dir_.File("mutter.log"));
          if (!std::regex_search(log, found, named)) return false;
          for (const auto& entry : std::filesystem::directory_iterator(runtime_))
            if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) xauthority_ = entry.path();
          return !xauthority_.empty();
        },
        15s);
    ASSERT_TRUE(started) << "mutter started no Xwayland: " << log;
    x_display_ = found[1];
    bool answers = WaitUntil([&] { return X({"getdisplaygeometry"}).output == "1280 1024\n"; }, 15s);
    ASSERT_TRUE(answers) << "mutter's Xwayland does not answer on " << x_display_ << ": "
                         << testing::ReadFile(dir_.File("mutter.log"));
  }

  void TearDown() override {
    card_.reset();
    if (compositor_ != nullptr && compositor_->Running()) {
      compositor_->Signal(SIGTERM);
      EXPECT_TRUE(compositor_->WaitFor(5s)) << "mutter did not end";
    }
    compositor_.reset();
    bus_.reset();
  }

  std::string Tool(const std::string& name, const std::string& package) {
    std::string path = testing::FindTool(name);
    if (path.empty())
      ADD_FAILURE() << "the test needs the tool " << name << " (Debian package " << package
                    << "), which is not installed";
    return path;
  }

  EnvChanges XEnvironment() const { return {{"DISPLAY", x_display_}, {"XAUTHORITY", xauthority_}}; }
  ToolResult X(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_);
    return testing::RunTool(arguments, XEnvironment(), 10s);
  }

  std::optional<std::string> WindowOf(const std::string& class_name) {
    ToolResult found = X({"search", "--onlyvisible", "--class", "^" + class_name + "$"});
    if (found.status != 0 || found.output.empty()) return std::nullopt;
    return found.output.substr(0, found.output.find('\n'));
  }
  // The card's window of `class_name` as X places it, once it is mapped.
  std::optional<WindowPlace> PlaceOf(const std::string& class_name) {
    std::optional<std::string> id = WindowOf(class_name);
    if (!id) return std::nullopt;
    ToolResult shell = X({"getwindowgeometry", "--shell", *id});
    std::smatch m;
    std::regex fields("X=(-?[0-9]+)\nY=(-?[0-9]+)\nWIDTH=([0-9]+)\nHEIGHT=([0-9]+)");
    if (!std::regex_search(shell.output, m, fields)) return std::nullopt;
    return WindowPlace{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  }

  // What a window of the card draws, from xwd; kept as a PNG when
  // BELVO_WAYLAND_SHOTS names a folder.
  std::optional<Shot> ShotOf(const std::string& class_name) {
    std::optional<std::string> id = WindowOf(class_name);
    if (!id) return std::nullopt;
    std::string path = dir_.File(class_name + ".xwd");
    testing::RunTool({"/bin/sh", "-c", "exec '" + xwd_ + "' -silent -id " + *id + " > '" + path + "'"}, XEnvironment(),
                     10s);
    std::optional<Shot> shot = ReadXwd(path);
    if (const char* folder = std::getenv("BELVO_WAYLAND_SHOTS"); shot && folder != nullptr)
      shot->SavePng(std::string(folder) + "/mutter-" + class_name + ".png");
    return shot;
  }

  // An xwd file of 24 or 32 bits per pixel, in the byte order it names.
  static std::optional<Shot> ReadXwd(const std::string& path) {
    std::string data = testing::ReadFile(path);
    auto field = [&](size_t index) -> uint32_t {
      const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + index * 4;
      return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    };
    if (data.size() < 100) return std::nullopt;
    uint32_t header = field(0), width = field(4), height = field(5), byte_order = field(7);
    uint32_t bits_per_pixel = field(11), bytes_per_line = field(12), colours = field(19);
    size_t start = header + size_t(colours) * 12;
    if (bits_per_pixel != 32 || data.size() < start + size_t(bytes_per_line) * height) return std::nullopt;
    std::vector<Rgb> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + start + y * bytes_per_line + x * 4;
        // Least significant byte first: blue, green, red; else the reverse.
        pixels[size_t(y) * width + x] = byte_order == 0 ? Rgb{p[2], p[1], p[0]} : Rgb{p[1], p[2], p[3]};
      }
    return Shot(Rect{0, 0, int(width), int(height)}, std::move(pixels));
  }

  static int Count(const Shot& shot, bool (*is)(const Rgb&)) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) count += is(shot.At(x, y));
    return count;
  }

  testing::ScratchDir dir_{"belvo-mutter-test"};
  std::string runtime_ = dir_.File("mutter-runtime");
  std::string card_runtime_ = dir_.File("card-runtime");
  std::string xdotool_, xwd_, xprop_;
  std::string x_display_;
  std::string xauthority_;
  std::unique_ptr<Child> bus_;
  std::unique_ptr<Child> compositor_;
  std::unique_ptr<Child> card_;
};

TEST_F(CardOnMutterXwayland, HeartDropsOntoTheWorkAreaAndAClickGrowsTheBubble) {
  ToolResult work_area = testing::RunTool({xprop_, "-root", "_NET_WORKAREA"}, XEnvironment(), 10s);
  EXPECT_NE(work_area.output.find("= 0, 0, 1280, 1024"), std::string::npos)
      << "mutter's work area is not the whole screen: " << work_area.output;
  EnvChanges card_environment = XEnvironment();
  card_environment["WAYLAND_DISPLAY"] = runtime_ + "/mutter-x";  // no layer shell: the card takes X
  card_environment["XDG_RUNTIME_DIR"] = card_runtime_;
  card_environment["BELVO_BACKEND"] = std::nullopt;
  card_environment["SDL_AUDIODRIVER"] = "none";
  card_environment["LSAN_OPTIONS"] = "suppressions=" BELVO_LSAN_SUPPRESSIONS ":print_suppressions=0";
  card_ = std::make_unique<Child>(std::vector<std::string>{BELVO3}, card_environment, "", dir_.File("card.stderr"));
  auto errors = [&] { return testing::ReadFile(dir_.File("card.stderr")); };

  std::optional<WindowPlace> heart;
  ASSERT_TRUE(WaitUntil([&] { return (heart = PlaceOf("BelvoWindow")).has_value(); }, 10s)) << errors();
  auto shown = std::chrono::steady_clock::now();
  EXPECT_EQ(heart, PlaceFrom(kStartingHeart)) << "the heart comes up where the card puts it, not where mutter would";
  ASSERT_TRUE(WaitUntil([&] { return (heart = PlaceOf("BelvoWindow")) == PlaceFrom(kRestingHeart); }, 6s))
      << "the heart stopped at " << ::testing::PrintToString(heart);
  auto rested = std::chrono::steady_clock::now() - shown;
  EXPECT_GE(rested, kDropWait);
  EXPECT_LE(rested, kDropWait + 2s);
  std::optional<Shot> heart_shot = ShotOf("BelvoWindow");
  ASSERT_TRUE(heart_shot) << "xwd gave no picture of the heart";
  EXPECT_GT(Count(*heart_shot, IsHeartRed), 10000) << "the heart is not drawn";

  ToolResult clicked =
      X({"mousemove", std::to_string(MiddleX(kRestingHeart)), std::to_string(MiddleY(kRestingHeart)), "click", "1"});
  ASSERT_EQ(clicked.status, 0) << clicked.errors;
  // The bubble's window stands at once where the bubble grows; the bubble
  // grows inside it, through its first circle of the trail to the text.
  std::optional<WindowPlace> bubble;
  bool placed = WaitUntil([&] { return (bubble = PlaceOf("BelvoWindowMessage")) == PlaceFrom(kGrownBubble); }, 5s);
  EXPECT_TRUE(placed) << "the bubble stands at " << ::testing::PrintToString(bubble) << " after the click";
  int white = 0;
  bool grown = WaitUntil(
      [&] {
        std::optional<Shot> shot = ShotOf("BelvoWindowMessage");
        white = shot ? Count(*shot, IsBubbleWhite) : 0;
        return white > kGrownBubbleWhite;
      },
      kBubbleGrowth + kBubbleShowsWithin + 2s);
  EXPECT_TRUE(grown) << "the bubble did not grow: " << white << " of its pixels are white";
  EXPECT_TRUE(compositor_->Running()) << "mutter ended: " << testing::ReadFile(dir_.File("mutter.log"));
  EXPECT_TRUE(card_->Running()) << errors();
}

}  // namespace
}  // namespace belvo::wayland_test
