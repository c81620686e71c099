// The main window and the end-of-play notifications: only a successful end
// starts the tune again. Superseded, aborted and failed plays start nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Melody.h"
#include "ResourceImages.h"
#include "Window.h"
#include "user32/delayed_posts.h"
#include "display/headless/headless_display.h"
#include "support/sim_process.h"
#include "core/trace.h"
#include "audio/virtual_output.h"

namespace belvo::testing {
namespace {

// Posted last to end the test's own message loop, which stops on it without dispatching it to the
// window.
constexpr UINT kRunUntil = WM_USER + 99;

TEST(MelodyNotify, OnlyASuccessfulEndPlaysTheTuneAgain) {
  ScratchDir scratch;
  std::string runtime = scratch.File("runtime");
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // Must be set before the card runs: the check after DestroyMainWindow looks for the tune's file
  // in this directory.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  static headless::HeadlessDisplay display({});
  belvo::SetDisplay(&display);
  static audio::VirtualOutput tape(display, audio::VirtualOutput::Mode::kUnrecorded);
  audio::SetOutput(&tape);
  std::vector<std::string> lines;
  // In place before the window exists, so the play at t 0 is caught too.
  trace::SetSink([&](const std::string& line) { lines.push_back(line); });

  LoadImages();
  CreateMainWindow();
  ASSERT_NE(MelodyDevice, 0u) << "the tune is open";
  const auto device = static_cast<LPARAM>(MelodyDevice);
  // Each notification kind at its own moment; the play of t 0 is still pending throughout.
  user32::PostMessageAt(1000, MainWnd, MM_MCINOTIFY, MCI_NOTIFY_SUPERSEDED, device);
  user32::PostMessageAt(2000, MainWnd, MM_MCINOTIFY, MCI_NOTIFY_ABORTED, device);
  user32::PostMessageAt(3000, MainWnd, MM_MCINOTIFY, MCI_NOTIFY_FAILURE, device);
  user32::PostMessageAt(4000, MainWnd, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, device);
  // Ends the run before a real end of play can mix in: the play from 50 would last until 13868,
  // and the one begun at 4000 until about 26693.
  user32::PostMessageAt(6000, MainWnd, kRunUntil, 0, 0);
  // GetMessageA gives 0 for WM_QUIT and -1 for an error, so > 0 stops the loop on both.
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != kRunUntil) DispatchMessageA(&msg);

  std::vector<std::pair<int64_t, int64_t>> plays;  // (t, from)
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  for (const TraceEvent& e : ParseTrace(all))
    if (e.ev() == "mci" && e.Str("cmd") == "play") plays.push_back({e.t(), e.Int("from")});
  // A restart at 1000, 2000 or 3000 would add a pair here and fail the comparison.
  EXPECT_EQ(plays, (std::vector<std::pair<int64_t, int64_t>>{{0, 50}, {4000, 1}}));

  DestroyMainWindow();
  EXPECT_FALSE(std::filesystem::exists(runtime + "/bel1.TMP")) << "the tune's file went with the window";
  FreeImages();
  // The sink refers to the local lines, so it must be removed before the test returns.
  trace::SetSink(nullptr);
  audio::SetOutput(nullptr);
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace belvo::testing
