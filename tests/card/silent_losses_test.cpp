// What the layer sees the card lose on a broken machine is said once, on one
// line; the card itself goes on as always.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/card_script.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

// Sets an environment variable for the cards a test starts.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Two left clicks on the resting heart: two bubbles with text.
const std::string kTwoTexts = Clicks(2, 3000, 1000);

void ExpectOneLineSaying(const SimResult& run, const std::string& says) {
  EXPECT_EQ(run.exit_status, 0) << run.error_output;
  EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1) << run.error_output;
  EXPECT_NE(run.error_output.find(says), std::string::npos) << run.error_output;
  EXPECT_GE(Since(Select(run.trace, "present", "hwnd", 2), 4000).size(), 5u) << "the second bubble grew";
}

TEST(SilentLosses, NoFontWithTheRussianAlphabet) {
  ScratchDir dir;
  std::string config = dir.File("fonts.conf");
  WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir.File("no-fonts") + "</dir><cachedir>" +
                        dir.File("cache") + "</cachedir></fontconfig>\n");
  ScopedEnv fonts("FONTCONFIG_FILE", config);
  SimResult run = RunSim({"--until", "6000"}, kTwoTexts);
  ExpectOneLineSaying(run, "belvo: no installed font has the Russian alphabet");
}

TEST(SilentLosses, TemporaryDirectoryTooLongForMaxPath) {
  ScratchDir dir;
  std::string runtime = dir.path();
  while (runtime.size() < 300) runtime += "/" + std::string(50, 'd');
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  SimProcess card(dir, runtime, {"--until", "6000"}, kTwoTexts);
  SimResult run = card.Wait();
  ExpectOneLineSaying(run, "too long for MAX_PATH");
  EXPECT_TRUE(std::filesystem::is_empty(runtime));
}

}  // namespace
}  // namespace belvo::testing
