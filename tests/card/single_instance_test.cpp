// One card at a time, per user: a second start ends at once without a trace,
// and a card that ended, even killed, never blocks the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/sim_process.h"

namespace belvo::testing {
namespace {

using namespace std::chrono_literals;

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = dir_.File("runtime");
    std::filesystem::create_directory(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
  }

  // Waits until the card in `process` has created its window.
  static bool WaitForWindow(const SimProcess& process) {
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      if (!Select(process.TraceSoFar(), "create").empty()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  static void ExpectRunsNormally(const SimResult& result) {
    EXPECT_EQ(result.exit_status, 0) << result.error_output;
    EXPECT_EQ(Select(result.trace, "create", "hwnd", 1).size(), 1u);
  }

  ScratchDir dir_;
  std::string runtime_;
};

TEST_F(SingleInstance, SecondStartEndsAtOnceWhileTheFirstRuns) {
  SimProcess first(dir_, runtime_, {"--realtime", "--until", "4000"}, "", "first");
  ASSERT_TRUE(WaitForWindow(first));

  auto started = std::chrono::steady_clock::now();
  SimProcess second(dir_, runtime_, {"--realtime", "--until", "3000"}, "", "second");
  SimResult copy = second.Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(copy.exit_status, 0) << copy.error_output;
  EXPECT_TRUE(Select(copy.trace, "create").empty());
  EXPECT_TRUE(Select(copy.trace, "present").empty());
  ASSERT_EQ(copy.trace.size(), 1u);
  EXPECT_EQ(copy.trace[0].ev(), "exit");
  EXPECT_EQ(copy.trace[0].Int("code"), 0);

  // The first goes on undisturbed to its end; a start after it runs normally.
  SimResult original = first.Wait();
  ExpectRunsNormally(original);
  EXPECT_EQ(original.trace.back().ev(), "stop");
  SimProcess third(dir_, runtime_, {"--until", "3000"}, "", "third");
  ExpectRunsNormally(third.Wait());
}

TEST_F(SingleInstance, KilledCardDoesNotBlockTheNextStart) {
  SimProcess first(dir_, runtime_, {"--realtime", "--until", "60000"}, "", "first");
  ASSERT_TRUE(WaitForWindow(first));
  first.Kill();
  SimProcess next(dir_, runtime_, {"--until", "3000"}, "", "next");
  ExpectRunsNormally(next.Wait());
}

TEST_F(SingleInstance, OtherUsersRuntimeDirectoriesAreSeparate) {
  // Two users are two runtime directories: both cards run.
  std::string other = dir_.File("other-runtime");
  std::filesystem::create_directory(other);
  std::filesystem::permissions(other, std::filesystem::perms::owner_all);
  SimProcess first(dir_, runtime_, {"--realtime", "--until", "3000"}, "", "first");
  ASSERT_TRUE(WaitForWindow(first));
  SimProcess second(dir_, other, {"--until", "2000"}, "", "second");
  ExpectRunsNormally(second.Wait());
  ExpectRunsNormally(first.Wait());
}

}  // namespace
}  // namespace belvo::testing
