// One card at a time, per user and session: a second start ends at once
// without a trace, whatever spelling of the runtime directory or network
// namespace it has, and a card that ended, even killed, never blocks the
// next one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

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

  static void ExpectEndsAsASecondStart(const SimResult& result) {
    EXPECT_EQ(result.exit_status, 0) << result.error_output;
    ASSERT_EQ(result.trace.size(), 1u) << result.error_output;
    EXPECT_EQ(result.trace[0].ev(), "exit");
    EXPECT_EQ(result.trace[0].Int("code"), 0);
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
  ExpectEndsAsASecondStart(copy);

  // The first goes on undisturbed to its end; a start after it runs normally.
  SimResult original = first.Wait();
  ExpectRunsNormally(original);
  EXPECT_EQ(original.trace.back().ev(), "stop");
  SimProcess third(dir_, runtime_, {"--until", "3000"}, "", "third");
  ExpectRunsNormally(third.Wait());
}

TEST_F(SingleInstance, EverySpellingOfTheRuntimeDirectoryIsOneSession) {
  // Copies started at once, each with its own spelling: one card.
  std::string parent = runtime_.substr(0, runtime_.rfind('/'));
  const std::string spellings[] = {runtime_,
                                   runtime_ + "/",
                                   runtime_ + "//",
                                   runtime_ + "/.",
                                   "/" + parent + "/runtime",
                                   parent + "/./runtime",
                                   parent + "/../" + parent.substr(parent.rfind('/') + 1) + "/runtime"};
  std::vector<std::unique_ptr<SimProcess>> copies;
  for (const std::string& spelling : spellings)
    copies.push_back(std::make_unique<SimProcess>(dir_, spelling,
                                                  std::vector<std::string>{"--realtime", "--until", "3000"}, "",
                                                  "copy" + std::to_string(copies.size())));
  int cards = 0;
  for (auto& copy : copies) {
    SimResult result = copy->Wait();
    EXPECT_EQ(result.exit_status, 0) << result.error_output;
    cards += !Select(result.trace, "create").empty();
  }
  EXPECT_EQ(cards, 1);
}

TEST_F(SingleInstance, StartInAnotherNetworkNamespaceIsASecondStart) {
  // Sandboxed launchers give a program a network namespace of its own, where
  // the abstract socket names of the first card are not seen.
  const std::vector<std::string> own_network = {"unshare", "--map-root-user", "--net"};
  if (std::system("unshare --map-root-user --net true") != 0)
    GTEST_FAIL() << "unshare (util-linux) cannot make a network namespace here";
  struct Case {
    std::vector<std::string> first, second;
    const char* what;
  };
  const Case cases[] = {
      {{}, own_network, "the second in a namespace of its own"},
      {own_network, {}, "the first in a namespace of its own"},
      {own_network, own_network, "each in a namespace of its own"},
  };
  int round = 0;
  for (const Case& c : cases) {
    std::string tag = std::to_string(round++);
    SimProcess first(dir_, runtime_, {"--realtime", "--until", "4000"}, "", "first" + tag, c.first);
    ASSERT_TRUE(WaitForWindow(first)) << c.what;
    SimProcess second(dir_, runtime_, {"--realtime", "--until", "3000"}, "", "second" + tag, c.second);
    SCOPED_TRACE(c.what);
    ExpectEndsAsASecondStart(second.Wait());
    first.Kill();
  }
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

// Twenty copies started at once, with the user's private places spoiled in
// ways that keep a lock file from being made where it belongs (a read-only
// runtime directory, a directory in the lock file's place, another user's
// folder in the temporary directory): still exactly one card.
class SpoiledPlaces : public SingleInstance {
 protected:
  void TearDown() override {
    if (had_tmpdir_)
      setenv("TMPDIR", tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // The number of copies that showed a card; every other one ended at once with 0.
  int CardsOfTwentyStarts(const std::string& runtime) {
    std::vector<std::unique_ptr<SimProcess>> copies;
    for (int i = 0; i < 20; ++i)
      copies.push_back(std::make_unique<SimProcess>(
          dir_, runtime, std::vector<std::string>{"--realtime", "--until", "5000"}, "", "copy" + std::to_string(i)));
    int cards = 0;
    for (auto& copy : copies) {
      SimResult result = copy->Wait();
      EXPECT_EQ(result.exit_status, 0) << result.error_output;
      cards += !Select(result.trace, "create").empty();
    }
    return cards;
  }

  void UseTemporaryDirectory(const std::string& path) {
    const char* old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (old != nullptr) tmpdir_ = old;
    setenv("TMPDIR", path.c_str(), 1);
  }

  bool had_tmpdir_ = false;
  std::string tmpdir_;
};

TEST_F(SpoiledPlaces, ReadOnlyRuntimeDirectory) {
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(CardsOfTwentyStarts(runtime_), 1);
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
}

TEST_F(SpoiledPlaces, DirectoryWhereTheLockFileWas) {
  std::filesystem::create_directory(runtime_ + "/belvo_14feb2008.mutex");
  EXPECT_EQ(CardsOfTwentyStarts(runtime_), 1);
}

TEST_F(SpoiledPlaces, NoRuntimeDirectoryAndAnotherUsersTemporaryDirectory) {
  if (geteuid() != 0) GTEST_FAIL() << "planting another user's directory needs root (chown)";
  std::string tmp = dir_.File("tmp");
  std::filesystem::create_directory(tmp);
  std::string planted = tmp + "/belvo-" + std::to_string(geteuid());
  std::filesystem::create_directory(planted);
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  UseTemporaryDirectory(tmp);
  EXPECT_EQ(CardsOfTwentyStarts(""), 1);
}

}  // namespace
}  // namespace belvo::testing
