// A test on KWin's own session: kwin_wayland on one virtual output of the
// screen's size, in a private runtime directory, home and configuration,
// with no session bus.
//
// The installed kwin_wayland carries file capabilities, which a container
// refuses to exec with; a copy of the binary carries none and runs. KWin
// runs without its permission checks, so the test's own clients may bind
// the globals it keeps for trusted programs, fake input among them.
#pragma once

#include <memory>
#include <string>

#include "wayland/sway_session.h"

namespace belvo::wayland_test {

class KwinTest : public ::testing::Test {
 protected:
  // Starts KWin and waits until its socket is there.
  void SetUp() override;
  // Ends KWin with SIGTERM and waits for it.
  void TearDown() override;

  std::string Socket() const { return runtime_ + "/wayland-belvo"; }
  std::string KwinLog() const { return testing::ReadFile(dir_.File("kwin.log")); }

  belvo::testing::ScratchDir dir_{"belvo-kwin-test"};
  std::string runtime_ = dir_.File("kwin-runtime");
  std::unique_ptr<Child> kwin_;
};

}  // namespace belvo::wayland_test
