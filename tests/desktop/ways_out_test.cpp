// Every way out of the card on the desktop cleans up: a termination signal
// closes it with status 0, the X server going away under it with one line
// and status 1; the tune's file is gone either way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <thread>

#include "desktop/x_server.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace belvo::desktop {
namespace {

using testing::Child;
using testing::Ending;
using testing::ReadFile;
using testing::ScratchDir;

class WaysOut : public ::testing::Test {
 protected:
  // Starts the card on `server` and waits until its tune's file is written.
  std::unique_ptr<Child> StartCard(const XServer& server) {
    runtime_ = dir_.File("runtime" + std::to_string(++cards_));
    mkdir(runtime_.c_str(), 0700);
    errors_ = dir_.File("card" + std::to_string(cards_) + ".stderr");
    auto card = std::make_unique<Child>(
        std::vector<std::string>{BELVO3},
        testing::EnvChanges{{"DISPLAY", server.name()},
                            {"WAYLAND_DISPLAY", std::nullopt},
                            {"GDK_SCALE", std::nullopt},
                            {"XDG_RUNTIME_DIR", runtime_},
                            {"SDL_AUDIODRIVER", "none"},  // silent, as without a sound driver
                            {"LSAN_OPTIONS", "suppressions=" BELVO_LSAN_SUPPRESSIONS ":print_suppressions=0"}},
        "", errors_);
    EXPECT_TRUE(testing::WaitForFileThatStays(TuneFile(), 20s)) << ReadFile(errors_);
    return card;
  }
  std::string TuneFile() const { return runtime_ + "/bel1.TMP"; }
  // Somewhere in the first second and a half of the card's life.
  void RandomMoment() { std::this_thread::sleep_for(std::chrono::milliseconds(moment_(random_))); }

  ScratchDir dir_;
  std::string runtime_;
  std::string errors_;
  int cards_ = 0;
  std::mt19937 random_{17};
  std::uniform_int_distribution<int> moment_{0, 1500};
};

TEST_F(WaysOut, TerminationSignalsCloseTheCardWithStatusZero) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.problem();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", round " + std::to_string(round));
      std::unique_ptr<Child> card = StartCard(server);
      RandomMoment();
      card->Signal(signal);
      std::optional<Ending> ending = card->WaitFor(5s);
      ASSERT_TRUE(ending) << "the card still runs";
      EXPECT_EQ(ending->status, 0) << ReadFile(errors_);
      EXPECT_FALSE(ending->signalled);
      EXPECT_FALSE(std::filesystem::exists(TuneFile()));
    }
  }
}

// A storm of SIGTERM, one every half millisecond from a moment of the card's
// first second and a half until it is gone: the signals keep arriving while
// the card closes its windows and ends its threads, and none of them finds
// anything gone that it still touches.
TEST_F(WaysOut, StormOfTerminationSignalsEndsTheCardCleanly) {
  XServer server;
  ASSERT_TRUE(server.ok()) << server.problem();
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::unique_ptr<Child> card = StartCard(server);
    RandomMoment();
    auto give_up = std::chrono::steady_clock::now() + 10s;
    std::optional<Ending> ending;
    while (!(ending = card->WaitFor(0ms)) && std::chrono::steady_clock::now() < give_up) {
      card->Signal(SIGTERM);
      std::this_thread::sleep_for(500us);
    }
    ASSERT_TRUE(ending) << "the card still runs after 10 s of signals\n" << ReadFile(errors_);
    EXPECT_FALSE(ending->signalled) << "ended by signal " << ending->status - 128 << "\n" << ReadFile(errors_);
    EXPECT_EQ(ending->status, 0) << ReadFile(errors_);
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_))
      left += entry.path().filename().string() + " ";
    EXPECT_EQ(left, "") << "files left in the card's private directory";
  }
}

TEST_F(WaysOut, ServerGoingAwayClosesTheCardWithOneLineAndStatusOne) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    XServer server;
    ASSERT_TRUE(server.ok()) << server.problem();
    std::string name = server.name();
    std::unique_ptr<Child> card = StartCard(server);
    RandomMoment();
    server.Kill();
    std::optional<Ending> ending = card->WaitFor(5s);
    ASSERT_TRUE(ending) << "the card still runs";
    EXPECT_EQ(ending->status, 1);
    EXPECT_FALSE(std::filesystem::exists(TuneFile()));
    std::string line = "belvo3: lost the connection to the display \"" + name + "\"\n";
    std::string errors = ReadFile(errors_);
    EXPECT_TRUE(errors.ends_with(line)) << errors;
    EXPECT_EQ(errors.find("belvo3:"), errors.size() - line.size()) << errors;
  }
}

}  // namespace
}  // namespace belvo::desktop
