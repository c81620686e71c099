// The card on weston's own Xwayland: weston (headless) offers no layer
// shell, so belvo3 takes the X display weston starts, whose window manager
// is weston's. There the heart stands where the card puts it and drops to
// the bottom edge, with no frame or shadow around its window and no trace of
// the beat left beside it, above a window opened after it. Shots come from
// weston's screenshooter (weston runs with --debug to allow it).
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "formats/png.h"
#include "wayland/sway_session.h"

namespace belvo::wayland_test {
namespace {

using testing::kDropWait;
using testing::kRestingHeart;
using testing::kStartingHeart;

constexpr Rect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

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

class CardOnWestonXwayland : public ::testing::Test {
 protected:
  void SetUp() override {
    weston_ = Tool("weston", "weston");
    screenshooter_ = Tool("weston-screenshooter", "weston");
    xdotool_ = Tool("xdotool", "xdotool");
    xclock_ = Tool("xclock", "x11-apps");
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/Xwayland")) << "the test needs Xwayland (Debian package xwayland)";
    for (const std::string& folder : {runtime_, card_runtime_, shots_}) {
      std::filesystem::create_directory(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    // A desktop of one colour, without the panel and its clock.
    testing::WriteFile(dir_.File("weston.ini"),
                       "[shell]\nbackground-image=\nbackground-color=0xff3060a0\npanel-position=none\n");
    compositor_ = std::make_unique<Child>(
        std::vector<std::string>{weston_, "--backend=headless-backend.so", "--use-pixman", "--xwayland", "--debug",
                                 "--socket=weston-x", "--width=1280", "--height=1024", "--idle-time=0",
                                 "--config=" + dir_.File("weston.ini")},
        EnvChanges{{"XDG_RUNTIME_DIR", runtime_}, {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", std::nullopt}}, "",
        dir_.File("weston.log"));
    // weston names the X display it listens on, and starts Xwayland when a
    // client first connects to it.
    std::smatch found;
    std::regex listening("xserver listening on display (:[0-9]+)");
    bool named = WaitUntil(
        [&] {
          log_ = testing::ReadFile(dir_.File("weston.log"));
          return std::regex_search(log_, found, listening);
        },
        10s);
    ASSERT_TRUE(named) << "weston started no Xwayland: " << log_;
    x_display_ = found[1];
    bool answers = WaitUntil([&] { return X({"getdisplaygeometry"}).output == "1280 1024\n"; }, 10s);
    ASSERT_TRUE(answers) << "weston's Xwayland does not answer on " << x_display_ << ": "
                         << testing::ReadFile(dir_.File("weston.log"));
  }

  void TearDown() override {
    card_.reset();
    clock_.reset();
    if (compositor_ != nullptr && compositor_->Running()) {
      compositor_->Signal(SIGTERM);
      EXPECT_TRUE(compositor_->WaitFor(5s)) << "weston did not end";
    }
    compositor_.reset();
  }

  std::string Tool(const std::string& name, const std::string& package) {
    std::string path = testing::FindTool(name);
    if (path.empty())
      ADD_FAILURE() << "the test needs the tool " << name << " (Debian package " << package
                    << "), which is not installed";
    return path;
  }

  ToolResult X(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), xdotool_);
    return testing::RunTool(arguments, {{"DISPLAY", x_display_}}, 10s);
  }

  // The card's window of `class_name` as X places it, once it is mapped.
  std::optional<WindowPlace> PlaceOf(const std::string& class_name) {
    ToolResult found = X({"search", "--onlyvisible", "--class", "^" + class_name + "$"});
    if (found.status != 0 || found.output.empty()) return std::nullopt;
    std::string id = found.output.substr(0, found.output.find('\n'));
    ToolResult shell = X({"getwindowgeometry", "--shell", id});
    std::smatch m;
    std::regex fields("X=(-?[0-9]+)\nY=(-?[0-9]+)\nWIDTH=([0-9]+)\nHEIGHT=([0-9]+)");
    if (!std::regex_search(shell.output, m, fields)) return std::nullopt;
    return WindowPlace{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  }

  // What weston shows: its screenshooter writes a PNG into the folder it runs in.
  Shot TakeShot() {
    std::filesystem::remove_all(shots_);
    std::filesystem::create_directory(shots_);
    std::string command = "cd '" + shots_ + "' && exec '" + screenshooter_ + "'";
    ToolResult taken = testing::RunTool({"/bin/sh", "-c", command},
                                        {{"XDG_RUNTIME_DIR", runtime_}, {"WAYLAND_DISPLAY", "weston-x"}}, 10s);
    for (const auto& entry : std::filesystem::directory_iterator(shots_)) {
      int width = 0;
      int height = 0;
      std::vector<uint8_t> rgb;
      if (!formats::ReadPngRgb(entry.path().string(), width, height, rgb)) continue;
      std::vector<Rgb> pixels(static_cast<size_t>(width) * height);
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Rgb{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
      Shot shot(Rect{0, 0, width, height}, std::move(pixels));
      if (const char* folder = std::getenv("BELVO_WAYLAND_SHOTS"); folder != nullptr) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        shot.SavePng(std::string(folder) + "/" + name + "-" + std::to_string(++shots_taken_) + ".png");
      }
      return shot;
    }
    ADD_FAILURE() << "weston-screenshooter gave no picture: " << taken.errors;
    return Shot(Rect{0, 0, kScreenWidth, kScreenHeight}, std::vector<Rgb>(kScreenWidth * kScreenHeight));
  }

  static int Reds(const Shot& shot, const Rect& area) {
    int reds = 0;
    for (int y = area.y; y < std::min(area.y + area.height, shot.height()); ++y)
      for (int x = area.x; x < std::min(area.x + area.width, shot.width()); ++x) reds += IsHeartRed(shot.At(x, y));
    return reds;
  }
  // Pixels other than the desktop's in a band `margin` wide around `inner`.
  static int DrawnAround(const Shot& shot, const Rect& inner, int margin) {
    Rect outer{inner.x - margin, inner.y - margin, inner.width + 2 * margin, inner.height + 2 * margin};
    return shot.CountOther(outer, kBackground) - shot.CountOther(inner, kBackground);
  }

  testing::ScratchDir dir_{"belvo-weston-x-test"};
  std::string runtime_ = dir_.File("weston-runtime");
  std::string card_runtime_ = dir_.File("card-runtime");
  std::string shots_ = dir_.File("shots");
  std::string weston_, screenshooter_, xdotool_, xclock_;
  std::string log_;
  std::string x_display_;
  int shots_taken_ = 0;
  std::unique_ptr<Child> compositor_;
  std::unique_ptr<Child> card_;
  std::unique_ptr<Child> clock_;
};

TEST_F(CardOnWestonXwayland, StandsWhereTheCardPutsItUnframedAndAboveLaterWindows) {
  bool drawn = WaitUntil([&] { return TakeShot().CountOther(kWholeScreen, kBackground) == 0; }, 10s);
  ASSERT_TRUE(drawn) << "weston did not draw its desktop";
  card_ = std::make_unique<Child>(
      std::vector<std::string>{BELVO3},
      EnvChanges{{"DISPLAY", x_display_},
                 {"WAYLAND_DISPLAY", runtime_ + "/weston-x"},  // no layer shell: the card takes the X display
                 {"XDG_RUNTIME_DIR", card_runtime_},
                 {"BELVO_BACKEND", std::nullopt},
                 {"SDL_AUDIODRIVER", "none"},
                 {"LSAN_OPTIONS", "suppressions=" BELVO_LSAN_SUPPRESSIONS ":print_suppressions=0"}},
      "", dir_.File("card.stderr"));
  auto errors = [&] { return testing::ReadFile(dir_.File("card.stderr")); };

  const WindowPlace starting{kStartingHeart.x, kStartingHeart.y, kStartingHeart.width, kStartingHeart.height};
  const WindowPlace resting{kRestingHeart.x, kRestingHeart.y, kRestingHeart.width, kRestingHeart.height};
  std::optional<WindowPlace> heart;
  ASSERT_TRUE(WaitUntil([&] { return (heart = PlaceOf("BelvoWindow")).has_value(); }, 10s)) << errors();
  auto shown = std::chrono::steady_clock::now();
  EXPECT_EQ(heart, starting) << "the heart comes up where the card puts it, not where weston would";
  ASSERT_TRUE(WaitUntil([&] { return (heart = PlaceOf("BelvoWindow")) == resting; }, 6s))
      << "the heart stopped at " << ::testing::PrintToString(heart);
  auto rested = std::chrono::steady_clock::now() - shown;
  EXPECT_GE(rested, kDropWait);
  EXPECT_LE(rested, kDropWait + 2s);

  // A few shots across the beat: the heart's two frames and its flash.
  Rect window{resting.x, resting.y, resting.width, resting.height};
  int fewest_reds = resting.width * resting.height;
  for (int shot_number = 0; shot_number < 4; ++shot_number) {
    std::optional<Shot> shot;
    bool seen = WaitUntil(
        [&] {
          shot = TakeShot();
          return HeartPlace(*shot, window) == std::make_pair(resting.x, resting.y);
        },
        5s);
    ASSERT_TRUE(seen) << "weston does not show the resting heart";
    fewest_reds = std::min(fewest_reds, Reds(*shot, window));
    EXPECT_EQ(DrawnAround(*shot, window, 40), 0)
        << "something is drawn around the heart's window (a frame, a shadow, the beat's flash)";
    std::this_thread::sleep_for(350ms);
  }

  // A window opened later, over the heart, stays beneath it: the heart keeps
  // its red (but for a few edge pixels blended with another colour).
  const Rect clock{420, 700, 300, 300};
  clock_ =
      std::make_unique<Child>(std::vector<std::string>{xclock_, "-geometry", "300x300+420+700", "-update", "1"},
                              EnvChanges{{"DISPLAY", x_display_}}, dir_.File("xclock.log"), dir_.File("xclock.log"));
  bool covered = WaitUntil(
      [&] {
        Shot shot = TakeShot();
        Rect left_of_heart{clock.x, clock.y, window.x - clock.x, clock.height};
        return shot.CountOther(left_of_heart, kBackground) > 1000 && Reds(shot, window) >= fewest_reds * 97 / 100;
      },
      10s);
  EXPECT_TRUE(covered) << "a later window does not show with the heart whole above it: "
                       << testing::ReadFile(dir_.File("xclock.log"));
  EXPECT_TRUE(card_->Running()) << errors();
}

}  // namespace
}  // namespace belvo::wayland_test
