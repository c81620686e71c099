/*
 * Runs a private KWin for the length of one test. SetUp prepares the binary and its directory,
 * starts the process and returns once the socket file exists, which is the sign that clients may
 * connect. TearDown asks it to end and reports a KWin that does not.
 */
#include "wayland/kwin_session.h"

#include <signal.h>

#include <filesystem>
#include <vector>

namespace belvo::wayland_test {

void KwinTest::SetUp() {
  std::string installed = testing::FindTool("kwin_wayland");
  ASSERT_FALSE(installed.empty()) << "the test needs kwin_wayland (Debian package kwin-wayland)";
  std::string copy = dir_.File("kwin_wayland");
  std::filesystem::copy_file(installed, copy);
  std::filesystem::create_directory(runtime_);
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
  // An entry of nullopt removes the variable, so KWin does not find the desktop the tests were
  // started from.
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
      copy,       "--virtual",    "--width", std::to_string(kScreenWidth), "--height", std::to_string(kScreenHeight),
      "--socket", "wayland-belvo"};
  kwin_ = std::make_unique<Child>(argv, env, dir_.File("kwin.log"), dir_.File("kwin.log"));
  bool up = WaitUntil([&] { return std::filesystem::exists(Socket()); }, 20s);
  ASSERT_TRUE(up) << "kwin_wayland did not come up:\n" << KwinLog();
}

void KwinTest::TearDown() {
  // SetUp may have failed before the start, or KWin may have ended already.
  if (kwin_ != nullptr && kwin_->Running()) {
    kwin_->Signal(SIGTERM);
    EXPECT_TRUE(kwin_->WaitFor(10s)) << "kwin_wayland did not end:\n" << KwinLog();
  }
  kwin_.reset();
}

}  // namespace belvo::wayland_test
