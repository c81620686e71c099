// The card on KWin (kwin_wayland on a virtual output): clicks on the heart
// and on the bubble leave the keyboard with the user's window (the tests'
// catcher), as on every other desktop. The pointer and the keyboard are
// KWin's fake input, which KWin without its permission checks offers the
// test's connection.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "fake-input-client-protocol.h"
#include "wayland/kwin_session.h"

namespace belvo::wayland_test {
namespace {

using testing::kBubbleGrowth;
using testing::kBubbleShowsWithin;
using testing::kDropWait;
using testing::kGrownBubble;
using testing::kRestingHeart;
using testing::MiddleX;
using testing::MiddleY;

// Adds to the KWin session a second Wayland connection, used only to send fake input, and the two
// programs under observation. The catcher's log file is the one channel through which the test
// learns where clicks and keys went.
class CardOnKwin : public KwinTest {
 protected:
  void SetUp() override {
    KwinTest::SetUp();
    // A failed ASSERT in the base class returns from that function only, so without this check the
    // set-up would go on with no KWin to connect to.
    if (HasFatalFailure()) return;
    std::filesystem::create_directory(card_runtime_);
    std::filesystem::permissions(card_runtime_, std::filesystem::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(ConnectFakeInput());
  }

  // Runs after a failed SetUp too, hence the null checks. The clients go before KWin, and the
  // proxies before the connection they belong to.
  void TearDown() override {
    card_.reset();
    catcher_.reset();
    if (input_ != nullptr) org_kde_kwin_fake_input_destroy(input_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (connection_ != nullptr) wl_display_disconnect(connection_);
    KwinTest::TearDown();
  }

  // Binds version 4 because keyboard_key first appears there. With an older or absent global the
  // listener leaves input_ null, and the check after the roundtrip reports it.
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
    // KWin ignores fake input from a client that has not authenticated, so this precedes any click
    // or key.
    org_kde_kwin_fake_input_authenticate(input_, "belvo tests", "clicks and keys on the test's desktop");
    wl_display_roundtrip(connection_);
  }

  // Takes desktop coordinates in whole pixels. The roundtrip returns once KWin has handled the
  // requests, but the windows may not have reacted yet, so callers still wait or poll.
  void Click(int x, int y) {
    org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_int(x), wl_fixed_from_int(y));
    org_kde_kwin_fake_input_button(input_, BTN_LEFT, 1);
    org_kde_kwin_fake_input_button(input_, BTN_LEFT, 0);
    wl_display_roundtrip(connection_);
  }

  // Takes an evdev code, the same number the catcher writes after "key".
  void Key(uint32_t code) {
    org_kde_kwin_fake_input_keyboard_key(input_, code, 1);
    org_kde_kwin_fake_input_keyboard_key(input_, code, 0);
    wl_display_roundtrip(connection_);
  }

  std::string CatcherSaw() const { return testing::ReadFile(dir_.File("catcher.log")); }
  // The catcher's keyboard focus as its last "focus" line says.
  bool CatcherFocused() const {
    // Both searches use one reading of the log, so their positions can be compared. For "focus
    // in", "focus out", "focus in" on three lines, in is 19 and out is 9, which means focused.
    std::string saw = CatcherSaw();
    size_t in = saw.rfind("focus in");
    size_t out = saw.rfind("focus out");
    return in != std::string::npos && (out == std::string::npos || out < in);
  }

  std::string card_runtime_ = dir_.File("card-runtime");
  std::unique_ptr<Child> catcher_;
  std::unique_ptr<Child> card_;
  wl_display* connection_ = nullptr;
  wl_registry* registry_ = nullptr;
  org_kde_kwin_fake_input* input_ = nullptr;
};

TEST_F(CardOnKwin, ClicksOnTheCardLeaveTheKeyboardWithTheUsersWindow) {
  catcher_ = std::make_unique<Child>(std::vector<std::string>{BELVO_WAYLAND_CATCHER, dir_.File("catcher.log")},
                                     EnvChanges{{"WAYLAND_DISPLAY", Socket()}}, "", dir_.File("catcher.stderr"));
  // The catcher must hold the keyboard before the card starts; otherwise a missing "focus out"
  // later would prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return CatcherFocused(); }, 10s))
      << "the catcher did not get the keyboard: " << CatcherSaw() << testing::ReadFile(dir_.File("catcher.stderr"));

  // The card has its own runtime directory, yet reaches KWin because WAYLAND_DISPLAY holds the
  // socket's path, not a bare name. With DISPLAY removed it cannot turn to an X server.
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
  // The second click needs the bubble at its full size, so the growth has to be over first.
  std::this_thread::sleep_for(kBubbleGrowth + kBubbleShowsWithin);
  Click(MiddleX(kGrownBubble), MiddleY(kGrownBubble));
  // Leaves time for a change of focus to reach the log before the key is sent.
  std::this_thread::sleep_for(300ms);
  Key(KEY_A);
  bool typed = WaitUntil([&] { return CatcherSaw().find("key " + std::to_string(KEY_A)) != std::string::npos; }, 2s);

  // Matches on X alone, with Y left open. The trailing space keeps a shorter number from matching
  // the start of a longer one, as 64 would in 640.
  std::string heart_press = "press " + std::to_string(MiddleX(kRestingHeart)) + " ";
  EXPECT_EQ(CatcherSaw().find(heart_press), std::string::npos) << "the heart's click went through: " << CatcherSaw();
  // Stricter than CatcherFocused: a loss of focus at any time fails the test, even if the keyboard
  // came back.
  EXPECT_EQ(CatcherSaw().find("focus out"), std::string::npos) << "the card took the keyboard: " << CatcherSaw();
  EXPECT_TRUE(typed) << "the key did not reach the user's window: " << CatcherSaw();
  EXPECT_TRUE(card_->Running()) << testing::ReadFile(dir_.File("card.stderr"));
}

}  // namespace
}  // namespace belvo::wayland_test
