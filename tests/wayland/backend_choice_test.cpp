// Which desktop belvo3 takes. A compositor without the layer shell (as
// GNOME's and weston's desktop shell are) leaves the card to X11 without a
// word; a forced desktop that cannot start, or no desktop at all, is one
// line and exit code 1. weston (headless) stands for the compositor without
// the layer shell, a private Xvfb for the X display beside it.
#include <signal.h>

#include <filesystem>

#include "desktop/x_server.h"
#include "wayland/sway_session.h"

namespace belvo::wayland_test {
namespace {

class BackendChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_server_.ok()) << x_server_.problem();
    std::string weston = testing::FindTool("weston");
    ASSERT_FALSE(weston.empty()) << "the test needs the tool weston (Debian package weston), which is not installed";
    runtime_ = dir_.File("weston-runtime");
    card_runtime_ = dir_.File("card-runtime");
    std::filesystem::create_directory(runtime_);
    std::filesystem::create_directory(card_runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    std::filesystem::permissions(card_runtime_, std::filesystem::perms::owner_all);
    weston_ = std::make_unique<Child>(
        std::vector<std::string>{weston, "--backend=headless-backend.so", "--socket=weston-test", "--width=1280",
                                 "--height=1024", "--idle-time=0", "--no-config"},
        EnvChanges{{"XDG_RUNTIME_DIR", runtime_}, {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", std::nullopt}}, "",
        dir_.File("weston.log"));
    bool up = WaitUntil([&] { return std::filesystem::exists(WestonSocket()); }, 10s);
    ASSERT_TRUE(up) << "weston did not come up: " << testing::ReadFile(dir_.File("weston.log"));
  }

  void TearDown() override {
    if (weston_ != nullptr && weston_->Running()) {
      // weston ends the shell clients it started when it exits itself.
      weston_->Signal(SIGTERM);
      EXPECT_TRUE(weston_->WaitFor(5s)) << "weston did not end";
    }
    weston_.reset();
  }

  std::string WestonSocket() const { return runtime_ + "/weston-test"; }

  std::unique_ptr<Child> StartCard(const EnvChanges& changes) {
    EnvChanges env{{"XDG_RUNTIME_DIR", card_runtime_},
                   {"BELVO_BACKEND", std::nullopt},
                   {"SDL_AUDIODRIVER", "none"},  // silent, as without a sound driver
                   {"LSAN_OPTIONS", "suppressions=" BELVO_LSAN_SUPPRESSIONS ":print_suppressions=0"}};
    for (const auto& [key, value] : changes) env[key] = value;
    return std::make_unique<Child>(std::vector<std::string>{BELVO3}, env, "", dir_.File("card.stderr"));
  }
  std::string CardErrors() const { return testing::ReadFile(dir_.File("card.stderr")); }

  testing::ScratchDir dir_{"belvo-backend-test"};
  desktop::XServer x_server_;
  std::unique_ptr<Child> weston_;
  std::string runtime_;
  std::string card_runtime_;
};

TEST_F(BackendChoice, CompositorWithoutLayerShellLeavesTheCardToX11) {
  std::string xdotool = testing::FindTool("xdotool");
  ASSERT_FALSE(xdotool.empty()) << "the test needs the tool xdotool (Debian package xdotool), which is not installed";
  auto card = StartCard({{"WAYLAND_DISPLAY", WestonSocket()}, {"DISPLAY", x_server_.name()}});
  bool on_x11 = WaitUntil(
      [&] {
        ToolResult found = testing::RunTool({xdotool, "search", "--onlyvisible", "--class", "^BelvoWindow$"},
                                            {{"DISPLAY", x_server_.name()}}, 10s);
        return found.status == 0 && !found.output.empty();
      },
      10s);
  EXPECT_TRUE(on_x11) << "the card did not come up on the X display: " << CardErrors();
  EXPECT_TRUE(card->Running());
  EXPECT_EQ(CardErrors(), "") << "the fallback is silent";
}

struct Refusal {
  const char* name;
  const char* backend;  // BELVO_BACKEND, nullptr: unset
  bool wayland;         // WAYLAND_DISPLAY names weston (else a socket that is not there)
  bool x11;             // DISPLAY names the Xvfb (else it is unset)
  const char* says;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class BackendRefusal : public BackendChoice, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BackendRefusal, IsOneLineAndExitCodeOne) {
  const Refusal& refusal = GetParam();
  EnvChanges env{
      {"WAYLAND_DISPLAY", refusal.wayland ? WestonSocket() : dir_.File("no-compositor")},
      {"DISPLAY", refusal.x11 ? std::optional<std::string>(x_server_.name()) : std::nullopt},
  };
  if (refusal.backend != nullptr) env["BELVO_BACKEND"] = refusal.backend;
  auto card = StartCard(env);
  std::optional<Ending> ending = card->WaitFor(5s);
  ASSERT_TRUE(ending) << "the card runs";
  EXPECT_EQ(ending->status, 1);
  std::string said = CardErrors();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("belvo3: ", 0), 0u) << said;
  EXPECT_NE(said.find(refusal.says), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackendRefusal,
    ::testing::Values(
        Refusal{"ForcedWaylandWithoutCompositor", "wayland", false, true, "cannot connect to the Wayland compositor"},
        Refusal{"ForcedWaylandWithoutLayerShell", "wayland", true, true, "offers no layer shell (zwlr_layer_shell_v1)"},
        Refusal{"ForcedX11WithoutDisplay", "x11", true, false, "cannot open display"},
        Refusal{"NeitherDesktop", nullptr, false, false, "cannot connect to the Wayland compositor"},
        Refusal{"NeitherDesktopNorLayerShell", nullptr, true, false, "offers no layer shell"},
        Refusal{"UnknownBackend", "mir", true, true, "BELVO_BACKEND must be \"wayland\" or \"x11\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace belvo::wayland_test
