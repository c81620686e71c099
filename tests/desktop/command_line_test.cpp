// belvo3's command line: --help and --version answer and end without a
// display; anything else is refused with the usage; nothing at all starts
// the card (the other desktop tests).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace belvo::desktop {
namespace {

using namespace std::chrono_literals;

TEST(CommandLine, AnswersWithoutADisplayOrRefusesWithTheUsage) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output_start;  // how standard output starts ("": it stays empty)
    std::string errors_start;  // how standard error starts ("": it stays empty)
  };
  const std::string usage = "usage: belvo3 [--help | --version]\n";
  const Case cases[] = {
      {{"--version"}, 0, "belvo3 " BELVO_VERSION "\n", ""},
      {{"--help"}, 0, usage, ""},
      {{"--bogus"}, 2, "", "belvo3: unexpected argument '--bogus'\n" + usage},
      {{"--version", "--bogus"}, 2, "", "belvo3: unexpected argument '--bogus'\n" + usage},
      {{""}, 2, "", "belvo3: unexpected argument ''\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    belvo::testing::ScratchDir dir;
    std::string runtime = dir.File("runtime");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // No display to open: a program that tried would end with status 1.
    std::vector<std::string> argv{BELVO3};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    belvo::testing::ToolResult run = belvo::testing::RunTool(
        argv, {{"XDG_RUNTIME_DIR", runtime}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}, 10s);
    EXPECT_EQ(run.status, c.status);
    auto starts = [](const std::string& text, const std::string& start) {
      return start.empty() ? text.empty() : text.starts_with(start);
    };
    EXPECT_TRUE(starts(run.output, c.output_start)) << run.output;
    if (c.arguments[0] == "--version" && c.status == 0) {
      EXPECT_EQ(run.output, c.output_start) << "one line, nothing more";
    }
    EXPECT_TRUE(starts(run.errors, c.errors_start)) << run.errors;
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "nothing of the card may have started";
  }
}

// An answer that cannot be written is not an answer given.
TEST(CommandLine, AnswerThatCannotBeWrittenEndsWithStatusOne) {
  belvo::testing::ScratchDir dir;
  belvo::testing::Child belvo3({BELVO3, "--version"}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                               "/dev/full", dir.File("stderr"));
  std::optional<belvo::testing::Ending> ending = belvo3.WaitFor(10s);
  ASSERT_TRUE(ending);
  EXPECT_EQ(ending->status, 1);
  EXPECT_EQ(belvo::testing::ReadFile(dir.File("stderr")), "belvo3: cannot write the answer: No space left on device\n");
}

}  // namespace
}  // namespace belvo::desktop
