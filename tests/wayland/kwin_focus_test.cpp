// The card on KWin (kwin_wayland on a virtual output): clicks on the heart
// and on the bubble leave the keyboard with the user's window (the tests'
// catcher), as on every other desktop. The pointer and the keyboard are
// KWin's fake input; KWin runs from a copy of its binary without the file
// capabilities a container refuses, and without its permission checks, so
// the test's connection may use fake input.
#include <linux/input-event-codes.h>
#include <signal.h>
#include <wayland-client.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "fake-input-client-protocol.h"
#include "wayland/sway_session.h"

namespace belvo::wayland_test {
namespace {

using testing::kBubbleGrowth;
using testing::kBubbleShowsWithin;
using testing::kDropWait;
using testing::kGrownBubble;
using testing::kRestingHeart;
using testing::MiddleX;
using testing::MiddleY;

class CardOnKwin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string kwin = testing::FindTool("kwin_wayland");
    ASSERT_FALSE(kwin.empty()) << "the test needs kwin_wayland (Debian package kwin-wayland), which is not installed";
    std::filesystem::copy_file(kwin, dir_.File("kwin_wayland"));
    for (const std::string& folder : {runtime_, card_runtime_}) {
      std::filesystem::create_directory(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    compositor_ = std::make_unique<Child>(std::vector<std::string>{dir_.File("kwin_wayland"), "--virtual", "--width",
                                                                   "1280", "--height", "1024", "--socket", "kwin-test"},
                                          EnvChanges{{"XDG_RUNTIME_DIR", runtime_},
                                                     {"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                                                     {"WAYLAND_DISPLAY", std::nullopt},
                                                     {"DISPLAY", std::nullopt}},
                                          "", dir_.File("kwin.log"));
    bool up = WaitUntil([&] { return std::filesystem::exists(Socket()); }, 20s);
    ASSERT_TRUE(up) << "KWin did not come up: " << testing::ReadFile(dir_.File("kwin.log"));
    ASSERT_NO_FATAL_FAILURE(ConnectFakeInput());
  }

  void TearDown() override {
    card_.reset();
    catcher_.reset();
    if (input_ != nullptr) org_kde_kwin_fake_input_destroy(input_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (connection_ != nullptr) wl_display_disconnect(connection_);
    if (compositor_ != nullptr && compositor_->Running()) {
      compositor_->Signal(SIGTERM);
      EXPECT_TRUE(compositor_->WaitFor(10s)) << "KWin did not end";
    }
    compositor_.reset();
  }

  std::string Socket() const { return runtime_ + "/kwin-test"; }

  void ConnectFakeInput() {
    connection_ = wl_display_connect(Socket().c_str());
    ASSERT_NE(connection_, nullptr);
    registry_ = wl_display_get_registry(connection_);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
          auto* test = static_cast<CardOnKwin*>(data);
          if (std::string(interface) == org_kde_kwin_fake_input_interface.name && version >= 4)
            test->input_ = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry_, &listener, this);
    wl_display_roundtrip(connection_);
    ASSERT_NE(input_, nullptr) << "KWin offers no fake input (org_kde_kwin_fake_input 4)";
    org_kde_kwin_fake_input_authenticate(input_, "belvo tests", "clicks and keys on the test's desktop");
    wl_display_roundtrip(connection_);
  }

  void Click(int x, int y) {
    org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_int(x), wl_fixed_from_int(y));
    org_kde_kwin_fake_input_button(input_, BTN_LEFT, 1);
    org_kde_kwin_fake_input_button(input_, BTN_LEFT, 0);
    wl_display_roundtrip(connection_);
  }

  void Key(uint32_t code) {
    org_kde_kwin_fake_input_keyboard_key(input_, code, 1);
    org_kde_kwin_fake_input_keyboard_key(input_, code, 0);
    wl_display_roundtrip(connection_);
  }

  std::string CatcherSaw() const { return testing::ReadFile(dir_.File("catcher.log")); }
  // The catcher's keyboard focus as its last "focus" line says.
  bool CatcherFocused() const {
    std::string saw = CatcherSaw();
    size_t in = saw.rfind("focus in");
    size_t out = saw.rfind("focus out");
    return in != std::string::npos && (out == std::string::npos || out < in);
  }

  testing::ScratchDir dir_{"belvo-kwin-test"};
  std::string runtime_ = dir_.File("kwin-runtime");
  std::string card_runtime_ = dir_.File("card-runtime");
  std::unique_ptr<Child> compositor_;
  std::unique_ptr<Child> catcher_;
  std::unique_ptr<Child> card_;
  wl_display* connection_ = nullptr;
  wl_registry* registry_ = nullptr;
  org_kde_kwin_fake_input* input_ = nullptr;
};

TEST_F(CardOnKwin, ClicksOnTheCardLeaveTheKeyboardWithTheUsersWindow) {
  catcher_ = std::make_unique<Child>(std::vector<std::string>{BELVO_WAYLAND_CATCHER, dir_.File("catcher.log")},
                                     EnvChanges{{"WAYLAND_DISPLAY", Socket()}}, "", dir_.File("catcher.stderr"));
  ASSERT_TRUE(WaitUntil([&] { return CatcherFocused(); }, 10s))
      << "the catcher did not get the keyboard: " << CatcherSaw() << testing::ReadFile(dir_.File("catcher.stderr"));

  card_ = std::make_unique<Child>(
      std::vector<std::string>{BELVO3},
      EnvChanges{{"WAYLAND_DISPLAY", Socket()},
                 {"DISPLAY", std::nullopt},
                 {"XDG_RUNTIME_DIR", card_runtime_},
                 {"BELVO_BACKEND", std::nullopt},
                 {"SDL_AUDIODRIVER", "none"},
                 {"LSAN_OPTIONS", "suppressions=" BELVO_LSAN_SUPPRESSIONS ":print_suppressions=0"}},
      "", dir_.File("card.stderr"));
  // KWin offers no shots to a test: the heart is given the time of its drop.
  std::this_thread::sleep_for(kDropWait + 2s);
  ASSERT_TRUE(card_->Running()) << testing::ReadFile(dir_.File("card.stderr"));

  Click(MiddleX(kRestingHeart), MiddleY(kRestingHeart));
  std::this_thread::sleep_for(kBubbleGrowth + kBubbleShowsWithin);
  Click(MiddleX(kGrownBubble), MiddleY(kGrownBubble));
  std::this_thread::sleep_for(300ms);
  Key(KEY_A);
  bool typed = WaitUntil([&] { return CatcherSaw().find("key " + std::to_string(KEY_A)) != std::string::npos; }, 2s);

  std::string heart_press = "press " + std::to_string(MiddleX(kRestingHeart)) + " ";
  EXPECT_EQ(CatcherSaw().find(heart_press), std::string::npos) << "the heart's click went through: " << CatcherSaw();
  EXPECT_EQ(CatcherSaw().find("focus out"), std::string::npos) << "the card took the keyboard: " << CatcherSaw();
  EXPECT_TRUE(typed) << "the key did not reach the user's window: " << CatcherSaw();
  EXPECT_TRUE(card_->Running()) << testing::ReadFile(dir_.File("card.stderr"));
}

}  // namespace
}  // namespace belvo::wayland_test
