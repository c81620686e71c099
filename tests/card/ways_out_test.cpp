// A termination signal is a session end: the card closes its windows, its
// tune and its temporary file as it would on its own, and ends with 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/scratch_dir.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

using namespace std::chrono_literals;

TEST(WaysOut, TerminationSignalsCloseTheCardAndItsFile) {
  std::mt19937 random(17);
  std::uniform_int_distribution<int> moment_ms(0, 1500);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    for (int round = 0; round < 10; ++round) {
      std::string what = std::string(strsignal(signal)) + ", round " + std::to_string(round);
      ScratchDir dir;
      std::string runtime = dir.File("runtime");
      std::filesystem::create_directory(runtime);
      SimProcess card(dir, runtime, {"--realtime", "--until", "60000"});
      // From the moment the tune's file is there, at a random moment of the card's life.
      ASSERT_TRUE(WaitForFileThatStays(runtime + "/bel1.TMP", 20s)) << what;
      std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
      card.Signal(signal);
      SimResult result = card.Wait();
      EXPECT_EQ(result.exit_status, 0) << what << ": " << result.error_output;
      EXPECT_TRUE(std::filesystem::is_empty(runtime)) << what;
      EXPECT_EQ(result.error_output, "") << what;
      ASSERT_FALSE(result.trace.empty()) << what;
      EXPECT_EQ(result.trace.back().ev(), "exit") << what << ": the card ended by itself";
    }
  }
}

}  // namespace
}  // namespace belvo::testing
